// Transparency by colour range and chroma keying: the colour-range worker on
// each format, the chroma formulas, the key test, key guessing, the spill
// reduction, selections and the undo entries of refused calls.
#include "imaging/processing/color/chroma_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "imaging/container/ie_mask.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/geometry.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using namespace proc_test;

constexpr TRGB kGreen{0, 200, 0};  // blue, green, red

uint8_t AlphaAt(TIEBitmap& b, int32_t x, int32_t y) { return b.AlphaChannel()->GetPixels_ie8(x, y); }

// A green screen with a reddish-brown square in the middle.
void GreenScreen(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool subject = x >= w / 3 && x < 2 * w / 3 && y >= h / 3 && y < 2 * h / 3;
      b.SetPixels_ie24RGB(x, y, subject ? TRGB{40, uint8_t(60 + (x * 7 + y * 3) % 90), 160} : kGreen);
    }
}

TEST(ChromaKey, CbCrAndDistanceFollowTheFormulas) {
  struct {
    TRGB c;
    double Cb, Cr;
  } cases[] = {{TRGB{0, 0, 0}, 0.5, 0.5},
               {TRGB{255, 255, 255}, 0.5, 0.5},
               {TRGB{255, 0, 0}, 1.0, 0.5 - 255 * 0.000318862745098},
               {TRGB{0, 0, 255}, 0.5 - 255 * 0.000661725490196, 1.0},
               {TRGB{0, 255, 0}, 0.5 - 255 * 0.00129905882353, 0.5 - 255 * 0.00164192156863}};
  for (const auto& c : cases) {
    double cb, cr;
    IERGBToCbCr(c.c, cb, cr);
    EXPECT_NEAR(cb, c.Cb, 1e-9);
    EXPECT_NEAR(cr, c.Cr, 1e-9);
  }
  // Pure red against grey: dCb about -0.169, dCr 0.5.
  const double d = IEChromaDistance(TRGB{0, 0, 255}, TRGB{128, 128, 128});
  const double dcb = -255 * 0.000661725490196, dcr = 0.5;
  EXPECT_NEAR(d, std::sqrt((dcb * dcb + dcr * dcr) / 2), 1e-9);
  EXPECT_DOUBLE_EQ(IEChromaDistance(kGreen, kGreen), 0);
}

