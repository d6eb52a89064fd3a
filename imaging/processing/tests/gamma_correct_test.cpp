// Gamma correction: the tables against ImageMagick's -gamma (the same
// curve, out = in ^ (1 / gamma)) and against the formula, channels, the
// fourth byte, selections, progress and the refused gammas.
#include "imaging/processing/color/gamma_correct.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace proc_test;

// 256 x 1, every channel holding its column.
void Ramp(TIEBitmap& b) {
  b.Allocate(256, 1, ie24RGB, 0.0);
  for (int32_t x = 0; x < 256; ++x) b.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x), uint8_t(x), uint8_t(x)});
}

TEST(GammaCorrect, TablesFollowTheCurve) {
  struct {
    double Gamma;
    int In, Out8;
  } cases[] = {{1, 77, 77}, {2, 128, 181}, {2, 0, 0}, {2, 255, 255}, {0.5, 128, 64}, {2.2, 10, 59}, {0.45, 200, 149}};
  for (const auto& c : cases) {
    uint8_t t[256];
    IEBuildGammaLUT8(c.Gamma, t);
    EXPECT_EQ(t[c.In], c.Out8) << c.Gamma << " at " << c.In;
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(t[i], uint8_t(std::nearbyint(std::pow(i / 255.0, 1 / c.Gamma) * 255))) << c.Gamma << " " << i;
  }
  const std::vector<uint16_t> t16 = IEBuildGammaLUT16(2);
  EXPECT_EQ(t16[32768], 46341);
  EXPECT_EQ(t16[0], 0);
  EXPECT_EQ(t16[65535], 65535);
  // No usable curve: the identity, never NaN cast to a byte.
  for (double g : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    uint8_t t[256];
    IEBuildGammaLUT8(g, t);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i) << g;
    const std::vector<uint16_t> w = IEBuildGammaLUT16(g);
    for (int i = 0; i < 65536; i += 257) ASSERT_EQ(w[size_t(i)], i) << g;
  }
}

TEST(GammaCorrect, MatchesImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  for (double g : {0.4, 1.8, 2.2, 3.0}) {
    TIEBitmap img;
    FillPattern(img, 64, 48, 7);
    TPnm ref;
    ASSERT_TRUE(Magick(ToPnm(img), {QStringLiteral("-gamma"), QString::number(g)}, ref));
    auto proc = TVazuzAdProc::CreateFromBitmap(&img);
    proc->GammaCorrect(g, TIEChannels{iecRed, iecGreen, iecBlue});
    const TPnm ours = ToPnm(img);
    ASSERT_EQ(ours.Data.size(), ref.Data.size());
    // ImageMagick applies the same curve, out = in ^ (1 / gamma), but
    // truncates where our table rounds to the nearest level: ours equals
    // its value or lies one level above it, never below and never further.
    // A wrong exponent (gamma instead of 1 / gamma) or a missed channel
    // moves values by tens of levels.
    int32_t above = 0;
    for (size_t i = 0; i < ours.Data.size(); ++i) {
      const int d = int(ours.Data[i]) - int(ref.Data[i]);
      ASSERT_TRUE(d == 0 || d == 1) << g << " sample " << i << ": " << d;
      above += d;
    }
    EXPECT_GT(above, 0) << g;  // the rounding does show somewhere
  }
}

