#include "imaging/pixel/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Records what reaches the event; can be told to raise instead.
class ProgressRecorder : public ::testing::Test {
 protected:
  TIEProgressEvent Event() {
    return [this](TObject* Sender, int32_t per) {
      senders.push_back(Sender);
      reported.push_back(per);
      if (raise) throw std::runtime_error("receiver failed");
    };
  }
  std::vector<int32_t> reported;
  std::vector<TObject*> senders;
  bool raise = false;
  bool aborting = false;
  TObject sender;
};

TEST_F(ProgressRecorder, InitTakesArgumentsAndZeroesCounters) {
  TProgressRec rec;
  rec.val = 5;
  rec.tot = 9;
  ProgressInit(rec, &sender, Event(), &aborting);
  EXPECT_EQ(rec.Sender, &sender);
  EXPECT_EQ(rec.Aborting, &aborting);
  EXPECT_EQ(rec.val, 0);
  EXPECT_EQ(rec.tot, 0);
  ASSERT_TRUE(bool(rec.OnProgress));

  const TProgressRec made = ProgressInit(&sender, Event(), nullptr);
  EXPECT_EQ(made.Sender, &sender);
  EXPECT_EQ(made.Aborting, nullptr);
  EXPECT_TRUE(ProgressReport(made, 7));
  EXPECT_EQ(reported, std::vector<int32_t>{7});
  EXPECT_EQ(senders, std::vector<TObject*>{&sender});
}

TEST_F(ProgressRecorder, AbortOnlyClearsTheFlagWhenAsked) {
  aborting = true;
  TProgressRec kept = ProgressInitAbortOnly(aborting, false);
  EXPECT_TRUE(aborting);
  EXPECT_FALSE(ProgressReport(kept, 1));
  TProgressRec cleared = ProgressInitAbortOnly(aborting, true);
  EXPECT_FALSE(aborting);
  EXPECT_EQ(cleared.Aborting, &aborting);
  EXPECT_EQ(cleared.Sender, nullptr);
  EXPECT_FALSE(bool(cleared.OnProgress));
  EXPECT_TRUE(ProgressReport(cleared, 1));
}

TEST_F(ProgressRecorder, AbortOnlyPtrWithNullFlagCarriesNone) {
  TProgressRec rec;
  rec.Aborting = &aborting;
  ProgressInitAbortOnlyPtr(rec, nullptr, true);
  EXPECT_EQ(rec.Aborting, nullptr);
  EXPECT_TRUE(ProgressReport(rec, 50));

  aborting = true;
  const TProgressRec withFlag = ProgressInitAbortOnlyPtr(&aborting, true);
  EXPECT_FALSE(aborting);
  EXPECT_EQ(withFlag.Aborting, &aborting);
}

TEST_F(ProgressRecorder, NoEventNoFlagAlwaysGoesOn) {
  const TProgressRec rec = ProgressInit(nullptr, nullptr, nullptr);
  int32_t last = -1;
  for (int32_t per : {0, 50, 50, 100, -99}) {
    EXPECT_TRUE(ProgressReport(rec, per));
    EXPECT_TRUE(ProgressReportChanged(rec, per, last));
  }
  EXPECT_EQ(last, -1);
}

