// TIEIOThread: one background operation of a TVazuzAdIO. It keeps the member
// to run (a pointer to a member of TVazuzAdIO, so an override in a subclass
// runs on the thread) and its arguments, lists itself in its owner, runs the
// member once on a std::thread of its own and frees itself when done.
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
#include <thread>

// The call shapes, in their declared order.
enum TIEIOMethodTypes : uint8_t {
  ieLoadSaveFile,
  ieLoadSaveFileFT,
  ieLoadSaveStream,
  ieLoadSaveFileRetInt,
  ieLoadSaveFileRetBool,
  ieLoadSaveFileFTRetBool,
  ieLoadSaveStreamRetInt,
  ieLoadSaveStreamRetBool,
  ieLoadSaveStreamFT,
  ieLoadSaveStreamFTRetBool,
  ieCaptureFromScreen,  // kept for the numbering; screen capture has no shape here yet
  ieLoadSaveIndexRetBool,
  ieImportFileRetBool,
  ieLoadFromURLRetBool,
  ieAcquire,
};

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
  // Each starts the thread (listed in Owner before its body runs). The
  // thread frees itself when its member returns, so no pointer is handed
  // back. Streams must outlive the thread (Owner->WaitThreads).
  static void CreateLoadSaveFile(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFile Method, const String& FileName);
  static void CreateLoadSaveFileFT(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFileFT Method,
                                   const String& FileName, TIOFileType FileType);
  static void CreateLoadSaveStream(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStream Method, TStream* Stream);
  static void CreateLoadSaveFileRetInt(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFileRetInt Method,
                                       const String& FileName);
  static void CreateLoadSaveFileRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFileRetBool Method,
                                        const String& FileName);
  static void CreateLoadSaveFileFTRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFileFTRetBool Method,
                                          const String& FileName, TIOFileType FileType);
  static void CreateLoadSaveStreamRetInt(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStreamRetInt Method,
                                         TStream* Stream);
  static void CreateLoadSaveStreamRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStreamRetBool Method,
                                          TStream* Stream);
  static void CreateLoadSaveStreamFT(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStreamFT Method, TStream* Stream,
                                     TIOFileType FileType);
  static void CreateLoadSaveStreamFTRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStreamFTRetBool Method,
                                            TStream* Stream, TIOFileType FileType);
  static void CreateLoadSaveIndexRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveIndexRetBool Method,
                                         int32_t Index);
  static void CreateImportFileRetBool(TVazuzAdIO* Owner, TIEIOMethodType_ImportFileRetBool Method,
                                      const String& FileName, int32_t Width, int32_t Height, bool MaintainAR);
  static void CreateLoadFromURLRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadFromURLRetBool Method,
                                       const String& URL);
  static void CreateAcquire(TVazuzAdIO* Owner, TIEIOMethodType_Acquire Method, bool bResetParams);

  TIEIOThread(const TIEIOThread&) = delete;
  TIEIOThread& operator=(const TIEIOThread&) = delete;

 private:
  friend class TVazuzAdIO;

  explicit TIEIOThread(TVazuzAdIO* Owner, TIEIOMethodTypes MethodType);
  ~TIEIOThread() = default;
  // Lists the thread in its owner, then starts it.
  static void Start(TIEIOThread* T);
  void AddToOwnerList();
  void Execute();
  void CallMethod();

  TVazuzAdIO* fOwner;
  std::thread fThread;        // handed to the owner when the work ends
  std::thread::id fThreadID;  // recorded when the body starts; empty before
  TIEIOMethodTypes fMethodType;
  TIEIOMethodType_LoadSaveFile fMethod_LoadSaveFile = nullptr;
  TIEIOMethodType_LoadSaveFileFT fMethod_LoadSaveFileFT = nullptr;
  TIEIOMethodType_LoadSaveStream fMethod_LoadSaveStream = nullptr;
  TIEIOMethodType_LoadSaveFileRetInt fMethod_LoadSaveFileRetInt = nullptr;
  TIEIOMethodType_LoadSaveFileRetBool fMethod_LoadSaveFileRetBool = nullptr;
  TIEIOMethodType_LoadSaveFileFTRetBool fMethod_LoadSaveFileFTRetBool = nullptr;
  TIEIOMethodType_LoadSaveStreamRetInt fMethod_LoadSaveStreamRetInt = nullptr;
  TIEIOMethodType_LoadSaveStreamRetBool fMethod_LoadSaveStreamRetBool = nullptr;
  TIEIOMethodType_LoadSaveStreamFT fMethod_LoadSaveStreamFT = nullptr;
  TIEIOMethodType_LoadSaveStreamFTRetBool fMethod_LoadSaveStreamFTRetBool = nullptr;
  TIEIOMethodType_LoadSaveIndexRetBool fMethod_LoadSaveIndexRetBool = nullptr;
  TIEIOMethodType_ImportFileRetBool fMethod_ImportFileRetBool = nullptr;
  TIEIOMethodType_LoadFromURLRetBool fMethod_LoadFromURLRetBool = nullptr;
  TIEIOMethodType_Acquire fMethod_Acquire = nullptr;
  String p_nf;
  TStream* p_stream = nullptr;  // not owned
  TIOFileType p_fileformat = 0;
  int32_t p_index = 0;
  int32_t p_width = 0, p_height = 0;
  bool p_MaintainAR = false;
  String p_URL;
  bool p_ResetParams = false;

  // Guarded by the owner's fAsyncThreadsCS.
  bool fAbortRequested = false;
  bool fSuspendRequested = false;
  bool fParked = false;
  // Waiting for an earlier operation of the owner to end: does no work, so
  // it counts as suspended.
  bool fWaitingForWork = false;
};
