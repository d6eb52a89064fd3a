// A small pool of worker threads that make thumbnails (IEMakeThumbnail) and
// hand each result to the GUI thread through a queued call on the pool.
//
// Requests carry the pool's current generation; NewGeneration (a new folder,
// a rebuild) drops every waiting request and sets the cancel flag that the
// running loads watch, so the results of stale work never arrive. The most
// recent request is served first: what was asked for last is what the user
// looks at now.
#pragma once

#include "imaging/view/thumbnails/thumbnail_maker.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TThumbnailPool : public QObject {
 public:
  // Called on the GUI thread; Ok false gives the reason in Error.
  using TDoneEvent = std::function<void(const String& FileName, bool Ok, const TThumbnailInfo& Info,
                                        const String& Error)>;

  // Threads: 0 takes DefaultThreadCount().
  explicit TThumbnailPool(int Threads = 0, QObject* Parent = nullptr);
  // The smaller of 8 and the processors this process may run on (its
  // affinity, not the machine's count: more workers than processors only
  // hold more decodes in memory at once): a thumbnail is a scaled JPEG
  // decode, bound by the processor, and a screenful of them is what the
  // user waits for; past 8 the disk and the GUI thread's hand-over gain
  // more than more workers would.
  static int DefaultThreadCount();
  // Cancels what runs and waits for the workers.
  ~TThumbnailPool() override;

  void Request(const String& FileName, const TThumbnailOptions& Options);
  // Drops waiting requests and cancels running ones.
  void NewGeneration();
  // Moves the waiting request for FileName to the front of the queue: what
  // came into sight is made next. False when none waits.
  bool Promote(const String& FileName);
  // Drops the waiting requests whose file Keep refuses; running ones go on.
  void DropWaiting(const std::function<bool(const String& FileName)>& Keep);
  // Requests waiting or running.
  int Pending() const;
  int ThreadCount() const { return int(fWorkers.size()); }

  TDoneEvent OnDone;

 private:
  struct TJob {
    String FileName;
    TThumbnailOptions Options;
    uint64_t Generation;
    std::shared_ptr<std::atomic<bool>> Cancel;
  };

  void Work();

  mutable std::mutex fMutex;
  std::condition_variable fWake;
  std::deque<TJob> fJobs;
  std::vector<std::thread> fWorkers;
  std::shared_ptr<std::atomic<bool>> fCancel;
  uint64_t fGeneration = 0;  // read by the GUI thread's result handler
  int fRunning = 0;
  bool fStopping = false;
};