TEST(ChromaKey, ColourRangeOnEveryFormat) {
  // One colour as both bounds with alpha 0: that colour only.
  TIEBitmap b(3, 2, ie24RGB, 0.0);  // undo keeps no snapshot of a single row
  b.SetPixels_ie24RGB(0, 0, TRGB{1, 2, 3});
  b.SetPixels_ie24RGB(1, 0, TRGB{1, 2, 4});
  b.SetPixels_ie24RGB(2, 0, TRGB{1, 2, 3});
  auto proc = TVazuzAdProc::CreateFromBitmap(&b);
  proc->SetAutoUndo(true);
  proc->SetTransparentColors(TRGB{1, 2, 3}, TRGB{1, 2, 3}, 0);
  EXPECT_EQ(AlphaAt(b, 0, 0), 0);
  EXPECT_EQ(AlphaAt(b, 1, 0), 255);
  EXPECT_EQ(AlphaAt(b, 2, 0), 0);
  EXPECT_FALSE(b.AlphaChannel()->Full());
  EXPECT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(proc->UndoCaptions(0), QStringLiteral("Transparent Color"));

  // The tolerance overload around (r 250, g 5, b 128) by 10: red 240..255,
  // green 0..15, blue 118..138; the low byte of Alpha is written.
  struct {
    uint8_t r, g, b;
    bool hit;
  } px[] = {{240, 0, 118, true},   {255, 15, 138, true}, {239, 5, 128, false},
            {250, 16, 128, false}, {250, 5, 117, false}, {250, 5, 139, false}};
  TIEBitmap t(6, 1, ie24RGB, 0.0);
  for (int32_t i = 0; i < 6; ++i) t.SetPixels_ie24RGB(i, 0, TRGB{px[i].b, px[i].g, px[i].r});
  auto pt = TVazuzAdProc::CreateFromBitmap(&t);
  pt->SetTransparentColors(TRGB{128, 5, 250}, 10, 0x107);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(AlphaAt(t, i, 0), px[i].hit ? 7 : 255) << i;

  // ie1g: MinColor.r 0 picks black, whatever else; above 0 picks white.
  for (uint8_t minRed : {uint8_t(0), uint8_t(1)}) {
    TIEBitmap m(10, 1, ie1g, 0.0);
    for (int32_t x = 0; x < 10; x += 3) m.SetPixels_ie1g(x, 0, true);  // white at 0, 3, 6, 9
    auto pm = TVazuzAdProc::CreateFromBitmap(&m);
    pm->SetTransparentColors(TRGB{200, 200, minRed}, TRGB{0, 0, 0}, 9);
    for (int32_t x = 0; x < 10; ++x) {
      const bool white = x % 3 == 0;
      EXPECT_EQ(AlphaAt(m, x, 0), white == (minRed > 0) ? 9 : 255) << int(minRed) << " " << x;
    }
  }

  // The container's own method runs the same worker over the whole bitmap.
  TIEBitmap c1(9, 2, ie1g, 0.0);
  c1.SetPixels_ie1g(4, 1, true);
  c1.SetTransparentColors(TRGB{0, 0, 1}, TRGB{0, 0, 0}, 5);
  EXPECT_EQ(AlphaAt(c1, 4, 1), 5);
  EXPECT_EQ(AlphaAt(c1, 3, 1), 255);

  // ie32RGB: the fourth byte takes the alpha channel.
  TIEBitmap r(2, 2, ie32RGB, 0.0);
  r.SetPixels_ie32RGB(0, 0, TRGBA{10, 20, 30, 255});
  r.SetPixels_ie32RGB(1, 1, TRGBA{10, 20, 31, 255});
  auto pr = TVazuzAdProc::CreateFromBitmap(&r);
  pr->SetTransparentColors(TRGB{10, 20, 30}, TRGB{10, 20, 30}, 66);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(r.GetPixels_ie32RGB(x, y).a, AlphaAt(r, x, y));
  EXPECT_EQ(AlphaAt(r, 0, 0), 66);
  EXPECT_EQ(AlphaAt(r, 1, 1), 255);
}

TEST(ChromaKey, ExactColourMatchesImageMagick) {
  // ImageMagick's -transparent without -fuzz clears the alpha of exactly one
  // colour, as a range whose two bounds are that colour does here.
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TIEBitmap b;
  FillPattern(b, 48, 32, 9);
  // Posterise so that colours repeat, then pick one that occurs.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      TRGB p = b.GetPixels_ie24RGB(x, y);
      p = TRGB{uint8_t(p.b & 0xC0), uint8_t(p.g & 0xC0), uint8_t(p.r & 0xC0)};
      b.SetPixels_ie24RGB(x, y, p);
    }
  const TRGB key = b.GetPixels_ie24RGB(10, 10);
  TPnm alpha;
  const QString colour = QStringLiteral("rgb(%1,%2,%3)").arg(key.r).arg(key.g).arg(key.b);
  // pgm:- keeps a bilevel alpha as grey bytes (pnm:- would write a bitmap).
  const auto r = outside_tools::RunInstalledTool(
      QStringLiteral("convert"),
      {QStringLiteral("pnm:-"), QStringLiteral("-alpha"), QStringLiteral("set"), QStringLiteral("-transparent"), colour,
       QStringLiteral("-alpha"), QStringLiteral("extract"), QStringLiteral("-depth"), QStringLiteral("8"),
       QStringLiteral("pgm:-")},
      outside_tools::EncodePnm(ToPnm(b)));
  ASSERT_TRUE(r.Ok());
  ASSERT_TRUE(outside_tools::ParsePnm(r.Out, alpha));
  ASSERT_EQ(alpha.Channels, 1);
  auto proc = TVazuzAdProc::CreateFromBitmap(&b);
  proc->SetTransparentColors(key, key, 0);
  int32_t cleared = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      ASSERT_EQ(AlphaAt(b, x, y), alpha.Row(y)[x]) << x << "," << y;
      cleared += AlphaAt(b, x, y) == 0;
    }
  EXPECT_GT(cleared, 1);
  EXPECT_LT(cleared, 48 * 32);
}

