// Channel images: RGB channels and their recombination checked against
// ImageMagick's -separate and -combine, HSV and CMYK separations against
// ImageMagick's colour spaces, the channel numbering of every overload,
// the means, and the refusals of the rebuild.
#include "imaging/processing/color/channel_split.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "imaging/container/cmyk_conversion.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using proc_test::FillPattern;
using proc_test::TPnm;

// A grey channel image as a one-channel PNM (its blue byte), after
// checking that its three bytes agree.
TPnm GreyOf(TIEBitmap& b) {
  return proc_test::ChannelPnm(b, [](const TRGB& c, int32_t x, int32_t y) {
    EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;
    return c.b;
  });
}

// Channel N (0-based) of ImageMagick's separation of the image in Space
// (sRGB: R, G, B; HSV: hue, saturation, value; CMYK: C, M, Y, K).
bool MagickChannel(TIEBitmap& image, const QString& Space, int32_t N, bool Negate, TPnm& Out) {
  static const char* const kRGB[] = {"R", "G", "B"};
  static const char* const kCMYK[] = {"C", "M", "Y", "K"};
  const char* name = Space == QStringLiteral("CMYK") ? kCMYK[N] : kRGB[N];
  QStringList args{QStringLiteral("-colorspace"), Space,
                   QStringLiteral("-channel"),    QString::fromLatin1(name),
                   QStringLiteral("-separate"),   QStringLiteral("+channel")};
  if (Negate) args << QStringLiteral("-negate");
  return proc_test::Magick(proc_test::ToPnm(image), args, Out);
}

int WorstDifference(const TPnm& a, const TPnm& b) {
  if (a.Data.size() != b.Data.size()) return 9999;
  int worst = 0;
  for (size_t i = 0; i < a.Data.size(); ++i) worst = std::max(worst, std::abs(a.Data[i] - b.Data[i]));
  return worst;
}

TEST(ChannelSplit, RGBChannelsMatchImageMagickSeparate) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick convert not installed";
  TIEBitmap image;
  FillPattern(image, 23, 17);
  auto proc = TVazuzAdProc::CreateFromBitmap(&image);
  const TIEChannel channels[3] = {iecRed, iecGreen, iecBlue};
  TIEBitmap r, g, b;
  proc->GetRGBChannel(&r, &g, &b);
  TIEBitmap* three[3] = {&r, &g, &b};
  for (int32_t n = 0; n < 3; ++n) {
    TPnm want;
    ASSERT_TRUE(MagickChannel(image, QStringLiteral("sRGB"), n, false, want));
    auto one = proc->GetRGBChannel(channels[n]);
    ASSERT_TRUE(one);
    EXPECT_EQ(WorstDifference(GreyOf(*one), want), 0) << n;
    EXPECT_EQ(WorstDifference(GreyOf(*three[n]), want), 0) << n;
    // The Integer form counts byte positions: 2 red, 1 green, 0 blue.
    auto byPos = proc->GetRGBChannel(int32_t(2 - n));
    EXPECT_EQ(WorstDifference(GreyOf(*byPos), want), 0) << n;
  }
  EXPECT_EQ(proc->UndoCount(), 0);
}

TEST(ChannelSplit, RecombinationMatchesImageMagickCombine) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick convert not installed";
  TIEBitmap image;
  FillPattern(image, 19, 11, 4);
  TIEBitmap r, g, b;
  auto proc = TVazuzAdProc::CreateFromBitmap(&image);
  proc->GetRGBChannel(&r, &g, &b);
  QTemporaryDir dir;
  QStringList args;
  for (auto [bm, name] : {std::pair{&r, "r.pgm"}, std::pair{&g, "g.pgm"}, std::pair{&b, "b.pgm"}}) {
    const QString f = dir.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(outside_tools::WriteFileBytes(f, outside_tools::EncodePnm(GreyOf(*bm))));
    args << f;
  }
  args << QStringLiteral("-combine") << QStringLiteral("-depth") << QStringLiteral("8") << QStringLiteral("ppm:-");
  const auto run = outside_tools::RunInstalledTool(QStringLiteral("convert"), args);
  ASSERT_TRUE(run.Ok()) << run.Err.constData();
  TPnm want;
  ASSERT_TRUE(outside_tools::ParsePnm(run.Out, want));
  TIEBitmap rebuilt(3, 3, ie8g, 0.0);
  auto other = TVazuzAdProc::CreateFromBitmap(&rebuilt);
  other->SetFromRGBChannels(&r, &g, &b);
  EXPECT_EQ(rebuilt.PixelFormat(), ie24RGB);
  const TPnm ours = proc_test::ToPnm(rebuilt);
  EXPECT_EQ(WorstDifference(ours, want), 0);
  EXPECT_EQ(proc_test::AllBytes(rebuilt), proc_test::AllBytes(image));
}

