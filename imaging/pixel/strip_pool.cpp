// The pool: a fixed set of std::threads started on first use and joined at
// process exit, fed from one queue. Each IERunStrips call counts its own
// tasks, so callers on different threads never wait for each other's work.
#include "imaging/pixel/strip_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

thread_local bool tIsPoolThread = false;

class TWorkerPool {
 public:
  static TWorkerPool& Instance() {
    static TWorkerPool pool;
    return pool;
  }

  int32_t Size() const { return int32_t(fThreads.size()); }

  void Post(std::function<void()> Job) {
    {
      std::lock_guard lock(fMutex);
      fJobs.push_back(std::move(Job));
    }
    fWake.notify_one();
  }

 private:
  TWorkerPool() {
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const int32_t n = std::clamp(int32_t(hw), 1, kIEMaxPoolThreads);
    for (int32_t i = 0; i < n; ++i) fThreads.emplace_back([this] { Loop(); });
  }
  ~TWorkerPool() {
    {
      std::lock_guard lock(fMutex);
      fStop = true;
    }
    fWake.notify_all();
    for (auto& t : fThreads) t.join();
  }

  void Loop() {
    tIsPoolThread = true;
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(fMutex);
        fWake.wait(lock, [this] { return fStop || !fJobs.empty(); });
        if (fJobs.empty()) return;  // stopping and nothing left
        job = std::move(fJobs.front());
        fJobs.pop_front();
      }
      job();
    }
  }

  std::mutex fMutex;
  std::condition_variable fWake;
  std::deque<std::function<void()>> fJobs;
  std::vector<std::thread> fThreads;
  bool fStop = false;
};

// What one IERunStrips call waits for.
struct TBatch {
  std::mutex Mutex;
  std::condition_variable Done;
  int32_t Pending = 0;
  std::exception_ptr Error;
};

}  // namespace

std::vector<TIERowStrip> IESplitRows(int32_t Height, int32_t Threads) {
  std::vector<TIERowStrip> strips;
  if (Height <= 0) return strips;
  const int32_t n = std::clamp(Threads, 1, Height);
  const int32_t base = Height / n;
  const int32_t extra = Height % n;  // the first strips take one row more
  int32_t first = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t count = base + (i < extra ? 1 : 0);
    strips.push_back({first, count});
    first += count;
  }
  return strips;
}

int32_t IEWorkerPoolSize() { return TWorkerPool::Instance().Size(); }

void IERunStrips(int32_t Count, const std::function<void(int32_t Index)>& Task, const std::function<void()>& Poll) {
  if (Count <= 0) return;
  if (Count == 1 || tIsPoolThread) {
    for (int32_t i = 0; i < Count; ++i) Task(i);
    if (Poll) Poll();
    return;
  }
  TBatch batch;
  batch.Pending = Count;
  TWorkerPool& pool = TWorkerPool::Instance();
  for (int32_t i = 0; i < Count; ++i) {
    pool.Post([&batch, &Task, i] {
      std::exception_ptr error;
      try {
        Task(i);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(batch.Mutex);
      if (error && !batch.Error) batch.Error = error;
      if (--batch.Pending == 0) batch.Done.notify_all();
    });
  }
  // A failing progress handler must not end the wait while tasks still
  // use the batch: its exception is kept until they are done.
  std::exception_ptr pollError;
  {
    std::unique_lock lock(batch.Mutex);
    while (batch.Pending > 0) {
      batch.Done.wait_for(lock, std::chrono::milliseconds(20));
      if (Poll && batch.Pending > 0 && !pollError) {
        lock.unlock();
        try {
          Poll();
        } catch (...) {
          pollError = std::current_exception();
        }
        lock.lock();
      }
    }
  }
  if (batch.Error) std::rethrow_exception(batch.Error);
  if (pollError) std::rethrow_exception(pollError);
  if (Poll) Poll();
}

void IERunRowQueue(int32_t Height, int32_t Workers, const std::function<void(const TIENextStrip& Next)>& Worker,
                   const std::function<void()>& Poll) {
  if (Height <= 0) return;
  // About this many strips per task: enough that the others can take over
  // the share of one that stalls, few enough that taking one costs nothing
  // beside its rows.
  constexpr int32_t kStripsPerWorker = 16;
  const int32_t workers = std::clamp(Workers, 1, std::min(Height, kIEMaxPoolThreads));
  const int32_t rows =
      workers == 1 ? Height : int32_t((int64_t(Height) + int64_t(workers) * kStripsPerWorker - 1) /
                                      (int64_t(workers) * kStripsPerWorker));
  const int32_t strips = (Height + rows - 1) / rows;
  std::atomic<int32_t> next{0};
  const TIENextStrip take = [&](TIERowStrip& Strip) {
    const int32_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= strips) return false;
    Strip.First = i * rows;
    Strip.Count = std::min(rows, Height - Strip.First);
    return true;
  };
  IERunStrips(std::min(workers, strips), [&](int32_t) { Worker(take); }, Poll);
}