TEST(ChromaKey, ColourRangeWorkerRectProgressAndResult) {
  TIEBitmap b(4, 10, ie24RGB, 0.0);
  std::vector<int32_t> seen;
  const bool full = SetAlphaOfColorRange(
      &b, 1, 2, 9, 12, TRGB{0, 0, 0}, TRGB{0, 0, 0}, 0, [&](TObject*, int32_t p) { seen.push_back(p); }, nullptr);
  EXPECT_FALSE(full);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(AlphaAt(b, x, y), (x >= 1 && y >= 2) ? 0 : 255) << x << "," << y;
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 100);  // never past it
  // Alpha 255 everywhere: the channel is full again.
  EXPECT_TRUE(SetAlphaOfColorRange(&b, 0, 0, 4, 10, TRGB{0, 0, 0}, TRGB{0, 0, 0}, 255, {}, nullptr));
  // Formats it does not handle are left alone.
  TIEBitmap g(2, 2, ie8g, 0.0);
  EXPECT_FALSE(SetAlphaOfColorRange(&g, 0, 0, 2, 2, TRGB{0, 0, 0}, TRGB{255, 255, 255}, 0, {}, nullptr));
  EXPECT_FALSE(g.HasAlphaChannel(false));
}

TEST(ChromaKey, SelectionAndRefusedCalls) {
  TFakeView view;
  view.Image.Allocate(6, 3, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLimit(5);
  view.Select(1, 1, 2, 1);
  proc.SetTransparentColors(TRGB{0, 0, 0}, TRGB{0, 0, 0}, 0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(AlphaAt(view.Image, x, y), (y == 1 && (x == 1 || x == 2)) ? 0 : 255) << x << "," << y;
  EXPECT_EQ(proc.UndoCount(), 1);
  // Chroma keying inside the selection only.
  view.Image.Allocate(6, 3, ie24RGB, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) view.Image.SetPixels_ie24RGB(x, y, kGreen);
  view.Select(0, 0, 2, 2);
  proc.RemoveChromaKey(kGreen, 30, 10, 0, 0, false);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(AlphaAt(view.Image, x, y), x <= 2 ? 0 : 255) << x << "," << y;
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Remove Chroma-Key"));

  // A rectangle selection without a view: the rest stays opaque and green.
  TIEBitmap b(5, 1, ie24RGB, 0.0);
  for (int32_t x = 0; x < 5; ++x) b.SetPixels_ie24RGB(x, 0, kGreen);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetSelected(true);
  p->SetSelectedRect(TRect(1, 0, 3, 1));
  p->RemoveChromaKey(kGreen, 30, 10, 3, 0, false);
  const uint8_t expect[5] = {255, 0, 0, 255, 255};
  for (int32_t x = 0; x < 5; ++x) {
    EXPECT_EQ(AlphaAt(b, x, 0), expect[x]) << x;
    EXPECT_EQ(b.GetPixels_ie24RGB(x, 0), expect[x] ? kGreen : (TRGB{255, 255, 255})) << x;
  }

  // Refused: a format that is not allowed and not converted, or a key pixel
  // outside the image; the undo store stays as it was.
  TIEBitmap g(3, 3, ie8g, 0.0);
  auto pg = TVazuzAdProc::CreateFromBitmap(&g);
  pg->SetAutoUndo(true);
  pg->SetAutoConvertFormat(false);
  pg->SetTransparentColors(TRGB{0, 0, 0}, TRGB{0, 0, 0}, 0);
  pg->RemoveChromaKey(kGreen, 30, 10, 0, 0, false);
  EXPECT_EQ(pg->UndoCount(), 0);
  EXPECT_EQ(g.PixelFormat(), ie8g);
  EXPECT_FALSE(g.HasAlphaChannel(false));
  TIEBitmap c(3, 3, ie24RGB, 0.0);
  auto pc = TVazuzAdProc::CreateFromBitmap(&c);
  pc->SetAutoUndo(true);
  for (auto [x, y] : {std::pair{3, 0}, std::pair{0, 3}, std::pair{-2, 0}, std::pair{-1, 5}})
    pc->RemoveChromaKey(x, y, 30, 10, 0, 0, false);
  EXPECT_EQ(pc->UndoCount(), 0);
  EXPECT_FALSE(c.HasAlphaChannel(false));
  pc->RemoveChromaKey(2, 2, 30, 10, 0, 0, false);  // black key on black: all keyed
  EXPECT_EQ(pc->UndoCount(), 1);
  EXPECT_EQ(AlphaAt(c, 1, 1), 0);
  TVazuzAdProc empty(false);
  // An empty image of its own: nothing to do, no snapshot.
  empty.SetAutoUndo(true);
  empty.SetTransparentColors(TRGB{}, TRGB{}, 0);
  EXPECT_EQ(empty.UndoCount(), 0);
}

TEST(ChromaKey, KeyTestSaturationRule) {
  // Distance 0 to the key in every case; only the saturation decides.
  struct {
    TRGB Key, Pixel;
    int32_t Saturation;
    bool Keyed;
  } cases[] = {
      // White key (saturation 0): pixels pass only at or below the limit.
      {TRGB{255, 255, 255}, TRGB{250, 250, 250}, 0, true},
      {TRGB{255, 255, 255}, TRGB{230, 240, 250}, 10, true},  // saturation 7
      {TRGB{255, 255, 255}, TRGB{230, 240, 250}, 5, false},
      // Saturated key: pixels pass only at or above the limit.
      {kGreen, kGreen, 99, true},
      {kGreen, kGreen, 100, false},
  };
  for (const auto& c : cases) {
    int32_t h, s, v;
    RGBToHSV99(c.Pixel, h, s, v);
    TIEBitmap b(1, 1, ie24RGB, 0.0);
    b.SetPixels_ie24RGB(0, 0, c.Pixel);
    RemoveChromaKeyBitmap(&b, nullptr, {c.Key, 0.3, c.Saturation, 0, 0, false, 0, false}, {}, nullptr);
    const bool low = [&] {
      int32_t kh, ks, kv;
      RGBToHSV99(c.Key, kh, ks, kv);
      return ks <= 20;
    }();
    EXPECT_EQ(AlphaAt(b, 0, 0) == 0, low ? s <= c.Saturation : s >= c.Saturation) << "s " << s;
    EXPECT_EQ(AlphaAt(b, 0, 0) == 0, c.Keyed) << "saturation limit " << c.Saturation << " s " << s;
  }
  // A tolerance that is no number keys nothing.
  TIEBitmap n(1, 1, ie24RGB, 0.0);
  n.SetPixels_ie24RGB(0, 0, kGreen);
  RemoveChromaKeyBitmap(&n, nullptr, {kGreen, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, false, 0, false}, {},
                        nullptr);
  EXPECT_EQ(AlphaAt(n, 0, 0), 255);
}

TEST(ChromaKey, KeyedPixelsSpillReductionNoiseAndFeather) {
  TIEBitmap b;
  GreenScreen(b, 30, 30);
  // A greenish pixel outside the key's reach, hue near the key's.
  b.SetPixels_ie24RGB(2, 2, TRGB{150, 200, 150});
  TIEBitmap keep;
  keep.Assign(&b);
  RemoveChromaKeyBitmap(&b, nullptr, {kGreen, 0.1, 20, 0, 0, false, 0, false}, {}, nullptr);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const TRGB o = keep.GetPixels_ie24RGB(x, y);
      if (o == kGreen) {
        ASSERT_EQ(AlphaAt(b, x, y), 0);
        ASSERT_EQ(b.GetPixels_ie24RGB(x, y), (TRGB{255, 255, 255}));
      } else {
        // HueReduction 0: colour and alpha exactly as they were.
        ASSERT_EQ(AlphaAt(b, x, y), 255);
        ASSERT_EQ(b.GetPixels_ie24RGB(x, y), o);
      }
    }

  // Spill reduction: a pixel whose hue lies within 180 degrees of the key's
  // is rewritten through HSV 0..99 with less saturation and made opaque.
  for (int32_t reduction : {1, 2, 3, 4, 5}) {
    TIEBitmap s(2, 1, ie24RGB, 0.0);
    const TRGB spill{150, 200, 150};  // hue 120, saturation 25
    const TRGB far{200, 100, 0};      // hue 210: 90 away from 120
    s.SetPixels_ie24RGB(0, 0, spill);
    s.SetPixels_ie24RGB(1, 0, far);
    s.AlphaChannel()->SetPixels_ie8(0, 0, 9);
    RemoveChromaKeyBitmap(&s, nullptr, {kGreen, 0.01, 99, 0, reduction, false, 0, false}, {}, nullptr);
    const double e[] = {8, 4, 2, 2, 2}, f[] = {1, 1, 1, 2, 3};
    for (int32_t x = 0; x < 2; ++x) {
      const TRGB o = x == 0 ? spill : far;
      int32_t h, sat, v, kh, ks, kv;
      RGBToHSV99(o, h, sat, v);
      RGBToHSV99(kGreen, kh, ks, kv);
      const double t = 1 - std::abs(h - kh) / 180.0;
      const int32_t s2 = sat - int32_t(std::trunc(sat * std::pow(t, e[reduction - 1]) * f[reduction - 1]));
      EXPECT_EQ(s.GetPixels_ie24RGB(x, 0), HSV99ToRGB(h, s2, v)) << reduction << " " << x;
      EXPECT_EQ(AlphaAt(s, x, 0), 255);
    }
  }

  // Noise removal takes a lone opaque speck out of the transparent ground;
  // feathering leaves partial alpha at the subject's edge.
  TIEBitmap n;
  GreenScreen(n, 30, 30);
  n.SetPixels_ie24RGB(3, 3, TRGB{0, 0, 255});
  RemoveChromaKeyBitmap(&n, nullptr, {kGreen, 0.1, 20, 3, 0, true, 0, false}, {}, nullptr);
  EXPECT_EQ(AlphaAt(n, 3, 3), 0);
  EXPECT_EQ(AlphaAt(n, 15, 15), 255);
  bool partial = false;
  for (int32_t x = 0; x < 30; ++x) partial |= AlphaAt(n, x, 15) > 0 && AlphaAt(n, x, 15) < 255;
  EXPECT_TRUE(partial);

  // Mask mode marks key pixels (or the others) and changes nothing else.
  for (bool invert : {false, true}) {
    TIEBitmap m;
    GreenScreen(m, 9, 9);
    TIEMask mask;
    mask.AllocateBits(9, 9, 1, 0, true);
    RemoveChromaKeyBitmap(&m, &mask, {kGreen, 0.1, 20, 3, 2, false, 1, invert}, {}, nullptr);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 9; ++x) {
        const bool key = m.GetPixels_ie24RGB(x, y) == kGreen;
        EXPECT_EQ(mask.GetPixel(x, y) != 0, key != invert) << x << "," << y;
        EXPECT_EQ(AlphaAt(m, x, y), 255);
      }
  }
}