TEST_F(ProgressRecorder, ChangedReportsOnlyNewValues) {
  const TProgressRec rec = ProgressInit(&sender, Event(), &aborting);
  int32_t last = -1;
  for (int32_t per : {10, 10, 20}) EXPECT_TRUE(ProgressReportChanged(rec, per, last));
  EXPECT_EQ(reported, (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(last, 20);

  reported.clear();
  for (int32_t per : {10, 10, 20}) EXPECT_TRUE(ProgressReport(rec, per));
  EXPECT_EQ(reported, (std::vector<int32_t>{10, 10, 20}));
}

TEST_F(ProgressRecorder, ReportsPastTheEndReachTheEventAs100Once) {
  // A worker's last step may round above 100 (100 / (n - 0.5) per row).
  const TProgressRec rec = ProgressInit(&sender, Event(), &aborting);
  int32_t last = -1;
  for (int32_t per : {99, 100, 101, 102}) EXPECT_TRUE(ProgressReportChanged(rec, per, last));
  int32_t fired = -1;
  for (int32_t per : {100, 104}) ProgressFireChanged(Event(), &sender, per, fired);
  EXPECT_EQ(reported, (std::vector<int32_t>{99, 100, 100}));
}

TEST_F(ProgressRecorder, FlagSetBeforeFirstReportStillReports) {
  aborting = true;
  const TProgressRec rec = ProgressInit(&sender, Event(), &aborting);
  EXPECT_FALSE(ProgressReport(rec, 0));
  EXPECT_EQ(reported, std::vector<int32_t>{0});
}

TEST_F(ProgressRecorder, FlagSetByTheEventStopsThatReport) {
  const TProgressRec rec = ProgressInit(&sender, [this](TObject*, int32_t per) { aborting = per >= 30; }, &aborting);
  EXPECT_TRUE(ProgressReport(rec, 20));
  EXPECT_FALSE(ProgressReport(rec, 30));
}

TEST_F(ProgressRecorder, RaisingEventIsSwallowedAndKeepsLast) {
  aborting = true;
  raise = true;
  const TProgressRec rec = ProgressInit(&sender, Event(), &aborting);
  int32_t last = 5;
  // The exception wins over the flag: the operation is told to go on.
  EXPECT_TRUE(ProgressReportChanged(rec, 40, last));
  EXPECT_EQ(last, 5);
  EXPECT_TRUE(ProgressReportChanged(rec, 40, last));
  EXPECT_EQ(reported, (std::vector<int32_t>{40, 40}));
  EXPECT_TRUE(ProgressReport(rec, 41));

  raise = false;
  EXPECT_FALSE(ProgressReportChanged(rec, 40, last));
  EXPECT_EQ(last, 40);
}

TEST_F(ProgressRecorder, FireChangedAndResetHaveNoGuard) {
  int32_t last = -1;
  ProgressFireChanged(Event(), &sender, 3, last);
  ProgressFireChanged(Event(), &sender, 3, last);
  EXPECT_EQ(reported, std::vector<int32_t>{3});
  EXPECT_EQ(last, 3);
  ProgressFireChanged(nullptr, &sender, 9, last);
  EXPECT_EQ(last, 3);

  ProgressReset(Event(), &sender, 3);
  EXPECT_EQ(reported, (std::vector<int32_t>{3, 3}));

  raise = true;
  EXPECT_THROW(ProgressFireChanged(Event(), &sender, 4, last), std::runtime_error);
  EXPECT_EQ(last, 3);
  EXPECT_THROW(ProgressReset(Event(), &sender, 4), std::runtime_error);
  EXPECT_NO_THROW(ProgressReset(nullptr, &sender, 4));
}

// The first reason of a failure is kept until it is taken; clearing the
// flag drops it, so a later failure is not reported with a stale reason.
TEST(ProgressFailure, FirstReasonUntilTakenOrCleared) {
  ProgressTakeFailure();
  bool flag = false;
  TProgressRec rec = ProgressInitAbortOnly(flag, true);
  ProgressFail(rec, "Truncated file");
  ProgressFail(rec, "Consequence");
  EXPECT_TRUE(flag);
  EXPECT_EQ(ProgressTakeFailure(), "Truncated file");
  EXPECT_EQ(ProgressTakeFailure(), "");

  ProgressFail(rec, "Damaged strip");
  ProgressClearAbort(rec);
  EXPECT_FALSE(flag);
  ProgressFail(rec, "Short write");
  EXPECT_EQ(ProgressTakeFailure(), "Short write");

  TProgressRec none;
  ProgressFail(none, "No flag");
  ProgressClearAbort(none);
  EXPECT_EQ(ProgressTakeFailure(), "");
}

// A record without a flag gets one for the operation (cleared, so a stop
// left by an earlier operation does not carry over), and none afterwards;
// a record with the caller's flag keeps it.
TEST(ProgressLocalAbort, LendsAFlagOnlyWhileItLives) {
  TProgressRec rec;
  rec.LocalAborting = true;
  {
    const TProgressLocalAbort guard(rec);
    ASSERT_NE(rec.Aborting, nullptr);
    EXPECT_FALSE(ProgressAborted(rec));
    ProgressSetAbort(rec);
    EXPECT_TRUE(ProgressAborted(rec));
    {
      // A nested operation shares the lent flag.
      const TProgressLocalAbort inner(rec);
      EXPECT_TRUE(ProgressAborted(rec));
    }
    EXPECT_TRUE(ProgressAborted(rec));
  }
  EXPECT_EQ(rec.Aborting, nullptr);
  EXPECT_FALSE(ProgressAborted(rec));

  bool caller = false;
  rec.Aborting = &caller;
  {
    const TProgressLocalAbort guard(rec);
    EXPECT_EQ(rec.Aborting, &caller);
    ProgressSetAbort(rec);
  }
  EXPECT_EQ(rec.Aborting, &caller);
  EXPECT_TRUE(caller);
}

}  // namespace
