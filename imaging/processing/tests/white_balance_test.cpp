// White balance and gain-offset stretch: the coefficient tables, how each
// operation finds its coefficients, the flat-channel and out-of-range
// guards, selections, refusals and progress.
#include "imaging/processing/color/white_balance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// One row of the given pixels (blue, green, red).
void Pixels(TIEBitmap& b, std::initializer_list<TRGB> px) {
  b.Allocate(int32_t(px.size()), 1, ie24RGB, 0.0);
  int32_t x = 0;
  for (const TRGB& p : px) b.SetPixels_ie24RGB(x++, 0, p);
}

uint8_t Scaled(int v, double k) { return uint8_t(std::clamp(std::trunc(v * k), 0.0, 255.0)); }

TEST(WhiteBalance, CoefficientTables) {
  struct {
    double R, G, B;
  } cases[] = {{1, 1, 1}, {2, 1, 0.5}, {0.5, 2, 1.3}, {0, 3, 1.01}};
  for (const auto& c : cases) {
    TIEBitmap b(256, 1, ie24RGB, 0.0);
    for (int32_t x = 0; x < 256; ++x) b.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x), uint8_t(x), uint8_t(x)});
    TVazuzAdProc::CreateFromBitmap(&b)->WhiteBalance_Coef(c.R, c.G, c.B);
    for (int32_t x = 0; x < 256; ++x)
      ASSERT_EQ(b.GetPixels_ie24RGB(x, 0), (TRGB{Scaled(x, c.B), Scaled(x, c.G), Scaled(x, c.R)})) << c.R << " " << x;
  }
  // The edge values named for the operation.
  TIEBitmap b;
  Pixels(b, {{128, 127, 255}});
  TVazuzAdProc::CreateFromBitmap(&b)->WhiteBalance_Coef(0.5, 2, 2);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{255, 254, 127}));
}

TEST(WhiteBalance, GrayWorldWhiteAtAndAutoWhite) {
  // Means blue 50, green 100, red 200: coefficients 4, 2, 1.
  TIEBitmap g;
  Pixels(g, {{40, 90, 190}, {60, 110, 210}});
  TVazuzAdProc::CreateFromBitmap(&g)->WhiteBalance_GrayWorld();
  EXPECT_EQ(g.GetPixels_ie24RGB(0, 0), (TRGB{160, 180, 190}));
  EXPECT_EQ(g.GetPixels_ie24RGB(1, 0), (TRGB{240, 220, 210}));
  // Equal means: unchanged; a channel that is 0 everywhere keeps 1.
  TIEBitmap e;
  Pixels(e, {{10, 20, 30}, {30, 20, 10}});
  TVazuzAdProc::CreateFromBitmap(&e)->WhiteBalance_GrayWorld();
  EXPECT_EQ(e.GetPixels_ie24RGB(0, 0), (TRGB{10, 20, 30}));
  TIEBitmap z;
  Pixels(z, {{0, 50, 100}, {0, 50, 100}});
  TVazuzAdProc::CreateFromBitmap(&z)->WhiteBalance_GrayWorld();
  EXPECT_EQ(z.GetPixels_ie24RGB(0, 0), (TRGB{0, 100, 100}));

  // White at pixel 0: maxima (200, 160, 250) over its values; its 0 divides by 1.
  TIEBitmap w;
  Pixels(w, {{100, 0, 125}, {200, 160, 250}, {50, 1, 10}});
  TVazuzAdProc::CreateFromBitmap(&w)->WhiteBalance_WhiteAt(0, 0);
  EXPECT_EQ(w.GetPixels_ie24RGB(0, 0), (TRGB{200, 0, 250}));
  EXPECT_EQ(w.GetPixels_ie24RGB(2, 0), (TRGB{100, 160, 20}));
  // Outside the image: nothing changes.
  TIEBitmap o;
  Pixels(o, {{100, 0, 125}});
  auto po = TVazuzAdProc::CreateFromBitmap(&o);
  for (auto [x, y] : {std::pair{1, 0}, {-1, 0}, {0, 1}}) po->WhiteBalance_WhiteAt(x, y);
  EXPECT_EQ(o.GetPixels_ie24RGB(0, 0), (TRGB{100, 0, 125}));

  // Near white: (240, 235, 230) as red, green, blue has saturation 0.25,
  // lightness 0.92 and hue 0.083; the saturated red and the dark pixel do not count.
  TIEBitmap a;
  Pixels(a, {{230, 235, 240}, {0, 0, 255}, {10, 10, 10}});
  TVazuzAdProc::CreateFromBitmap(&a)->WhiteBalance_AutoWhite();
  EXPECT_EQ(a.GetPixels_ie24RGB(0, 0), (TRGB{Scaled(230, 255.0 / 230), Scaled(235, 255.0 / 235), 255}));
  EXPECT_EQ(a.GetPixels_ie24RGB(2, 0),
            (TRGB{Scaled(10, 255.0 / 230), Scaled(10, 255.0 / 235), Scaled(10, 255.0 / 240)}));
  // Nothing near white: unchanged. The excluded hues, bounds included.
  TIEBitmap n;
  Pixels(n, {{0, 0, 255}, {10, 10, 10}});
  TVazuzAdProc::CreateFromBitmap(&n)->WhiteBalance_AutoWhite();
  EXPECT_EQ(n.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 255}));
  for (double h : {0.01, 0.04, 0.35, 0.42, 0.5, 0.57, 0.59}) EXPECT_TRUE(IsExcludedWhiteHue(h)) << h;
  for (double h : {0.0, 0.009, 0.041, 0.34, 0.51, 0.56, 0.6, 0.9}) EXPECT_FALSE(IsExcludedWhiteHue(h)) << h;
}

