// Background operations of the I/O component: TIEIOThread runs one member
// of its owner on a thread of its own; the owner keeps the list of running
// ones so that they can be counted, waited for, suspended and resumed.
//
// Race rules kept here: the list, the parked flags and the abort requests
// live under the owner's fAsyncThreadsCS; the owner's Aborting flag is only
// written by the thread that runs the work (an abort request reaches it at
// its next progress report), and background operations of one owner hold
// fWorkLock for their whole run, so they never overlap.
#include "imaging/io/io_threads.h"

#include <algorithm>

// ---- Construction ------------------------------------------------------------

TIEIOThread::TIEIOThread(TVazuzAdIO* Owner, TIEIOMethodTypes MethodType) : fOwner(Owner), fMethodType(MethodType) {}

void TIEIOThread::AddToOwnerList() { fOwner->fAsyncThreads.push_back(this); }

void TIEIOThread::Start(TIEIOThread* T) {
  TVazuzAdIO* owner = T->fOwner;
  std::vector<std::thread> finished;
  {
    std::lock_guard<std::mutex> lock(owner->fAsyncThreadsCS);
    finished.swap(owner->fDoneThreads);
    T->AddToOwnerList();
    // Started under the lock: the body's first step takes the lock too, so it
    // runs only once the thread is listed and its handle stored.
    T->fThread = std::thread([T] { T->Execute(); });
  }
  for (auto& t : finished) t.join();
}

void TIEIOThread::CreateLoadSaveFile(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFile Method,
                                     const String& FileName) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveFile);
  t->fMethod_LoadSaveFile = Method;
  t->p_nf = FileName;
  Start(t);
}

void TIEIOThread::CreateLoadSaveFileFT(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFileFT Method,
                                       const String& FileName, TIOFileType FileType) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveFileFT);
  t->fMethod_LoadSaveFileFT = Method;
  t->p_nf = FileName;
  t->p_fileformat = FileType;
  Start(t);
}

void TIEIOThread::CreateLoadSaveStream(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStream Method, TStream* Stream) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveStream);
  t->fMethod_LoadSaveStream = Method;
  t->p_stream = Stream;
  Start(t);
}

void TIEIOThread::CreateLoadSaveFileRetInt(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFileRetInt Method,
                                           const String& FileName) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveFileRetInt);
  t->fMethod_LoadSaveFileRetInt = Method;
  t->p_nf = FileName;
  Start(t);
}

void TIEIOThread::CreateLoadSaveFileRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFileRetBool Method,
                                            const String& FileName) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveFileRetBool);
  t->fMethod_LoadSaveFileRetBool = Method;
  t->p_nf = FileName;
  Start(t);
}

void TIEIOThread::CreateLoadSaveFileFTRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveFileFTRetBool Method,
                                              const String& FileName, TIOFileType FileType) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveFileFTRetBool);
  t->fMethod_LoadSaveFileFTRetBool = Method;
  t->p_nf = FileName;
  t->p_fileformat = FileType;
  Start(t);
}

void TIEIOThread::CreateLoadSaveStreamRetInt(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStreamRetInt Method,
                                             TStream* Stream) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveStreamRetInt);
  t->fMethod_LoadSaveStreamRetInt = Method;
  t->p_stream = Stream;
  Start(t);
}

void TIEIOThread::CreateLoadSaveStreamRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStreamRetBool Method,
                                              TStream* Stream) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveStreamRetBool);
  t->fMethod_LoadSaveStreamRetBool = Method;
  t->p_stream = Stream;
  Start(t);
}

void TIEIOThread::CreateLoadSaveStreamFT(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStreamFT Method,
                                         TStream* Stream, TIOFileType FileType) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveStreamFT);
  t->fMethod_LoadSaveStreamFT = Method;
  t->p_stream = Stream;
  t->p_fileformat = FileType;
  Start(t);
}