TEST(ChannelSplit, ChannelMeansAndNumbering) {
  struct {
    TRGB Colour;
    TIEChannel Channel;
    uint8_t Grey;
    double Pct;
  } cases[] = {
      {{0, 0, 255}, iecRed, 255, 100}, {{0, 0, 0}, iecRed, 0, 0},        {{51, 0, 0}, iecBlue, 51, 20},
      {{0, 255, 0}, iecBlue, 0, 0},    {{0, 102, 0}, iecGreen, 102, 40},
  };
  for (const auto& c : cases) {
    TIEBitmap image(4, 3, ie24RGB, 0.0);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) image.SetPixels_ie24RGB(x, y, c.Colour);
    auto proc = TVazuzAdProc::CreateFromBitmap(&image);
    double pct = -1;
    auto ch = proc->GetRGBChannel(c.Channel, pct);
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->GetPixels_ie24RGB(3, 2), (TRGB{c.Grey, c.Grey, c.Grey}));
    EXPECT_NEAR(pct, c.Pct, 1e-9);
  }
  // Integer positions outside 0..2 are held to the pixel's bytes.
  TIEBitmap image(2, 2, ie24RGB, 0.0);
  image.SetPixels_ie24RGB(0, 0, TRGB{11, 22, 33});
  auto proc = TVazuzAdProc::CreateFromBitmap(&image);
  EXPECT_EQ(proc->GetRGBChannel(int32_t(0))->GetPixels_ie24RGB(0, 0).b, 11);
  EXPECT_EQ(proc->GetRGBChannel(int32_t(7))->GetPixels_ie24RGB(0, 0).b, 33);
  EXPECT_EQ(proc->GetRGBChannel(int32_t(-4))->GetPixels_ie24RGB(0, 0).b, 11);
}

TEST(ChannelSplit, HSVChannelsFollowImageMagickHSV) {
  // Saturation and value: ImageMagick's HSV gives them at full precision,
  // ours through 0..99 steps and a truncation, so they agree within two
  // steps of 2.6 levels.
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick convert not installed";
  TIEBitmap image;
  FillPattern(image, 16, 12, 7);
  auto proc = TVazuzAdProc::CreateFromBitmap(&image);
  TIEBitmap h, s, v;
  proc->GetHSVChannel(&h, &s, &v);
  TIEBitmap* three[3] = {&h, &s, &v};
  for (int32_t n = 1; n < 3; ++n) {
    TPnm want;
    ASSERT_TRUE(MagickChannel(image, QStringLiteral("HSV"), n, false, want));
    EXPECT_LE(WorstDifference(GreyOf(*three[n]), want), 6) << n;
    EXPECT_EQ(proc_test::AllBytes(*proc->GetHSVChannel(n)), proc_test::AllBytes(*three[n])) << n;
  }
  // Hue: exact values of the primaries; other numbers give hue.
  TIEBitmap prim(3, 1, ie24RGB, 0.0);
  prim.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 255});
  prim.SetPixels_ie24RGB(1, 0, TRGB{0, 255, 0});
  prim.SetPixels_ie24RGB(2, 0, TRGB{255, 0, 0});
  auto pp = TVazuzAdProc::CreateFromBitmap(&prim);
  auto hue = pp->GetHSVChannel(7);
  EXPECT_EQ(proc_test::AllBytes(*hue), proc_test::AllBytes(*pp->GetHSVChannel(0)));
  EXPECT_EQ(hue->GetPixels_ie24RGB(0, 0).b, 0);
  EXPECT_EQ(hue->GetPixels_ie24RGB(1, 0).b, uint8_t(std::trunc(120 / 359.0 * 255)));
  EXPECT_EQ(hue->GetPixels_ie24RGB(2, 0).b, uint8_t(std::trunc(240 / 359.0 * 255)));
}

TEST(ChannelSplit, CMYKChannelsAreTheInvertedInkOfImageMagick) {
  TIEBitmap image;
  FillPattern(image, 14, 10, 2);
  auto proc = TVazuzAdProc::CreateFromBitmap(&image);
  TIEBitmap c, m, y, k;
  TIEBitmap* four[4] = {&c, &m, &y, &k};
  proc->GetCMYKChannels(&c, &m, &y, &k);
  // The single-channel form gives the same images; numbers past 2 black.
  for (int32_t n = 0; n < 4; ++n)
    EXPECT_EQ(proc_test::AllBytes(*proc->GetCMYKChannels(n)), proc_test::AllBytes(*four[n])) << n;
  EXPECT_EQ(proc_test::AllBytes(*proc->GetCMYKChannels(9)), proc_test::AllBytes(k));

  // Without a CMYK profile the shares are stored as 255 minus the ink:
  // ImageMagick's CMYK separations, negated; white is 255 in all four.
  if (IEPrepareCMYKTransforms()) GTEST_SKIP() << "a CMYK profile is in use";
  TIEBitmap white(2, 2, ie24RGB, 0.0);
  for (int32_t yy = 0; yy < 2; ++yy)
    for (int32_t x = 0; x < 2; ++x) white.SetPixels_ie24RGB(x, yy, TRGB{255, 255, 255});
  auto wp = TVazuzAdProc::CreateFromBitmap(&white);
  TIEBitmap wc, wm, wy, wk;
  wp->GetCMYKChannels(&wc, &wm, &wy, &wk);
  for (TIEBitmap* b : {&wc, &wm, &wy, &wk}) EXPECT_EQ(b->GetPixels_ie24RGB(1, 1), (TRGB{255, 255, 255}));
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick convert not installed";
  for (int32_t n = 0; n < 4; ++n) {
    TPnm want;
    ASSERT_TRUE(MagickChannel(image, QStringLiteral("CMYK"), n, true, want));
    EXPECT_LE(WorstDifference(GreyOf(*four[n]), want), 1) << n;
  }
}

