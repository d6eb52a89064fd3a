// Floyd-Steinberg black and white: the threshold and the spread of one
// pixel's error, the serpentine order, densities that follow the grey
// level, unusual grey weights, the command with undo and progress.
#include "imaging/processing/color/floyd_steinberg.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

std::vector<uint8_t> GreyRow(std::initializer_list<uint8_t> g) {
  std::vector<uint8_t> out;
  for (uint8_t v : g) out.insert(out.end(), {v, v, v});
  return out;
}

TEST(FloydSteinberg, OnePixelsThresholdAndSpread) {
  struct {
    uint8_t Grey;
    bool White;
    double Err;
  } cases[] = {{128, true, -127}, {127, false, 127}, {255, true, 0}, {0, false, 0}};
  for (const auto& c : cases) {
    // Left to right: the error goes 7/16 ahead, 1/16 ahead below, 5/16
    // below and 3/16 behind below.
    const std::vector<uint8_t> row = GreyRow({200, c.Grey, 200});
    double cur[3] = {0, 0, 0}, next[3] = {9, 9, 9};
    uint8_t bits = 0x7F;
    int32_t dir = 1;
    // The middle pixel alone, through a one-pixel window: the neighbours
    // must not be touched.
    FloydSteinbergRow(row.data() + 3, &bits, cur + 1, next + 1, 1, dir);
    EXPECT_EQ(dir, -1);
    EXPECT_EQ(bits, c.White ? 0xFF : 0x7F) << int(c.Grey);
    EXPECT_DOUBLE_EQ(next[1], c.Err * 5 / 16) << int(c.Grey);
    EXPECT_EQ(next[0], 9);  // outside the row: untouched
    EXPECT_EQ(next[2], 9);
    EXPECT_EQ(cur[2], 0);
  }
  // Three pixels: 127 black then 127 + 127*7/16 white.
  const std::vector<uint8_t> row = GreyRow({127, 127, 127});
  double cur[3] = {0, 0, 0}, next[3] = {1, 1, 1};
  uint8_t bits = 0;
  int32_t dir = 1;
  FloydSteinbergRow(row.data(), &bits, cur, next, 3, dir);
  EXPECT_EQ(bits, 0x40);                     // black, white, black
  EXPECT_DOUBLE_EQ(cur[1], 127.0 * 7 / 16);  // the first pixel's push; entries are not reset
  EXPECT_DOUBLE_EQ(next[0], 127.0 * 5 / 16 + (127 + 127.0 * 7 / 16 - 255) * 3 / 16);
}

TEST(FloydSteinberg, SecondRowRunsRightToLeft) {
  // With direction -1 the rightmost pixel comes first: its error goes
  // 7/16 to its left neighbour, which then turns white.
  const std::vector<uint8_t> row = GreyRow({100, 127});
  double cur[2] = {0, 0}, next[2] = {0, 0};
  uint8_t bits = 0;
  int32_t dir = -1;
  FloydSteinbergRow(row.data(), &bits, cur, next, 2, dir);
  EXPECT_EQ(dir, 1);
  // 127 black (err 127); 100 + 55.56 = 155.56 white.
  EXPECT_EQ(bits, 0x80);
  EXPECT_DOUBLE_EQ(cur[0], 127.0 * 7 / 16);
  EXPECT_DOUBLE_EQ(next[1], 127.0 * 5 / 16 + (100 + 127.0 * 7 / 16 - 255) * 3 / 16);
  EXPECT_DOUBLE_EQ(next[0], 127.0 / 16 + (100 + 127.0 * 7 / 16 - 255) * 5 / 16);
}

int32_t WhiteCount(TIEBitmap& b) {
  int32_t n = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) n += b.GetPixels_ie1g(x, y) ? 1 : 0;
  return n;
}

TEST(FloydSteinberg, DensityFollowsTheGreyLevel) {
  // Error diffusion keeps the mean: over 64 x 64 the share of white pixels
  // is the grey level / 255 within about one row's worth of error.
  for (int grey : {0, 32, 64, 128, 200, 255}) {
    TIEBitmap b(64, 64, ie24RGB, double(TColor(uint32_t(grey) * 0x010101u)));
    FloydSteinbergBWBitmap(&b, nullptr, nullptr);
    ASSERT_EQ(b.PixelFormat(), ie1g);
    ASSERT_EQ(b.Width(), 64);
    const double share = WhiteCount(b) / 4096.0;
    EXPECT_NEAR(share, grey / 255.0, 64.0 / 4096) << grey;
    if (grey == 0 || grey == 255) {
      EXPECT_EQ(share, grey / 255.0);
    }
  }
}

TEST(FloydSteinberg, GreyWeightsAreUsedAsTheyStand) {
  // Weights summing to 300 triple the grey level: (100, 100, 100) is 300,
  // above white, so every pixel is white; the default weights give a
  // pattern of about 39 % white.
  TIEGlobalSettings* s = IEGetGlobalSettings();
  int32_t r, g, b;
  s->GetColorToGrayCoefficients(r, g, b);
  s->SetColorToGrayCoefficients(150, 150, 0);
  TIEBitmap bmp(8, 8, ie24RGB, double(TColor(0x646464)));
  FloydSteinbergBWBitmap(&bmp, nullptr, nullptr);
  s->SetColorToGrayCoefficients(r, g, b);
  EXPECT_EQ(WhiteCount(bmp), 64);
  TIEBitmap def(8, 8, ie24RGB, double(TColor(0x646464)));
  FloydSteinbergBWBitmap(&def, nullptr, nullptr);
  EXPECT_NEAR(WhiteCount(def), 25, 3);
}

TEST(FloydSteinberg, CommandUndoAndProgress) {
  TIEBitmap b(5, 4, ie24RGB, double(TColor(0x808080)));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  std::vector<int32_t> seen;
  p->OnProgress = [&](TObject* s, int32_t v) {
    EXPECT_EQ(s, p.get());
    seen.push_back(v);
  };
  p->ConvertToBW_FloydSteinberg();
  EXPECT_EQ(b.PixelFormat(), ie1g);
  EXPECT_EQ(p->UndoCount(), 1);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(seen.begin(), seen.begin() + 4), (std::vector<int32_t>{0, 25, 50, 75}));
  p->Undo();
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.GetPixels_ie24RGB(4, 3), (TRGB{128, 128, 128}));
  // A format it may not convert: refused, no undo entry.
  TIEBitmap g(4, 4, ie8g, 0.0);
  auto q = TVazuzAdProc::CreateFromBitmap(&g);
  q->SetAutoUndo(true);
  q->SetAutoConvertFormat(false);
  q->ConvertToBW_FloydSteinberg();
  EXPECT_EQ(g.PixelFormat(), ie8g);
  EXPECT_EQ(q->UndoCount(), 0);
}

}  // namespace