void TIEIOThread::CreateLoadSaveStreamFTRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveStreamFTRetBool Method,
                                                TStream* Stream, TIOFileType FileType) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveStreamFTRetBool);
  t->fMethod_LoadSaveStreamFTRetBool = Method;
  t->p_stream = Stream;
  t->p_fileformat = FileType;
  Start(t);
}

void TIEIOThread::CreateLoadSaveIndexRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadSaveIndexRetBool Method,
                                             int32_t Index) {
  auto* t = new TIEIOThread(Owner, ieLoadSaveIndexRetBool);
  t->fMethod_LoadSaveIndexRetBool = Method;
  t->p_index = Index;
  Start(t);
}

void TIEIOThread::CreateImportFileRetBool(TVazuzAdIO* Owner, TIEIOMethodType_ImportFileRetBool Method,
                                          const String& FileName, int32_t Width, int32_t Height, bool MaintainAR) {
  auto* t = new TIEIOThread(Owner, ieImportFileRetBool);
  t->fMethod_ImportFileRetBool = Method;
  t->p_nf = FileName;
  t->p_width = Width;
  t->p_height = Height;
  t->p_MaintainAR = MaintainAR;
  Start(t);
}

void TIEIOThread::CreateLoadFromURLRetBool(TVazuzAdIO* Owner, TIEIOMethodType_LoadFromURLRetBool Method,
                                           const String& URL) {
  auto* t = new TIEIOThread(Owner, ieLoadFromURLRetBool);
  t->fMethod_LoadFromURLRetBool = Method;
  t->p_URL = URL;
  Start(t);
}

void TIEIOThread::CreateAcquire(TVazuzAdIO* Owner, TIEIOMethodType_Acquire Method, bool bResetParams) {
  auto* t = new TIEIOThread(Owner, ieAcquire);
  t->fMethod_Acquire = Method;
  t->p_ResetParams = bResetParams;
  Start(t);
}

// ---- The thread body ---------------------------------------------------------

void TIEIOThread::CallMethod() {
  TVazuzAdIO* o = fOwner;
  switch (fMethodType) {
    case ieLoadSaveFile: (o->*fMethod_LoadSaveFile)(p_nf); break;
    case ieLoadSaveFileFT: (o->*fMethod_LoadSaveFileFT)(p_nf, p_fileformat); break;
    case ieLoadSaveStream: (o->*fMethod_LoadSaveStream)(p_stream); break;
    case ieLoadSaveFileRetInt: (o->*fMethod_LoadSaveFileRetInt)(p_nf); break;
    case ieLoadSaveFileRetBool: (o->*fMethod_LoadSaveFileRetBool)(p_nf); break;
    case ieLoadSaveFileFTRetBool: (o->*fMethod_LoadSaveFileFTRetBool)(p_nf, p_fileformat); break;
    case ieLoadSaveStreamRetInt: (o->*fMethod_LoadSaveStreamRetInt)(p_stream); break;
    case ieLoadSaveStreamRetBool: (o->*fMethod_LoadSaveStreamRetBool)(p_stream); break;
    case ieLoadSaveStreamFT: (o->*fMethod_LoadSaveStreamFT)(p_stream, p_fileformat); break;
    case ieLoadSaveStreamFTRetBool: (o->*fMethod_LoadSaveStreamFTRetBool)(p_stream, p_fileformat); break;
    case ieLoadSaveIndexRetBool: (o->*fMethod_LoadSaveIndexRetBool)(p_index); break;
    case ieImportFileRetBool: (o->*fMethod_ImportFileRetBool)(p_nf, p_width, p_height, p_MaintainAR); break;
    case ieLoadFromURLRetBool: (o->*fMethod_LoadFromURLRetBool)(p_URL); break;
    case ieAcquire: (o->*fMethod_Acquire)(p_ResetParams); break;
    case ieCaptureFromScreen: break;
  }
}

