// Background operations: a load handed to a thread arrives complete, work
// queued on one component runs one piece after another with the results of
// a plain sequential run, an abort stops a load mid-way, suspension parks a
// thread, and a failure on a thread shows only in Aborting.
//
// The checks compare whole images and counts with those of synchronous runs,
// so a data race between the threads shows up as a wrong result.
#include "imaging/io/io_threads.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_support.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using jpegtest::TPnm;

// A one-shot signal between the test thread and a background thread.
class TSignal {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(fMutex);
    fSet = true;
    fCondition.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(fMutex);
    fCondition.wait(lock, [this] { return fSet; });
  }

 private:
  std::mutex fMutex;
  std::condition_variable fCondition;
  bool fSet = false;
};

class BackgroundIO : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fJpeg = iotest::PathIn(fDir, "photo.jpg");
    if (!iotest::MakeJpegFile(fJpeg, jpegtest::MakePattern(120, 90, 3, 5))) GTEST_SKIP() << "cjpeg missing";
  }
  // The pixels a plain synchronous load gives.
  TPnm SynchronousLoad(const QString& Name) {
    TIEBitmap bitmap;
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    EXPECT_TRUE(io->LoadFromFileJpeg(Name));
    return jpegtest::BitmapToPnm(bitmap);
  }

  QTemporaryDir fDir;
  QString fJpeg;
};

TEST_F(BackgroundIO, LoadArrivesCompleteAfterWaiting) {
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SetAsyncMode(true);
  std::atomic<int> finished{0}, lastProgress{-1};
  std::atomic<bool> finishedInside{false};
  io->OnProgress = [&](TObject*, int32_t per) { lastProgress = per; };
  io->OnFinishWork = [&](TObject*) {
    finishedInside = io->IsInsideAsyncThread();
    ++finished;
  };
  EXPECT_TRUE(io->LoadFromFileJpeg(fJpeg));  // handed over at once
  io->WaitThreads(false);
  EXPECT_EQ(io->AsyncRunning(), 0);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(finished.load(), 1);
  EXPECT_TRUE(finishedInside.load());
  EXPECT_EQ(lastProgress.load(), 100);
  EXPECT_EQ(io->Params()->FileType, ioJPEG);
  EXPECT_EQ(jpegtest::MaxDifference(jpegtest::BitmapToPnm(bitmap), SynchronousLoad(fJpeg)), 0);
}

TEST_F(BackgroundIO, DestroyingTheComponentLetsItsWorkFinish) {
  TIEBitmap bitmap;
  {
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    io->SetAsyncMode(true);
    io->LoadFromFileJpeg(fJpeg);
  }
  EXPECT_EQ(jpegtest::MaxDifference(jpegtest::BitmapToPnm(bitmap), SynchronousLoad(fJpeg)), 0);
}

TEST_F(BackgroundIO, AnOwnBitmapAlwaysWorksSynchronously) {
  TVazuzAdIO io;
  io.SetAsyncMode(true);
  EXPECT_TRUE(io.LoadFromFileJpeg(fJpeg));
  EXPECT_EQ(io.ThreadsCount(), 0);
  EXPECT_EQ(io.IEBitmap()->Width(), 120);
}

TEST_F(BackgroundIO, QueuedWorkMatchesASequentialRun) {
  // Load, save to a stream, load that stream: each step needs the one before.
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SetAsyncMode(true);
  TMemoryStream saved;
  std::atomic<int> finished{0};
  io->OnFinishWork = [&](TObject*) { ++finished; };
  io->LoadFromFileJpeg(fJpeg);
  io->SaveToStreamTIFF(&saved);  // waits for the load to end, then runs on its own thread
  io->WaitThreads(false);
  saved.SetPosition(0);
  TIEBitmap second;
  auto io2 = TVazuzAdIO::CreateFromBitmap(&second);
  io2->SetAsyncMode(true);
  EXPECT_EQ(io2->LoadFromStreamTIFF(&saved), -1);  // the Integer form answers -1 at once
  io2->WaitThreads(false);
  EXPECT_EQ(finished.load(), 2);
  EXPECT_FALSE(io2->Aborting());
  EXPECT_EQ(jpegtest::MaxDifference(jpegtest::BitmapToPnm(second), SynchronousLoad(fJpeg)), 0);
}

TEST_F(BackgroundIO, AbortStopsALoadMidWay) {
  const QString big = iotest::PathIn(fDir, "big.jpg");
  ASSERT_TRUE(iotest::MakeJpegFile(big, jpegtest::MakePattern(1200, 900, 3, 9)));
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SetAsyncMode(true);
  TSignal started;
  std::atomic<int> reports{0};
  io->OnProgress = [&](TObject*, int32_t per) {
    if (per < 100 && reports++ == 0) started.Set();
  };
  io->LoadFromFileJpeg(big);
  started.Wait();
  // Parked at its next report, the load cannot finish before the abort lands.
  io->SuspendThreads();
  const int seen = reports.load();
  io->WaitThreads(true);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->AsyncRunning(), 0);
  EXPECT_LE(reports.load(), seen + 1);
}