TEST(ChannelSplit, SplitsNeedAnImageThatCanBe24Bit) {
  TIEBitmap grey(3, 3, ie8g, 5.0);
  auto proc = TVazuzAdProc::CreateFromBitmap(&grey);
  proc->SetAutoConvertFormat(false);
  EXPECT_FALSE(proc->GetRGBChannel(iecRed));
  EXPECT_FALSE(proc->GetHSVChannel(1));
  EXPECT_FALSE(proc->GetCMYKChannels(0));
  TIEBitmap target(1, 1, ie8g, 9.0);
  proc->GetRGBChannel(&target, nullptr, nullptr);
  EXPECT_EQ(target.PixelFormat(), ie8g);
  // With conversion on, the grey image is split as colour; null targets are skipped.
  proc->SetAutoConvertFormat(true);
  proc->GetRGBChannel(nullptr, &target, nullptr);
  EXPECT_EQ(target.PixelFormat(), ie24RGB);
  EXPECT_EQ(target.GetPixels_ie24RGB(2, 2), (TRGB{5, 5, 5}));
  // A target may be the image itself: it is read whole first.
  TIEBitmap self;
  FillPattern(self, 5, 4);
  const TRGB before = self.GetPixels_ie24RGB(3, 3);
  TIEBitmap g2;
  auto sp = TVazuzAdProc::CreateFromBitmap(&self);
  sp->GetRGBChannel(&g2, &self, nullptr);
  EXPECT_EQ(self.GetPixels_ie24RGB(3, 3), (TRGB{before.g, before.g, before.g}));
  EXPECT_EQ(g2.GetPixels_ie24RGB(3, 3), (TRGB{before.r, before.r, before.r}));
}

TEST(ChannelSplit, RebuildRefusesOtherFormatsAndSizes) {
  TIEBitmap a(10, 10, ie24RGB, 0.0), b(10, 10, ie24RGB, 0.0), tall(10, 11, ie24RGB, 0.0), grey(10, 10, ie8g, 0.0);
  struct {
    TIEBitmap *R, *G, *B;
    const char* Message;
  } cases[] = {
      {&a, &b, &grey, "Bitmaps are not 24bit"},     {&grey, &a, &b, "Bitmaps are not 24bit"},
      {nullptr, &a, &b, "Bitmaps are not 24bit"},   {&a, &b, &tall, "Bitmaps are not same size"},
      {&tall, &a, &b, "Bitmaps are not same size"},
  };
  for (const auto& c : cases) {
    TIEBitmap image;
    FillPattern(image, 4, 4);
    const std::vector<uint8_t> before = proc_test::AllBytes(image);
    TVazuzAdProc proc;
    proc.SetAttachedIEBitmap(&image);
    try {
      proc.SetFromRGBChannels(c.R, c.G, c.B);
      ADD_FAILURE() << "no exception for " << c.Message;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    // Refused: the image as it was, and no undo entry.
    EXPECT_EQ(proc_test::AllBytes(image), before);
    EXPECT_EQ(proc.UndoCount(), 0);
  }
  // Accepted: one entry "Adjust RGB", id 133; the rebuild may read the image itself.
  TIEBitmap image;
  FillPattern(image, 4, 4);
  const TRGB p = image.GetPixels_ie24RGB(1, 2);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.SetFromRGBChannels(&image, &image, &image);
  EXPECT_EQ(image.GetPixels_ie24RGB(1, 2),
            (TRGB{uint8_t((2 * p.b + p.g) / 3), uint8_t((2 * p.g + p.b) / 3), uint8_t((p.r + p.g + p.b) / 3)}));
  TIEUndoSource s;
  int32_t op, idx;
  String caption;
  proc.GetUndoInfo(0, s, op, caption, idx);
  EXPECT_EQ(caption, QStringLiteral("Adjust RGB"));
  EXPECT_EQ(op, 133);
}

}  // namespace
