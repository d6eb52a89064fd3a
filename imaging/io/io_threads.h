// TIEIOThread: one background operation of a TVazuzAdIO. It keeps the member
// to run (a pointer to a member of TVazuzAdIO, so an override in a subclass
// runs on the thread) and its arguments, is owned by the owner's list of
// running threads, runs the member once on a std::thread of its own and,
// when done, is handed to the owner's finished list, which joins and frees it.
//
// The member runs again on the thread; being inside one of its owner's
// background threads, it then takes its synchronous road. An exception it
// raises reaches no caller: it leaves the owner's Aborting set.
//
// Suspension is cooperative (see TVazuzAdIO::SuspendThreads): a thread parks
// before it starts its member and at every progress report of the codec.
#pragma once

#include "imaging/io/vazuzad_io.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

// The call shapes of the members that run in the background; an overloaded
// member is named through one of them (static_cast).
using TIEIOMethodType_LoadSaveFile = void (TVazuzAdIO::*)(const String& FileName);
using TIEIOMethodType_LoadSaveFileFT = void (TVazuzAdIO::*)(const String& FileName, TIOFileType FileType);
using TIEIOMethodType_LoadSaveStream = void (TVazuzAdIO::*)(TStream* Stream);
using TIEIOMethodType_LoadSaveFileRetInt = int32_t (TVazuzAdIO::*)(const String& FileName);
using TIEIOMethodType_LoadSaveFileRetBool = bool (TVazuzAdIO::*)(const String& FileName);
using TIEIOMethodType_LoadSaveFileFTRetBool = bool (TVazuzAdIO::*)(const String& FileName, TIOFileType FileType);
using TIEIOMethodType_LoadSaveStreamRetInt = int32_t (TVazuzAdIO::*)(TStream* Stream);
using TIEIOMethodType_LoadSaveStreamRetBool = bool (TVazuzAdIO::*)(TStream* Stream);
using TIEIOMethodType_LoadSaveStreamFT = void (TVazuzAdIO::*)(TStream* Stream, TIOFileType FileType);
using TIEIOMethodType_LoadSaveStreamFTRetBool = bool (TVazuzAdIO::*)(TStream* Stream, TIOFileType FileType);
using TIEIOMethodType_LoadSaveIndexRetBool = bool (TVazuzAdIO::*)(int32_t Index);
using TIEIOMethodType_ImportFileRetBool = bool (TVazuzAdIO::*)(const String& FileName, int32_t Width,
                                                               int32_t Height, bool MaintainAR);
using TIEIOMethodType_LoadFromURLRetBool = bool (TVazuzAdIO::*)(const String& URL);
using TIEIOMethodType_Acquire = bool (TVazuzAdIO::*)(bool bResetParams);

class TIEIOThread {
 public:
  // Starts a thread that runs (Owner->*Method)(Args...), listed in Owner
  // before its body runs. The arguments are copied into the thread; a stream
  // is passed as its pointer and must outlive the thread
  // (Owner->WaitThreads). The owner frees the thread once the member has
  // returned, so no pointer is handed back; the member's result is not kept.
  template <class Result, class... Params>
  static void Create(TVazuzAdIO* Owner, Result (TVazuzAdIO::*Method)(Params...),
                     std::type_identity_t<Params>... Args) {
    Start(std::unique_ptr<TIEIOThread>(
        new TIEIOThread(Owner, [Method, ... Copies = Args](TVazuzAdIO* O) { (O->*Method)(Copies...); })));
  }

  // The same for a call that is no member of its own: the format roads,
  // which serve every format's member, re-enter themselves with it.
  static void CreateCall(TVazuzAdIO* Owner, std::function<void(TVazuzAdIO*)> Call) {
    Start(std::unique_ptr<TIEIOThread>(new TIEIOThread(Owner, std::move(Call))));
  }

  ~TIEIOThread();
  TIEIOThread(const TIEIOThread&) = delete;
  TIEIOThread& operator=(const TIEIOThread&) = delete;

 private:
  friend class TVazuzAdIO;

  TIEIOThread(TVazuzAdIO* Owner, std::function<void(TVazuzAdIO*)> Call);
  // Hands the thread to its owner's list, then starts it.
  static void Start(std::unique_ptr<TIEIOThread> Thread);
  // Joins finished threads and frees them.
  static void JoinAll(std::vector<std::unique_ptr<TIEIOThread>>& Finished);
  void Execute();

  TVazuzAdIO* fOwner;
  std::thread fThread;        // joined by the owner once the work has ended
  std::thread::id fThreadID;  // recorded when the body starts; empty before
  // The member with its arguments.
  std::function<void(TVazuzAdIO*)> fCall;

  // Guarded by the owner's fAsyncThreadsCS.
  bool fAbortRequested = false;
  bool fSuspendRequested = false;
  bool fParked = false;
  // Waiting for an earlier operation of the owner to end: does no work, so
  // it counts as suspended.
  bool fWaitingForWork = false;
};
