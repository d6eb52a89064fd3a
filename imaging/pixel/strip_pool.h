// Row strips and the one small pool of threads that the heavy pixel loops
// share. A loop cuts its rows into strips (IESplitRows), runs one task per
// strip (IERunStrips) and waits for all of them; the calling thread does
// the waiting, and with it every progress report, so that an event handler
// never runs on a worker thread.
//
// It knows no image type, so every layer from the pixel helpers up may use
// it: the container's rendering as much as the processing operations.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct TIERowStrip {
  int32_t First = 0;  // first row of the strip
  int32_t Count = 0;  // number of rows, at least 1
};

// More threads than this buys nothing on the machines the suite runs on:
// the pool never starts more, and no caller should split for more.
constexpr int32_t kIEMaxPoolThreads = 16;

// Height rows in min(Threads, Height) strips (Threads below 1 counts as 1):
// every row in exactly one strip, in order, the sizes differing by at most
// one row. No strips for a height of 0 or less.
std::vector<TIERowStrip> IESplitRows(int32_t Height, int32_t Threads);

// Runs Task(i) for every strip index 0 .. Count-1 and returns when all are
// done. A single strip runs on the calling thread; more all run on the
// pool's threads while the calling thread waits and calls Poll (when given)
// about every 20 ms and once more at the end. The first exception a task raises is
// raised again here after every task has ended. A call made from a pool
// thread runs its strips one after the other on that thread.
void IERunStrips(int32_t Count, const std::function<void(int32_t Index)>& Task,
                 const std::function<void()>& Poll = {});

// Rows 0 .. Height-1 worked on by at most Workers tasks at once (below 1
// counts as 1), which take strips of a few rows each from one shared
// counter: a task held up on a busy machine leaves the strips it has not
// started to the others, where one fixed strip per task would hold up the
// whole call. Worker runs once per task and calls Next(Strip) for each strip
// it works on until Next returns false; the strips one task gets come in
// increasing order, and every row is in exactly one strip. With one worker
// the single task runs on the calling thread and gets all rows as one
// strip. Poll and failures as in IERunStrips.
using TIENextStrip = std::function<bool(TIERowStrip& Strip)>;
void IERunRowQueue(int32_t Height, int32_t Workers, const std::function<void(const TIENextStrip& Next)>& Worker,
                   const std::function<void()>& Poll = {});

// Threads of the pool (started on first use).
int32_t IEWorkerPoolSize();
