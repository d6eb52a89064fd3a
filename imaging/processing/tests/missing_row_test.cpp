// Operations that once skipped a row the image could not hand out (and so
// gave a count, an average or a copy of the other rows as if it were the
// whole image) stop with the row walk's error instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/analysis/histogram.h"
#include "imaging/processing/color/histogram_match.h"
#include "imaging/processing/exchange/dib_export.h"
#include "imaging/processing/exchange/format_conversion.h"

namespace {

// A 24-bit image of 4 x 4 that, once filled, cannot hand out row 2.
class TRowTwoMissing : public TIEBitmap {
 public:
  TRowTwoMissing() {
    Allocate(4, 4, ie24RGB, -1, 255);
    for (int32_t y = 0; y < 4; ++y) {
      auto* row = static_cast<uint8_t*>(GetScanline(y));
      for (int32_t i = 0; i < 12; ++i) row[i] = uint8_t(16 * y + i);
    }
    Missing = true;
  }
  void* GetScanline(int32_t Row) override { return Missing && Row == 2 ? nullptr : TIEBitmap::GetScanline(Row); }
  bool Missing = false;
};

struct TMissingRowCase {
  const char* Name;
  std::function<void(TIEBitmap*)> Run;
  const char* Message;
};

constexpr const char* kRead = "Cannot read a row of the image";
constexpr const char* kWrite = "Cannot write a row of the image";

class MissingRow : public testing::TestWithParam<TMissingRowCase> {};

TEST_P(MissingRow, StopsWithTheMessageOfItsUse) {
  TRowTwoMissing b;
  try {
    GetParam().Run(&b);
    ADD_FAILURE() << GetParam().Name << " went on past a row it could not have";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), GetParam().Message);
  }
}

const int32_t kFlatHistogram[256] = {1};

INSTANTIATE_TEST_SUITE_P(
    Operations, MissingRow,
    testing::Values(TMissingRowCase{"Histogram",
                                    [](TIEBitmap* b) {
                                      TIEHistogram h;
                                      IECalcHistogram(h, b, 0, 0, 4, 4, nullptr, THistogramKind{hkRed, hkGray});
                                    },
                                    kRead},
                    TMissingRowCase{"CountColors", [](TIEBitmap* b) { IECountColors(b, 0, 0, 4, 4); }, kRead},
                    TMissingRowCase{"ExactAverageColor",
                                    [](TIEBitmap* b) { IECalcExactAverageColor(b, nullptr, 0, 0, 4, 4); }, kRead},
                    TMissingRowCase{"ChannelAverages",
                                    [](TIEBitmap* b) {
                                      int32_t r, g, bl;
                                      IEAverageChannels(b, r, g, bl);
                                    },
                                    kRead},
                    TMissingRowCase{"DibExport", [](TIEBitmap* b) { _CopyBitmaptoDIBEx(b, 0, 0, 4, 4, 72, 72); },
                                    kRead},
                    TMissingRowCase{"QuarterTurn",
                                    [](TIEBitmap* b) {
                                      TIEBitmap turned;
                                      IEQuarterTurnRight24(b, &turned);
                                    },
                                    kRead},
                    TMissingRowCase{"InvertRowBits", [](TIEBitmap* b) { IEInvertRowBits(b); }, kWrite},
                    TMissingRowCase{"MatchChannelHistogram",
                                    [](TIEBitmap* b) { MatchChannelHistogram(b, 0, kFlatHistogram, 1); }, kWrite}),
    [](const testing::TestParamInfo<TMissingRowCase>& info) { return std::string(info.param.Name); });

}  // namespace