TEST(GammaCorrect, ChannelsFormatsAndFourthByte) {
  struct {
    TIEChannels Ch;
    bool R, G, B;
  } cases[] = {{TIEChannels{iecRed}, true, false, false},
               {TIEChannels{iecGreen, iecBlue}, false, true, true},
               {TIEChannels{}, false, false, false},
               {TIEChannels{iecRed, iecGreen, iecBlue}, true, true, true}};
  for (const auto& c : cases) {
    TIEBitmap b(2, 2, ie32RGB, 0.0);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 2; ++x) b.SetPixels_ie32RGB(x, y, TRGBA{128, 128, 128, 9});
    int32_t reports = 0;
    b.SetOnProgress([&](TObject*, int32_t) { ++reports; });
    auto proc = TVazuzAdProc::CreateFromBitmap(&b);
    proc->GammaCorrect(2, c.Ch);
    const TRGBA p = b.GetPixels_ie32RGB(1, 1);
    EXPECT_EQ(p.r, c.R ? 181 : 128);
    EXPECT_EQ(p.g, c.G ? 181 : 128);
    EXPECT_EQ(p.b, c.B ? 181 : 128);
    EXPECT_EQ(p.a, 9);
    EXPECT_GT(reports, 0);  // an empty set still walks the rows
  }
  TIEBitmap w(3, 1, ie48RGB, 0.0);
  w.SetPixels_ie48RGB(1, 0, TRGB48{32768, 100, 65535});
  auto proc = TVazuzAdProc::CreateFromBitmap(&w);
  proc->GammaCorrect(2, TIEChannels{iecRed, iecBlue});
  EXPECT_EQ(w.GetPixels_ie48RGB(1, 0), (TRGB48{46341, 100, 65535}));
  // The alpha channel is never touched.
  TIEBitmap a(2, 1, ie24RGB, double(TColor(0x808080)), 40);
  auto pa = TVazuzAdProc::CreateFromBitmap(&a);
  pa->GammaCorrect(2);
  EXPECT_EQ(a.GetPixels_ie24RGB(0, 0).g, 181);
  EXPECT_EQ(a.AlphaChannel()->GetPixels_ie8(0, 0), 40);
}

TEST(GammaCorrect, ProgressGoesToTheBitmapWithTheObjectAsSender) {
  TIEBitmap b;
  FillPattern(b, 600, 300, 2);  // several strips
  std::vector<int32_t> seen;
  TObject* sender = nullptr;
  b.SetOnProgress([&](TObject* s, int32_t p) {
    sender = s;
    seen.push_back(p);
  });
  auto proc = TVazuzAdProc::CreateFromBitmap(&b);
  int32_t procReports = 0;
  proc->OnProgress = [&](TObject*, int32_t) { ++procReports; };
  TIEBitmap ref;
  FillPattern(ref, 600, 300, 2);
  proc->GammaCorrect(1.7);
  EXPECT_EQ(sender, proc.get());
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_LE(seen.back(), 99);
  EXPECT_EQ(procReports, 1);  // only the end of work
  // The strips give the same pixels as the curve on every one.
  uint8_t t[256];
  IEBuildGammaLUT8(1.7, t);
  for (int32_t y = 0; y < 300; y += 37)
    for (int32_t x = 0; x < 600; x += 41) {
      const TRGB o = ref.GetPixels_ie24RGB(x, y), n = b.GetPixels_ie24RGB(x, y);
      ASSERT_EQ(n, (TRGB{t[o.b], t[o.g], t[o.r]})) << x << "," << y;
    }
}

TEST(GammaCorrect, RefusedGammaAndSelection) {
  TFakeView view;
  view.Image.Allocate(6, 2, ie24RGB, double(TColor(0x808080)));
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  for (double g : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    proc.GammaCorrect(g);
    EXPECT_EQ(proc.UndoCount(), 0) << g;
    EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0).r, 128);
  }
  view.Select(1, 0, 2, 0);
  proc.GammaCorrect(2);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0).r, 128);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 0).r, 181);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(2, 0).r, 181);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(3, 0).r, 128);
  // A rectangle selection without a view changes only the rectangle.
  TIEBitmap b(4, 1, ie24RGB, double(TColor(0x808080)));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetSelected(true);
  p->SetSelectedRect(TRect(1, 0, 2, 1));
  p->GammaCorrect(2);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0).r, 128);
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0).r, 181);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 0).r, 128);
  // Gamma 1 changes nothing.
  TIEBitmap r;
  Ramp(r);
  auto pr = TVazuzAdProc::CreateFromBitmap(&r);
  pr->GammaCorrect(1);
  for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(r.GetPixels_ie24RGB(x, 0).g, x);
}

}  // namespace