void TIEIOThread::Execute() {
  {
    std::lock_guard<std::mutex> lock(fOwner->fAsyncThreadsCS);
    fThreadID = std::this_thread::get_id();
    fWaitingForWork = true;
  }
  try {
    std::lock_guard<std::recursive_mutex> work(fOwner->fWorkLock);
    {
      std::lock_guard<std::mutex> lock(fOwner->fAsyncThreadsCS);
      fWaitingForWork = false;
    }
    // An operation asked to stop before it began does not begin.
    if (!fOwner->AsyncCheckpoint()) CallMethod();
  } catch (...) {
    // Nobody is there to catch it: the outcome shows in Aborting.
    fOwner->SetAborting(true);
  }
  fOwner->AsyncThreadDone(this);
  delete this;
}

// ---- The owner's side --------------------------------------------------------

void TVazuzAdIO::AsyncThreadDone(TIEIOThread* T) {
  std::lock_guard<std::mutex> lock(fAsyncThreadsCS);
  fAsyncThreads.erase(std::remove(fAsyncThreads.begin(), fAsyncThreads.end(), T), fAsyncThreads.end());
  fDoneThreads.push_back(std::move(T->fThread));
  fAsyncThreadsChanged.notify_all();
}

bool TVazuzAdIO::AsyncCheckpoint() {
  std::unique_lock<std::mutex> lock(fAsyncThreadsCS);
  const auto self = std::this_thread::get_id();
  TIEIOThread* me = nullptr;
  for (TIEIOThread* t : fAsyncThreads)
    if (t->fThreadID == self) me = t;
  if (!me) return false;
  while (me->fSuspendRequested && !me->fAbortRequested) {
    me->fParked = true;
    fAsyncThreadsChanged.notify_all();
    fAsyncThreadsChanged.wait(lock);
  }
  me->fParked = false;
  if (me->fAbortRequested) fAborting = true;
  return me->fAbortRequested;
}

int32_t TVazuzAdIO::ThreadsCount() const {
  std::lock_guard<std::mutex> lock(fAsyncThreadsCS);
  return int32_t(fAsyncThreads.size());
}

bool TVazuzAdIO::IsInsideAsyncThread() const {
  std::lock_guard<std::mutex> lock(fAsyncThreadsCS);
  const auto self = std::this_thread::get_id();
  for (const TIEIOThread* t : fAsyncThreads)
    if (t->fThreadID == self) return true;
  return false;
}

bool TVazuzAdIO::IsBackgroundRun() const { return !fIEBitmapCreated && AsyncMode() && !IsInsideAsyncThread(); }

void TVazuzAdIO::WaitThreads(bool AbortAll) {
  // From inside one of the threads this would wait for itself.
  if (IsInsideAsyncThread()) return;
  std::vector<std::thread> finished;
  {
    std::unique_lock<std::mutex> lock(fAsyncThreadsCS);
    if (AbortAll) {
      for (TIEIOThread* t : fAsyncThreads) t->fAbortRequested = true;
      fAsyncThreadsChanged.notify_all();  // parked ones wake up to stop
    }
    fAsyncThreadsChanged.wait(lock, [this] { return fAsyncThreads.empty(); });
    finished.swap(fDoneThreads);
  }
  for (auto& t : finished) t.join();
  // Every thread has ended: the flag is this thread's to write again.
  if (AbortAll) fAborting = true;
}

void TVazuzAdIO::SuspendThreads() {
  std::unique_lock<std::mutex> lock(fAsyncThreadsCS);
  for (TIEIOThread* t : fAsyncThreads) t->fSuspendRequested = true;
  fAsyncThreadsChanged.wait(lock, [this] {
    return std::all_of(fAsyncThreads.begin(), fAsyncThreads.end(), [](const TIEIOThread* t) {
      return t->fParked || t->fWaitingForWork || !t->fSuspendRequested;
    });
  });
}

void TVazuzAdIO::ResumeThreads() {
  std::lock_guard<std::mutex> lock(fAsyncThreadsCS);
  for (TIEIOThread* t : fAsyncThreads) t->fSuspendRequested = false;
  fAsyncThreadsChanged.notify_all();
}
