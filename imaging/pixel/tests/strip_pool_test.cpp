// The row split and the pool: every row in exactly one strip, every strip
// run once, failures raised on the calling thread, progress polled there.
#include "imaging/pixel/strip_pool.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(RowStrips, CoverEveryRowOnceForEveryHeightAndThreadCount) {
  for (int32_t height = 1; height <= 64; ++height)
    for (int32_t threads = 1; threads <= 16; ++threads) {
      SCOPED_TRACE(QString::fromLatin1("%1 rows, %2 threads").arg(height).arg(threads).toStdString());
      const std::vector<TIERowStrip> strips = IESplitRows(height, threads);
      ASSERT_EQ(int32_t(strips.size()), std::min(height, threads));
      std::vector<int> seen(size_t(height), 0);
      int32_t next = 0;
      for (const TIERowStrip& s : strips) {
        EXPECT_EQ(s.First, next);  // in order, no gap
        EXPECT_GE(s.Count, 1);
        ASSERT_LE(s.First + s.Count, height);  // never past the last row
        for (int32_t y = s.First; y < s.First + s.Count; ++y) ++seen[size_t(y)];
        next = s.First + s.Count;
      }
      EXPECT_EQ(next, height);
      for (int v : seen) EXPECT_EQ(v, 1);
      EXPECT_LE(strips.front().Count - strips.back().Count, 1);
    }
}

TEST(RowStrips, NoStripsForNoRows) {
  EXPECT_TRUE(IESplitRows(0, 4).empty());
  EXPECT_TRUE(IESplitRows(-3, 4).empty());
  EXPECT_EQ(IESplitRows(5, 0).size(), 1u);  // no threads still means one strip
}

TEST(WorkerPool, RunsEveryStripOnceAndPollsOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  for (int32_t n : {1, 2, 7, 16}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
    std::atomic<int> offThreadPolls{0}, polls{0};
    IERunStrips(
        n,
        [&](int32_t i) {
          ++runs[size_t(i)];
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
        },
        [&] {
          ++polls;
          if (std::this_thread::get_id() != caller) ++offThreadPolls;
        });
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_GE(polls.load(), 1);
    EXPECT_EQ(offThreadPolls.load(), 0);
  }
}

TEST(WorkerPool, AFailingStripIsRaisedAfterAllHaveEnded) {
  std::atomic<int> finished{0};
  try {
    IERunStrips(6, [&](int32_t i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (i == 3) throw std::runtime_error("strip 3 failed");
      ++finished;
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "strip 3 failed");
  }
  EXPECT_EQ(finished.load(), 5);
}

TEST(WorkerPool, AFailingProgressHandlerWaitsForTheStrips) {
  std::atomic<int> finished{0};
  EXPECT_THROW(IERunStrips(
                   4,
                   [&](int32_t) {
                     std::this_thread::sleep_for(std::chrono::milliseconds(60));
                     ++finished;
                   },
                   [] { throw std::runtime_error("handler"); }),
               std::runtime_error);
  EXPECT_EQ(finished.load(), 4);
}

TEST(RowQueue, EveryRowOnceInIncreasingStripsOnAtMostTheWorkersAsked) {
  for (int32_t height : {1, 5, 63, 1000})
    for (int32_t workers : {0, 1, 3, 4, 16}) {
      SCOPED_TRACE(QString::fromLatin1("%1 rows, %2 workers").arg(height).arg(workers).toStdString());
      std::vector<std::atomic<int>> seen(static_cast<size_t>(height));
      std::atomic<int> tasks{0}, active{0}, mostActive{0}, outOfOrder{0};
      IERunRowQueue(height, workers, [&](const TIENextStrip& Next) {
        ++tasks;
        const int now = ++active;
        for (int m = mostActive.load(); now > m && !mostActive.compare_exchange_weak(m, now);) {
        }
        TIERowStrip s;
        int32_t last = -1;
        while (Next(s)) {
          if (s.Count < 1 || s.First <= last) ++outOfOrder;
          last = s.First;
          for (int32_t y = s.First; y < s.First + s.Count; ++y) ++seen[size_t(y)];
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        --active;
      });
      for (auto& v : seen) EXPECT_EQ(v.load(), 1);
      EXPECT_EQ(outOfOrder.load(), 0);
      EXPECT_LE(mostActive.load(), std::max(1, workers));
      EXPECT_LE(tasks.load(), std::max(1, workers));
    }
}

TEST(RowQueue, OneWorkerGetsAllRowsAsOneStripOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<TIERowStrip> got;
  IERunRowQueue(37, 1, [&](const TIENextStrip& Next) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    TIERowStrip s;
    while (Next(s)) got.push_back(s);
  });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].First, 0);
  EXPECT_EQ(got[0].Count, 37);
}

TEST(RowQueue, TheOthersTakeOverTheStripsOfAStalledTask) {
  // The task that takes the first strip waits until every other row is
  // done: with one fixed share per task this would never end (the wait
  // gives up after a while, and the test then fails).
  constexpr int32_t kHeight = 400;
  std::atomic<int32_t> done{0};
  std::atomic<bool> gaveUp{false};
  IERunRowQueue(kHeight, 4, [&](const TIENextStrip& Next) {
    TIERowStrip s;
    while (Next(s)) {
      if (s.First == 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (done.load() < kHeight - s.Count && !gaveUp)
          if (std::chrono::steady_clock::now() > until)
            gaveUp = true;
          else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      done += s.Count;
    }
  });
  EXPECT_FALSE(gaveUp.load());
  EXPECT_EQ(done.load(), kHeight);
}

}  // namespace
