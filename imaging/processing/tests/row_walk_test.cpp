// The shared row walk: the rows it visits, the percentages it reports in
// each form and through each kind of receiver, the stop flag and rows an
// image cannot hand out.
#include "imaging/processing/engine/row_walk.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowStop;
using proc_rows::TRowUse;

struct TPercentCase {
  const char* Name;
  TRowPercent Form;
  int32_t Count;
  std::vector<int32_t> Expected;  // after rows 0 .. Count - 1
};

class RowPercents : public ::testing::TestWithParam<TPercentCase> {};

TEST_P(RowPercents, ComputeEachFormAsWritten) {
  const TPercentCase& c = GetParam();
  std::vector<int32_t> got;
  for (int32_t i = 0; i < c.Count; ++i) got.push_back(proc_rows::RowPercent(c.Form, i, c.Count));
  EXPECT_EQ(got, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RowPercents,
    ::testing::Values(TPercentCase{"DoneStopsAt100OnTheLastRow", TRowPercent::kDone, 3, {40, 80, 100}},
                      TPercentCase{"DoneOfOneRow", TRowPercent::kDone, 1, {100}},
                      TPercentCase{"DonePaddedStaysUnder100", TRowPercent::kDonePadded, 3, {28, 57, 85}},
                      TPercentCase{"BeforeStartsAtZero", TRowPercent::kBefore, 4, {0, 25, 50, 75}},
                      TPercentCase{"BeforeScaledStartsAtZero", TRowPercent::kBeforeScaled, 4, {0, 25, 50, 75}},
                      TPercentCase{"BeforeOfLastEndsAt100", TRowPercent::kBeforeOfLast, 5, {0, 25, 50, 75, 100}},
                      TPercentCase{"BeforeOfLastOfOneRow", TRowPercent::kBeforeOfLast, 1, {100}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The two "before" forms round apart for some sizes; an operation that
// switched between them would report other percentages.
TEST(RowPercents, BeforeFormsDifferInTheLastBit) {
  EXPECT_EQ(proc_rows::RowPercent(TRowPercent::kBefore, 29, 100), 28);
  EXPECT_EQ(proc_rows::RowPercent(TRowPercent::kBeforeScaled, 29, 100), 29);
  EXPECT_EQ(proc_rows::RowPercent(TRowPercent::kBefore, 29, 50), 57);
  EXPECT_EQ(proc_rows::RowPercent(TRowPercent::kBeforeScaled, 29, 50), 58);
}

// An 8-bit grey image of 4 x Height whose row y is all y.
void MakeRows(TIEBitmap& b, int32_t Height) {
  b.Allocate(4, Height, ie8g, -1, 255);
  for (int32_t y = 0; y < Height; ++y) std::fill_n(static_cast<uint8_t*>(b.GetScanline(y)), 4, uint8_t(y));
}

struct TBandCase {
  const char* Name;
  int32_t First, Last;
  std::vector<int32_t> Visited;
};

class RowWalkBands : public ::testing::TestWithParam<TBandCase> {};

TEST_P(RowWalkBands, VisitTheBandTopToBottomWithItsOwnRows) {
  const TBandCase& c = GetParam();
  TIEBitmap b;
  MakeRows(b, 8);
  std::vector<int32_t> visited;
  std::vector<int32_t> reports;
  TProgressRec rec = ProgressInit(
      nullptr, [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr);
  EXPECT_TRUE(ForEachRow(&b, c.First, c.Last, TRowUse::kWrite, TRowProgress::EveryRow(rec, TRowPercent::kBefore),
                         [&](uint8_t* Row, int32_t y) {
                           EXPECT_EQ(Row[0], uint8_t(y)) << "the pointer handed over is row " << y;
                           visited.push_back(y);
                           Row[1] = 200;
                         }));
  EXPECT_EQ(visited, c.Visited);
  EXPECT_EQ(reports.size(), c.Visited.size()) << "one report per row, none for an empty band";
  for (int32_t y = 0; y < 8; ++y) {
    const bool inBand = y >= c.First && y < c.Last;
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(y))[1], inBand ? 200 : y) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Bands, RowWalkBands,
                         ::testing::Values(TBandCase{"Whole", 0, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
                                           TBandCase{"Middle", 2, 5, {2, 3, 4}}, TBandCase{"LastRow", 7, 8, {7}},
                                           TBandCase{"Empty", 3, 3, {}}, TBandCase{"Reversed", 5, 2, {}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Reports of a walk of Count rows through each receiver; the event
// reports 50 for every row, so repeats show.
TEST(RowWalkProgress, ChangedReportsDropRepeatsEveryRowKeepsThem) {
  std::vector<int32_t> got;
  TIEProgressEvent event = [&](TObject*, int32_t per) { got.push_back(per); };
  TProgressRec rec = ProgressInit(nullptr, event, nullptr);
  const auto half = [](int32_t Index, int32_t) { return Index < 2 ? 50 : 70; };
  const auto walk = [&](TRowProgress Progress) {
    got.clear();
    ForEachRow(0, 4, std::move(Progress), [](int32_t) {});
    return got;
  };
  EXPECT_EQ(walk(TRowProgress::Changed(rec, half)), (std::vector<int32_t>{50, 70}));
  EXPECT_EQ(walk(TRowProgress::EveryRow(rec, half)), (std::vector<int32_t>{50, 50, 70, 70}));
  EXPECT_EQ(walk(TRowProgress::Changed(event, nullptr, half)), (std::vector<int32_t>{50, 70}));
  EXPECT_EQ(walk(TRowProgress()), std::vector<int32_t>{});
  // The receivers are handed no more than 100, whatever the form gives.
  EXPECT_EQ(walk(TRowProgress::Changed(rec, TRowPercent::kDone)), (std::vector<int32_t>{28, 57, 85, 100}));
}

// Passes on one percentage line: the second starts where the first ended
// (50), and that value is not reported again.
TEST(RowWalkProgress, OneProgressAcrossPassesReportsNoRepeat) {
  std::vector<int32_t> got;
  TIEProgressEvent event = [&](TObject*, int32_t per) { got.push_back(per); };
  int32_t pass = 0;
  TRowProgress progress =
      TRowProgress::Changed(event, nullptr, [&](int32_t Index, int32_t) { return pass * 50 + Index * 25; });
  for (pass = 0; pass < 2; ++pass) ForEachRow(0, 3, progress, [](int32_t) {});
  EXPECT_EQ(got, (std::vector<int32_t>{0, 25, 50, 75, 100}));
}

TEST(RowWalkProgress, SenderReachesTheEvent) {
  TObject sender;
  TObject* seen = nullptr;
  TIEProgressEvent event = [&](TObject* Sender, int32_t) { seen = Sender; };
  ForEachRow(0, 1, TRowProgress::Changed(event, &sender, TRowPercent::kBefore), [](int32_t) {});
  EXPECT_EQ(seen, &sender);
}

// A failing receiver of a record does not stop the rows; one handed the
// event straight does, as the operations that report that way always did.
TEST(RowWalkProgress, ReceiverExceptionsSwallowedOnlyThroughTheRecord) {
  TIEProgressEvent throwing = [](TObject*, int32_t) { throw std::runtime_error("receiver failed"); };
  TProgressRec rec = ProgressInit(nullptr, throwing, nullptr);
  int32_t rows = 0;
  EXPECT_TRUE(ForEachRow(0, 3, TRowProgress::Changed(rec, TRowPercent::kBefore), [&](int32_t) { ++rows; }));
  EXPECT_EQ(rows, 3);
  rows = 0;
  EXPECT_THROW(
      ForEachRow(0, 3, TRowProgress::Changed(throwing, nullptr, TRowPercent::kBefore), [&](int32_t) { ++rows; }),
      std::runtime_error);
  EXPECT_EQ(rows, 1);
}

struct TStopCase {
  const char* Name;
  bool ThroughRecord;
  TRowStop Stop;
  int32_t Rows;  // rows run before the walk ended
  bool Result;
};

class RowWalkStop : public ::testing::TestWithParam<TStopCase> {};

// The stop flag is raised while row 1 is worked on.
TEST_P(RowWalkStop, FlagSetDuringTheSecondRow) {
  const TStopCase& c = GetParam();
  bool aborting = false;
  TIEProgressEvent event = [](TObject*, int32_t) {};
  TProgressRec rec = ProgressInit(nullptr, event, &aborting);
  TRowProgress progress = c.ThroughRecord ? TRowProgress::Changed(rec, TRowPercent::kBefore)
                                          : TRowProgress::Changed(event, nullptr, TRowPercent::kBefore);
  int32_t rows = 0;
  const bool result = ForEachRow(
      0, 5, std::move(progress),
      [&](int32_t y) {
        ++rows;
        if (y == 1) aborting = true;
      },
      c.Stop);
  EXPECT_EQ(rows, c.Rows);
  EXPECT_EQ(result, c.Result);
}

INSTANTIATE_TEST_SUITE_P(Flags, RowWalkStop,
                         ::testing::Values(TStopCase{"RecordStopsWhenAsked", true, TRowStop::kAtAbort, 2, false},
                                           TStopCase{"RecordGoesOnButTells", true, TRowStop::kNever, 5, false},
                                           TStopCase{"EventSinkReadsNoFlag", false, TRowStop::kAtAbort, 5, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RowWalkStop, ClearFlagWalksEveryRow) {
  bool aborting = false;
  TProgressRec rec = ProgressInitAbortOnly(aborting, true);
  int32_t rows = 0;
  EXPECT_TRUE(ForEachRow(
      0, 4, TRowProgress::Changed(rec, TRowPercent::kDone), [&](int32_t) { ++rows; }, TRowStop::kAtAbort));
  EXPECT_EQ(rows, 4);
}

// An image that, once filled, cannot hand out row 2.
class TRowTwoMissing : public TIEBitmap {
 public:
  void* GetScanline(int32_t Row) override { return Missing && Row == 2 ? nullptr : TIEBitmap::GetScanline(Row); }
  bool Missing = false;
};

TEST(RowWalkRows, MissingRowStopsWithTheMessageOfItsUse) {
  for (const auto& [use, message] : {std::pair{TRowUse::kRead, "Cannot read a row of the image"},
                                     std::pair{TRowUse::kWrite, "Cannot write a row of the image"}}) {
    TRowTwoMissing b;
    MakeRows(b, 4);
    b.Missing = true;
    std::vector<int32_t> visited;
    try {
      ForEachRow(&b, 0, 4, use, TRowProgress(), [&](uint8_t*, int32_t y) { visited.push_back(y); });
      ADD_FAILURE() << "a missing row must stop the walk";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), message);
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 1}));
  }
}

}  // namespace
