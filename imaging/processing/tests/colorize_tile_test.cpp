// Colorize (grey level to HSV value, hue and saturation limits, palettes,
// selections), tiling and alpha-edge feathering through the processor.
#include "imaging/processing/color/colorize_tile.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

TRGB ColorizeOne(TRGB In, int32_t Hue, int32_t Sat, double Lum) {
  TIEBitmap b(1, 1, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(0, 0, In);
  ColorizeBitmap(&b, Hue, Sat, Lum, nullptr, nullptr);
  return b.GetPixels_ie24RGB(0, 0);
}

TEST(Colorize, ValueHueAndSaturationLimits) {
  const TRGB white{255, 255, 255}, black{0, 0, 0};
  // White: grey (255 * 100) shr 8 = 99, the brightest value.
  EXPECT_EQ(ColorizeOne(white, 120, 80, 1), HSV99ToRGB(120, 80, 99));
  EXPECT_EQ(ColorizeOne(white, 0, 99, 1).r, 255);
  for (int32_t hue : {0, 90, 359}) EXPECT_EQ(ColorizeOne(black, hue, 99, 1), black) << hue;
  // Saturation 0: a grey; 100 and more: 99; negative: 0.
  const TRGB grey = ColorizeOne(TRGB{10, 200, 60}, 200, 0, 1);
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
  EXPECT_EQ(ColorizeOne(white, 40, 150, 1), ColorizeOne(white, 40, 99, 1));
  EXPECT_EQ(ColorizeOne(white, 40, -5, 1), ColorizeOne(white, 40, 0, 1));
  // The hue wraps once either way.
  EXPECT_EQ(ColorizeOne(white, 390, 90, 1), ColorizeOne(white, 30, 90, 1));
  EXPECT_EQ(ColorizeOne(white, -30, 90, 1), ColorizeOne(white, 330, 90, 1));
  // The value from grey * luminosity, truncated and clamped to 0..99; a
  // factor that is no number gives black rather than an undefined cast.
  const TRGB mid{128, 128, 128};  // grey (128 * 100) shr 8 = 50
  struct {
    double Lum;
    int32_t Value;
  } cases[] = {{1, 50},
               {0.5, 25},
               {1.99, 99},
               {2.5, 99},
               {0, 0},
               {-1, 0},
               {1e300, 99},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(ColorizeOne(mid, 10, 50, c.Lum), HSV99ToRGB(10, 50, c.Value)) << c.Lum;
}

TEST(Colorize, PaletteProgressAndSelection) {
  // ie8p: all 256 entries, the indices stay.
  TIEBitmap p(2, 1, ie8p, 0.0);
  for (int32_t i = 0; i < 256; ++i) p.SetPalette(i, TRGB{uint8_t(i), uint8_t(i), uint8_t(i)});
  p.SetPixels_ie8(1, 0, 200);
  auto proc = TVazuzAdProc::CreateFromBitmap(&p);
  proc->Colorize(0, 99, 1);
  EXPECT_EQ(p.PixelFormat(), ie8p);
  EXPECT_EQ(p.GetPixels_ie8(1, 0), 200);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(p.Palette(i), HSV99ToRGB(0, 99, (i * 100) >> 8)) << i;
  // ie24RGB progress once a row from 0.
  TIEBitmap b(3, 4, ie24RGB, double(TColor(0xFFFFFF)));
  std::vector<int32_t> seen;
  ColorizeBitmap(
      &b, 0, 0, 1, [&](TObject*, int32_t v) { seen.push_back(v); }, nullptr);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 25, 50, 75}));
  // A selection changes only its pixels; undo is taken.
  TFakeView view;
  view.Image.Allocate(4, 2, ie24RGB, double(TColor(0xFFFFFF)));
  TVazuzAdProc vp;
  vp.SetAttachedVazuzAd(&view);
  view.Select(1, 0, 2, 0);
  vp.Colorize(0, 99, 1);
  EXPECT_EQ(vp.UndoCount(), 1);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 0), HSV99ToRGB(0, 99, 99));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(3, 0), (TRGB{255, 255, 255}));
}

TEST(MakeTile, CopiesGridAndRefusals) {
  TIEBitmap b(10, 10, ie24RGB, 0.0);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), 7});
  b.EnsureAlphaChannel();
  b.SetAlpha(3, 4, 50);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  p->SetUndoLimit(10);
  p->MakeTile(1, 1);
  EXPECT_EQ(p->UndoCount(), 1);
  EXPECT_EQ(b.Width(), 10);
  EXPECT_EQ(b.GetPixels_ie24RGB(9, 8), (TRGB{9, 8, 7}));
  p->MakeTile(3, 2);
  ASSERT_EQ(b.Width(), 30);
  ASSERT_EQ(b.Height(), 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      ASSERT_EQ(b.GetPixels_ie24RGB(x, y), (TRGB{uint8_t(x % 10), uint8_t(y % 10), 7})) << x << "," << y;
      ASSERT_EQ(b.GetAlpha(x, y), (x % 10 == 3 && y % 10 == 4) ? 50 : 255) << x << "," << y;
    }
  // No columns or rows, or a size beyond an int: refused, no entry.
  for (auto [c, r] : {std::pair{0, 1}, std::pair{2, -1}, std::pair{100000000, 1}}) {
    p->MakeTile(c, r);
    EXPECT_EQ(p->UndoCount(), 2) << c << "x" << r;
    EXPECT_EQ(b.Width(), 30);
  }
}

TEST(FeatherAlphaEdges, WithAndWithoutAlpha) {
  TIEBitmap b(12, 12, ie24RGB, double(TColor(0x336699)));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  p->SetUndoLimit(10);
  p->FeatherAlphaEdges(3);
  EXPECT_EQ(p->UndoCount(), 1);
  EXPECT_FALSE(b.HasAlphaChannel(false));
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0x33, 0x66, 0x99}));  // TColor 0x336699 is r 0x99
  // An opaque square in a transparent field: its rim softens, the
  // transparent field stays transparent.
  b.EnsureAlphaChannel();
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) b.SetAlpha(x, y, (x >= 2 && x < 10 && y >= 2 && y < 10) ? 255 : 0);
  b.AlphaChannelOpt()->SetFull(false);
  p->FeatherAlphaEdges(3);
  EXPECT_EQ(p->UndoCount(), 2);
  EXPECT_LT(b.GetAlpha(2, 6), 255);
  EXPECT_EQ(b.GetAlpha(0, 0), 0);
  EXPECT_EQ(b.GetAlpha(6, 6), 255);
}

}  // namespace
