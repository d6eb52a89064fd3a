// The row split and the pool: every row in exactly one strip, every strip
// run once, failures raised on the calling thread, progress polled there.
#include "imaging/pixel/strip_pool.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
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

}  // namespace
