// The percentages that operations report as they walk the rows of an
// image: each keeps the form it has always reported in. On 50 rows the
// forms tell apart by their first, thirtieth and last reports (the two
// "before" forms only at the thirtieth: 57 against 58).
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/color/channel_split.h"
#include "imaging/processing/color/color_reduction.h"
#include "imaging/processing/color/color_temperature.h"
#include "imaging/processing/color/hue_shift.h"
#include "imaging/processing/color/point_operations.h"
#include "imaging/processing/exchange/format_conversion.h"
#include "imaging/processing/exchange/pixel_encryption.h"
#include "imaging/processing/tests/processing_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

constexpr int32_t kRows = 50;

struct TProgressCase {
  const char* Name;
  // Runs the operation on a 6 x 50 24-bit image with the given receiver.
  std::function<void(TIEBitmap&, const TIEProgressEvent&)> Run;
  size_t Reports;
  int32_t First, Thirtieth, Last;
  friend void PrintTo(const TProgressCase& c, std::ostream* os) { *os << c.Name; }
};

class RowOperationProgress : public ::testing::TestWithParam<TProgressCase> {};

TEST_P(RowOperationProgress, ReportsInItsOwnForm) {
  const TProgressCase& c = GetParam();
  TIEBitmap b;
  proc_test::FillPattern(b, 6, kRows);
  std::vector<int32_t> got;
  c.Run(b, [&](TObject*, int32_t per) { got.push_back(per); });
  ASSERT_EQ(got.size(), c.Reports);
  EXPECT_EQ(got.front(), c.First);
  if (got.size() > 29) {
    EXPECT_EQ(got[29], c.Thirtieth);
  }
  EXPECT_EQ(got.back(), c.Last);
}

TProgressRec Record(const TIEProgressEvent& Event) { return ProgressInit(nullptr, Event, nullptr); }

INSTANTIATE_TEST_SUITE_P(
    Operations, RowOperationProgress,
    ::testing::Values(
        // Rows done of rows less a half, held at 100.
        TProgressCase{"Gray",
                      [](TIEBitmap& b, const TIEProgressEvent& e) {
                        IEConvertToGray(&b, 0, 0, b.Width(), b.Height(), Record(e));
                      },
                      50, 2, 60, 100},
        TProgressCase{
            "GrayOfABand",
            [](TIEBitmap& b, const TIEProgressEvent& e) { IEConvertToGray(&b, 0, 10, b.Width(), 30, Record(e)); }, 20,
            5, 0, 100},
        TProgressCase{"HueShift",
                      [](TIEBitmap& b, const TIEProgressEvent& e) {
                        IEHSLvar(&b, 10, 0, 0, 0, 0, b.Width(), b.Height(), Record(e));
                      },
                      50, 2, 60, 100},
        // Rows done of rows and a half: never quite 100.
        TProgressCase{"Quantize",
                      [](TIEBitmap& b, const TIEProgressEvent& e) { IEQuantizeBitmap(&b, 16, nullptr, Record(e)); }, 50,
                      1, 59, 99},
        TProgressCase{"Expand1Bit",
                      [](TIEBitmap& b, const TIEProgressEvent& e) {
                        TIEBitmap bits(b.Width(), b.Height(), ie1g, 0.0);
                        IEExpand1BitTo24Bit(&bits, &b, Record(e));
                      },
                      50, 1, 59, 99},
        // Rows before this one, two ways round.
        TProgressCase{
            "Encrypt",
            [](TIEBitmap& b, const TIEProgressEvent& e) { EncryptBitmap(&b, PasskeyFromText("key"), e, nullptr); }, 50,
            0, 57, 98},
        TProgressCase{"SplitChannels",
                      [](TIEBitmap& b, const TIEProgressEvent& e) {
                        TIEBitmap r, g, bl;
                        IEGetRGBChannelsBitmaps(&b, &r, &g, &bl, Record(e));
                      },
                      50, 0, 58, 98},
        // Rows before this one of rows less one: 100 on the last row.
        TProgressCase{"Temperature",
                      [](TIEBitmap& b, const TIEProgressEvent& e) {
                        AdjustTemperatureBitmap(&b, 0, 0, b.Width(), b.Height(), 3000, e, nullptr);
                      },
                      50, 0, 59, 100}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