TEST(ChromaKey, GuessFromRegionsOrSelection) {
  TIEBitmap b;
  GreenScreen(b, 60, 60);
  double tol = 0;
  TRGB key{};
  IEGuessChromaKey(&b, key, true, tol);
  EXPECT_EQ(key, kGreen);
  EXPECT_DOUBLE_EQ(tol, 0);  // the winning region is uniform
  IEGuessChromaKey(&b, key, false, tol);
  EXPECT_EQ(tol, 210);
  // Too small for regions: black, and the tolerance is still a number.
  TIEBitmap tiny(2, 2, ie24RGB, 0.0);
  IEGuessChromaKey(&tiny, key, true, tol);
  EXPECT_FALSE(std::isnan(tol));

  TFakeView view;
  GreenScreen(view.Image, 60, 60);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  int32_t finished = 0;
  proc.OnFinishWork = [&](TObject*) { ++finished; };
  EXPECT_EQ(proc.GuessChromaKeyColor(tol), kGreen);
  EXPECT_EQ(finished, 0);
  // With a selection: the selection's average, and a tolerance covering it.
  view.Select(20, 20, 39, 39);
  const TRGB avg = proc.GuessChromaKeyColor(tol);
  EXPECT_EQ(finished, 1);
  EXPECT_GT(avg.r, 100);
  EXPECT_LT(avg.g, 200);
  double largest = 0;
  for (int32_t y = 20; y < 40; ++y)
    for (int32_t x = 20; x < 40; ++x)
      largest = std::max(largest, IEChromaDistance(view.Image.GetPixels_ie24RGB(x, y), avg));
  EXPECT_NEAR(tol, 3 * largest, 1e-12);
  EXPECT_EQ(proc.UndoCount(), 0);

  // Guessing inside RemoveChromaKey: the green ground goes, the subject stays.
  TIEBitmap g;
  GreenScreen(g, 60, 60);
  auto pg = TVazuzAdProc::CreateFromBitmap(&g);
  pg->RemoveChromaKey(-1, -1, 0.2, 20, 0, 0, false);
  EXPECT_EQ(AlphaAt(g, 0, 0), 0);
  EXPECT_EQ(AlphaAt(g, 30, 30), 255);

  EXPECT_EQ(IEMaxChromaDistance(nullptr, nullptr, kGreen, 0, 0, 1, 1), 0);
}

