#include "imaging/view/thumbnails/thumbnail_pool.h"

#include "imaging/container/ie_bitmap.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

TThumbnailPool::TThumbnailPool(int Threads, QObject* Parent)
    : QObject(Parent), fCancel(std::make_shared<std::atomic<bool>>(false)) {
  if (Threads <= 0) Threads = DefaultThreadCount();
  for (int i = 0; i < Threads; ++i) fWorkers.emplace_back([this] { Work(); });
}

int TThumbnailPool::DefaultThreadCount() { return std::clamp(QThread::idealThreadCount(), 1, 8); }

TThumbnailPool::~TThumbnailPool() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fStopping = true;
    fJobs.clear();
    fCancel->store(true);
  }
  fWake.notify_all();
  for (std::thread& t : fWorkers) t.join();
}

void TThumbnailPool::Request(const String& FileName, const TThumbnailOptions& Options) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fJobs.push_back(TJob{FileName, Options, fGeneration, fCancel});
  }
  fWake.notify_one();
}

void TThumbnailPool::NewGeneration() {
  std::lock_guard<std::mutex> lock(fMutex);
  ++fGeneration;
  fJobs.clear();
  fCancel->store(true);
  fCancel = std::make_shared<std::atomic<bool>>(false);
}

bool TThumbnailPool::Promote(const String& FileName) {
  std::lock_guard<std::mutex> lock(fMutex);
  // The newest request is served first: the front of the queue is its back.
  const auto it = std::find_if(fJobs.rbegin(), fJobs.rend(), [&](const TJob& Job) { return Job.FileName == FileName; });
  if (it == fJobs.rend()) return false;
  if (it != fJobs.rbegin()) {
    TJob job = std::move(*it);
    fJobs.erase(std::next(it).base());
    fJobs.push_back(std::move(job));
  }
  return true;
}

void TThumbnailPool::DropWaiting(const std::function<bool(const String& FileName)>& Keep) {
  std::lock_guard<std::mutex> lock(fMutex);
  std::erase_if(fJobs, [&Keep](const TJob& Job) { return !Keep(Job.FileName); });
}

int TThumbnailPool::Pending() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return int(fJobs.size()) + fRunning;
}

void TThumbnailPool::Work() {
  // The decode's buffer, reused from one picture to the next and let go
  // when the worker runs out of work.
  auto work = std::make_unique<TIEBitmap>();
  for (;;) {
    TJob job;
    {
      std::unique_lock<std::mutex> lock(fMutex);
      if (fJobs.empty() && !fStopping && !work->IsEmpty()) {
        lock.unlock();
        work = std::make_unique<TIEBitmap>();
        lock.lock();
      }
      fWake.wait(lock, [this] { return fStopping || !fJobs.empty(); });
      if (fStopping) return;
      job = std::move(fJobs.back());
      fJobs.pop_back();
      ++fRunning;
    }
    TThumbnailInfo info;
    String error;
    const bool ok = IEMakeThumbnail(job.FileName, job.Options, job.Cancel.get(), info, error, *work);
    {
      std::lock_guard<std::mutex> lock(fMutex);
      --fRunning;
      if (fStopping || job.Cancel->load()) continue;
    }
    QMetaObject::invokeMethod(
        this,
        [this, job, ok, info = std::move(info), error] {
          // A result made before the latest NewGeneration belongs to what is no longer shown.
          if (job.Generation != fGeneration) return;
          if (OnDone) OnDone(job.FileName, ok, info, error);
        },
        Qt::QueuedConnection);
  }
}
