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

TIEIOThread::TIEIOThread(TVazuzAdIO* Owner, std::function<void(TVazuzAdIO*)> Call)
    : fOwner(Owner), fCall(std::move(Call)) {}

TIEIOThread::~TIEIOThread() = default;

void TIEIOThread::Start(std::unique_ptr<TIEIOThread> Thread) {
  TIEIOThread* T = Thread.get();
  TVazuzAdIO* owner = T->fOwner;
  std::vector<std::unique_ptr<TIEIOThread>> finished;
  {
    std::lock_guard<std::mutex> lock(owner->fAsyncThreadsCS);
    finished.swap(owner->fDoneThreads);
    owner->fAsyncThreads.push_back(std::move(Thread));
    // Started under the lock: the body's first step takes the lock too, so it
    // runs only once the thread is listed and its handle stored.
    T->fThread = std::thread([T] { T->Execute(); });
  }
  JoinAll(finished);
}

void TIEIOThread::JoinAll(std::vector<std::unique_ptr<TIEIOThread>>& Finished) {
  for (auto& t : Finished) t->fThread.join();
  Finished.clear();
}

// ---- The thread body ---------------------------------------------------------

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
    if (!fOwner->AsyncCheckpoint()) fCall(fOwner);
  } catch (const std::exception& e) {
    // Nobody is there to catch it: the outcome shows in Aborting and, when
    // the operation left no reason of its own, in LastError.
    fOwner->SetAborting(true);
    if (fOwner->LastError().isEmpty()) fOwner->SetLastError(String::fromUtf8(e.what()));
  }
  // The owner takes this object over and frees it once the thread is joined:
  // nothing here may touch it after this call.
  fOwner->AsyncThreadDone(this);
}

// ---- The owner's side --------------------------------------------------------

void TVazuzAdIO::AsyncThreadDone(TIEIOThread* T) {
  std::lock_guard<std::mutex> lock(fAsyncThreadsCS);
  const auto it = std::find_if(fAsyncThreads.begin(), fAsyncThreads.end(),
                               [T](const std::unique_ptr<TIEIOThread>& t) { return t.get() == T; });
  fDoneThreads.push_back(std::move(*it));
  fAsyncThreads.erase(it);
  fAsyncThreadsChanged.notify_all();
}

bool TVazuzAdIO::AsyncCheckpoint() {
  std::unique_lock<std::mutex> lock(fAsyncThreadsCS);
  const auto self = std::this_thread::get_id();
  TIEIOThread* me = nullptr;
  for (const auto& t : fAsyncThreads)
    if (t->fThreadID == self) me = t.get();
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
  for (const auto& t : fAsyncThreads)
    if (t->fThreadID == self) return true;
  return false;
}

bool TVazuzAdIO::IsBackgroundRun() const { return !fIEBitmapCreated && AsyncMode() && !IsInsideAsyncThread(); }

void TVazuzAdIO::WaitThreads(bool AbortAll) {
  // From inside one of the threads this would wait for itself.
  if (IsInsideAsyncThread()) return;
  std::vector<std::unique_ptr<TIEIOThread>> finished;
  {
    std::unique_lock<std::mutex> lock(fAsyncThreadsCS);
    if (AbortAll) {
      for (const auto& t : fAsyncThreads) t->fAbortRequested = true;
      fAsyncThreadsChanged.notify_all();  // parked ones wake up to stop
    }
    fAsyncThreadsChanged.wait(lock, [this] { return fAsyncThreads.empty(); });
    finished.swap(fDoneThreads);
  }
  TIEIOThread::JoinAll(finished);
  // Every thread has ended: the flag is this thread's to write again.
  if (AbortAll) fAborting = true;
}

void TVazuzAdIO::SuspendThreads() {
  std::unique_lock<std::mutex> lock(fAsyncThreadsCS);
  for (const auto& t : fAsyncThreads) t->fSuspendRequested = true;
  fAsyncThreadsChanged.wait(lock, [this] {
    return std::all_of(fAsyncThreads.begin(), fAsyncThreads.end(), [](const std::unique_ptr<TIEIOThread>& t) {
      return t->fParked || t->fWaitingForWork || !t->fSuspendRequested;
    });
  });
}

void TVazuzAdIO::ResumeThreads() {
  std::lock_guard<std::mutex> lock(fAsyncThreadsCS);
  for (const auto& t : fAsyncThreads) t->fSuspendRequested = false;
  fAsyncThreadsChanged.notify_all();
}