TEST(ChromaKey, BrushRectangleAndEllipse) {
  TIEBitmap b(7, 7, ie24RGB, 0.0);  // all black: every pixel is a key pixel
  RemoveChromaKeyRect(&b, TRect{1, 1, 5, 5}, true, TRGB{0, 0, 0}, 0.3, 20, 0, 7);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      const bool in = x >= 1 && x <= 5 && y >= 1 && y <= 5 && PointInEllipse(x, y, TRect{1, 1, 5, 5});
      EXPECT_EQ(AlphaAt(b, x, y), in ? 7 : 255) << x << "," << y;
    }
  EXPECT_EQ(AlphaAt(b, 1, 1), 255);  // the corner lies outside the ellipse
  EXPECT_EQ(AlphaAt(b, 3, 3), 7);
  EXPECT_FALSE(b.AlphaChannel()->Full());
  // A rectangle reaching outside the image is cut to it; feathering softens.
  TIEBitmap f(8, 1, ie24RGB, 0.0);
  RemoveChromaKeyRect(&f, TRect{-3, -3, 1, 3}, false, TRGB{0, 0, 0}, 0.3, 20, 4, 0);
  const uint8_t expect[8] = {0, 0, 64, 128, 192, 255, 255, 255};
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(AlphaAt(f, x, 0), expect[x]) << x;
  // Extreme bounds and widths neither wrap nor fault.
  TIEBitmap e(4, 4, ie24RGB, 0.0);
  RemoveChromaKeyRect(&e, TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, false, TRGB{0, 0, 0}, 0.3, 20, INT32_MAX,
                      0);
  EXPECT_EQ(AlphaAt(e, 3, 3), 0);
}

}  // namespace