TEST_F(BackgroundIO, SuspendedWorkGoesOnAfterResume) {
  // Large enough that the load is still running when the suspension lands.
  const QString big = iotest::PathIn(fDir, "big.jpg");
  ASSERT_TRUE(iotest::MakeJpegFile(big, jpegtest::MakePattern(1200, 900, 3, 9)));
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SetAsyncMode(true);
  TSignal started, suspending;
  std::atomic<int> reports{0};
  // The first report holds the thread until the test is about to suspend
  // it, and a little longer, so that a busy machine cannot let the whole
  // load run out before the suspension is asked for.
  io->OnProgress = [&](TObject*, int32_t) {
    if (reports++ != 0) return;
    started.Set();
    suspending.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  io->LoadFromFileJpeg(big);
  started.Wait();
  suspending.Set();
  io->SuspendThreads();
  EXPECT_EQ(io->ThreadsCount(), 1);
  io->ResumeThreads();
  io->WaitThreads(false);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(jpegtest::MaxDifference(jpegtest::BitmapToPnm(bitmap), SynchronousLoad(big)), 0);
}

TEST_F(BackgroundIO, ALoadStartedOnTheThreadRunsThere) {
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SetAsyncMode(true);
  std::atomic<int> calls{0}, threadsDuringNested{-1};
  std::atomic<bool> nestedResult{false};
  io->OnFinishWork = [&](TObject*) {
    if (calls++ != 0) return;
    nestedResult = io->LoadFromFileJpeg(fJpeg);  // synchronous: no second thread
    threadsDuringNested = io->ThreadsCount();
  };
  io->LoadFromFileJpeg(fJpeg);
  io->WaitThreads(false);
  EXPECT_EQ(calls.load(), 2);
  EXPECT_TRUE(nestedResult.load());
  EXPECT_EQ(threadsDuringNested.load(), 1);
  EXPECT_EQ(jpegtest::MaxDifference(jpegtest::BitmapToPnm(bitmap), SynchronousLoad(fJpeg)), 0);
}

TEST_F(BackgroundIO, AFailureOnAThreadShowsOnlyInAborting) {
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SetAsyncMode(true);
  // The file cannot be opened: the thread's exception reaches no caller.
  EXPECT_TRUE(io->LoadFromFileJpeg(iotest::PathIn(fDir, "missing.jpg")));
  io->WaitThreads(false);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->AsyncRunning(), 0);
}

TEST_F(BackgroundIO, AViewInAWindowHearsEverythingThroughMessages) {
  TIEBitmap bitmap(2, 2, ie24RGB, 0.0);
  iotest::TRecordingView view(&bitmap);
  view.ParentWindow = true;
  TVazuzAdIO io;
  io.SetAttachedVazuzAd(&view);
  io.SetAsyncMode(true);
  std::atomic<int> progressCalls{0}, finished{0};
  io.OnProgress = [&](TObject*, int32_t) { ++progressCalls; };
  io.OnFinishWork = [&](TObject*) { ++finished; };
  EXPECT_TRUE(io.LoadFromFileJpeg(fJpeg));
  io.WaitThreads(false);
  EXPECT_EQ(progressCalls.load(), 0);  // progress went to the view
  EXPECT_EQ(finished.load(), 0);       // and so did the end of the work
  const auto posted = view.Posted();
  ASSERT_GE(posted.size(), 4u);
  EXPECT_EQ(posted.front(), std::make_pair(IEM_IONOTIFY, intptr_t(ieftBeforeLoad)));
  EXPECT_EQ(posted.back(), std::make_pair(IEM_FINISHWORK, intptr_t(0)));
  EXPECT_EQ(posted[posted.size() - 2], std::make_pair(IEM_PROGRESS, intptr_t(100)));
  EXPECT_NE(std::find(posted.begin(), posted.end(), std::make_pair(IEM_UPDATE, intptr_t(0))), posted.end());
  EXPECT_TRUE(view.Notifications.empty());  // nothing was called on the view from the thread
  EXPECT_EQ(bitmap.Width(), 120);
  io.FinishWorkFromView();
  EXPECT_EQ(finished.load(), 1);
}

TEST(BackgroundIOIdle, WaitingWithNothingRunningReturnsAtOnce) {
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->WaitThreads(false);
  EXPECT_FALSE(io->Aborting());
  io->WaitThreads(true);
  EXPECT_TRUE(io->Aborting());
  io->SuspendThreads();
  io->ResumeThreads();
  EXPECT_FALSE(io->IsInsideAsyncThread());
}

}  // namespace