TEST(AdjustGainOffset, StretchesEachChannel) {
  // Blue 50..150, green already 0..255, red flat (kept as it is).
  TIEBitmap b;
  Pixels(b, {{50, 0, 77}, {100, 128, 77}, {150, 255, 77}});
  TVazuzAdProc::CreateFromBitmap(&b)->AdjustGainOffset();
  const double k = 255.0 / 100;
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 77}));
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{uint8_t(std::trunc(k * 50)), 128, 77}));
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 0), (TRGB{uint8_t(std::trunc(k * 100)), 255, 77}));
  TIEBitmap w(2, 1, ie48RGB, 0.0);
  w.SetPixels_ie48RGB(0, 0, TRGB48{1000, 0, 5});
  w.SetPixels_ie48RGB(1, 0, TRGB48{3000, 65535, 5});
  TVazuzAdProc::CreateFromBitmap(&w)->AdjustGainOffset();
  EXPECT_EQ(w.GetPixels_ie48RGB(0, 0), (TRGB48{0, 0, 5}));
  EXPECT_EQ(w.GetPixels_ie48RGB(1, 0), (TRGB48{uint16_t(std::trunc(65535.0 / 2000 * 2000)), 65535, 5}));
}

// ImageMagick's per-channel -auto-level is the same linear stretch from each
// channel's own minimum and maximum, but it rounds where ours truncates:
// every sample may differ by at most one level, never more.
TEST(AdjustGainOffset, MatchesImageMagickAutoLevelWithinRounding) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TIEBitmap img;
  proc_test::FillPattern(img, 48, 32, 11);
  TIEBitmap tmp(&img);
  // Narrow the channels so that the stretch has something to do.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const TRGB p = tmp.GetPixels_ie24RGB(x, y);
      img.SetPixels_ie24RGB(x, y, TRGB{uint8_t(40 + p.b / 3), uint8_t(p.g / 2), uint8_t(100 + p.r / 4)});
    }
  outside_tools::TPnm ref;
  // One channel at a time, each with its own minimum and maximum.
  const QStringList args{QStringLiteral("-channel"), QStringLiteral("R"), QStringLiteral("-auto-level"),
                         QStringLiteral("-channel"), QStringLiteral("G"), QStringLiteral("-auto-level"),
                         QStringLiteral("-channel"), QStringLiteral("B"), QStringLiteral("-auto-level"),
                         QStringLiteral("+channel")};
  ASSERT_TRUE(proc_test::Magick(proc_test::ToPnm(img), args, ref));
  TVazuzAdProc::CreateFromBitmap(&img)->AdjustGainOffset();
  const outside_tools::TPnm ours = proc_test::ToPnm(img);
  ASSERT_EQ(ours.Data.size(), ref.Data.size());
  int32_t differ = 0;
  for (size_t i = 0; i < ours.Data.size(); ++i) {
    const int d = int(ours.Data[i]) - int(ref.Data[i]);
    ASSERT_TRUE(d == 0 || d == -1) << "sample " << i << ": " << int(ours.Data[i]) << " vs " << int(ref.Data[i]);
    differ += d != 0;
  }
  EXPECT_LT(differ, int32_t(ours.Data.size()));
}

TEST(WhiteBalance, SelectionRefusalAndProgress) {
  TFakeView view;
  view.Image.Allocate(4, 2, ie24RGB, double(TColor(0x404040)));  // the undo store keeps no single row
  view.Select(1, 0, 2, 0);
  view.Mask.SetPixel(2, 0, 0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.WhiteBalance_Coef(2, 2, 2);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0).r, 0x40);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 0).r, 0x80);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(2, 0).r, 0x40);
  // A white position outside the selection's rectangle (2 x 1) is refused
  // before the undo entry.
  int32_t saved = 0;
  proc.OnSaveUndo = [&](TObject*, TIEUndoSource) { ++saved; };
  proc.WhiteBalance_WhiteAt(2, 0);
  proc.WhiteBalance_WhiteAt(0, 1);
  EXPECT_EQ(saved, 0);
  proc.WhiteBalance_WhiteAt(1, 0);
  EXPECT_EQ(saved, 1);
  // A format the operation does not take, without conversion: no undo entry.
  TFakeView grey;
  grey.Image.Allocate(2, 1, ie8g, 0.0);
  TVazuzAdProc pg;
  pg.SetAttachedVazuzAd(&grey);
  pg.SetAutoConvertFormat(false);
  pg.AdjustGainOffset();
  pg.WhiteBalance_GrayWorld();
  EXPECT_EQ(pg.UndoCount(), 0);
  // One row reports only 0, with the object as sender.
  TIEBitmap one;
  Pixels(one, {{1, 2, 3}});
  auto p1 = TVazuzAdProc::CreateFromBitmap(&one);
  std::vector<int32_t> seen;
  TObject* sender = nullptr;
  auto record = [&](TObject* s, int32_t v) {
    sender = s;
    seen.push_back(v);
  };
  // The worker reports through the event it is given.
  WhiteBalanceCoefBitmap(&one, TIEChannelCoefs{}, record, p1.get());
  EXPECT_EQ(seen, std::vector<int32_t>{0});
  EXPECT_EQ(sender, p1.get());
  TIEBitmap tall(1, 4, ie24RGB, 0.0);
  seen.clear();
  AdjustGainOffsetBitmap(&tall, record, nullptr);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 25, 50, 75}));
}

}  // namespace
