// Tone curves: the tables they give, their application, the preset files,
// read when whole and refused in every way they can be damaged, and the
// text a stored effect keeps them in.
#include "imaging/processing/color/color_curves.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/image_effect_apply.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>

namespace {

// A preset file made word by word, big-endian, as the format lays it out.
QByteArray Words(std::initializer_list<int> Values) {
  QByteArray out;
  for (int v : Values) {
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
  }
  return out;
}

bool Read(const QByteArray& Bytes, TIEColorCurves& Curves) {
  TReadOnlyMemoryStream in(reinterpret_cast<const uint8_t*>(Bytes.constData()), Bytes.size());
  return IEReadCurveStream(in, Curves);
}

TEST(ColorCurves, TablesPassThroughTheirPointsWithoutOvershoot) {
  const auto straight = IECurveTable(TIECurve{{0, 0}, {255, 255}});
  for (int v = 0; v < 256; ++v) ASSERT_EQ(straight[size_t(v)], v);

  const TIECurve s{{30, 10}, {100, 160}, {160, 170}, {220, 250}};
  const auto t = IECurveTable(s);
  for (const TIECurvePoint& p : s) EXPECT_EQ(t[size_t(p.X)], p.Y) << p.X;
  // Flat before the first point and after the last.
  EXPECT_EQ(t[0], 10);
  EXPECT_EQ(t[255], 250);
  // Between two points the curve stays between their levels and rises.
  for (int x = 100; x < 160; ++x) {
    EXPECT_GE(t[size_t(x)], 160) << x;
    EXPECT_LE(t[size_t(x)], 170) << x;
    EXPECT_LE(t[size_t(x)], t[size_t(x + 1)]) << x;
  }
  // Points given out of order count as sorted.
  EXPECT_EQ(IECurveTable(TIECurve{{220, 250}, {30, 10}, {160, 170}, {100, 160}}), t);
  // An inverting line.
  const auto negative = IECurveTable(TIECurve{{0, 255}, {255, 0}});
  EXPECT_EQ(negative[40], 215);
}

TEST(ColorCurves, EachColoursCurveRunsBeforeTheCurveForAllColours) {
  TIEColorCurves c;
  EXPECT_TRUE(c.IsIdentity());
  c.Curves[ieccRed] = {{0, 0}, {255, 128}};    // red halved
  c.Curves[ieccRGB] = {{0, 255}, {255, 0}};    // then everything inverted
  EXPECT_FALSE(c.IsIdentity());
  TIEBitmap b(2, 1, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(0, 0, TRGB{10, 20, 200});
  b.SetPixels_ie24RGB(1, 0, TRGB{255, 255, 255});
  ASSERT_TRUE(IEApplyColorCurves(&b, c));
  const TRGB p = b.GetPixels_ie24RGB(0, 0);
  EXPECT_EQ(p.b, 245);
  EXPECT_EQ(p.g, 235);
  EXPECT_EQ(p.r, 255 - IECurveTable(c.Curves[ieccRed])[200]);
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0).r, 127);
  c.Reset(ieccRed);
  EXPECT_EQ(c.Curves[ieccRed], (TIECurve{{0, 0}, {255, 255}}));
  c.ResetAll();
  EXPECT_TRUE(c.IsIdentity());
  TIEBitmap grey(2, 2, ie8g, 0.0);
  EXPECT_FALSE(IEApplyColorCurves(&grey, c));
}

TEST(ColorCurves, PresetFilesAreReadAndEveryDamagedOneIsRefused) {
  const QByteArray rgb = Words({1, 5,  //
                                3, 0, 0, 140, 128, 255, 255,  // all colours: a lift of the mid-tones
                                2, 20, 0, 255, 255,            // red
                                2, 0, 0, 235, 255,             // green
                                2, 0, 0, 255, 255,             // blue
                                2, 0, 0, 255, 255});           // a fifth curve, left aside
  TIEColorCurves c;
  ASSERT_TRUE(Read(rgb, c));
  EXPECT_EQ(c.Curves[ieccRGB], (TIECurve{{0, 0}, {128, 140}, {255, 255}}));
  EXPECT_EQ(c.Curves[ieccRed], (TIECurve{{0, 20}, {255, 255}}));
  EXPECT_EQ(c.Curves[ieccGreen], (TIECurve{{0, 0}, {255, 235}}));
  // A version 4 file with more after its curves; one with a single curve.
  TIEColorCurves four;
  ASSERT_TRUE(Read(Words({4, 1, 2, 0, 0, 200, 255}) + QByteArray("trailing", 8), four));
  EXPECT_EQ(four.Curves[ieccRGB], (TIECurve{{0, 0}, {255, 200}}));
  EXPECT_EQ(four.Curves[ieccRed], (TIECurve{{0, 0}, {255, 255}}));

  const struct {
    const char* Why;
    QByteArray Bytes;
  } bad[] = {
      {"empty", QByteArray()},
      {"version 2", Words({2, 1, 2, 0, 0, 255, 255})},
      {"no curves", Words({1, 0})},
      {"too many curves", Words({1, 65})},
      {"one point", Words({1, 1, 1, 0, 0})},
      {"twenty points", Words({1, 1, 20})},
      {"inputs not rising", Words({1, 1, 3, 0, 0, 50, 100, 60, 100})},
      {"a level above 255", Words({1, 1, 2, 0, 0, 256, 255})},
      {"cut in a point", rgb.left(9)},
      {"cut before the last curve", rgb.left(rgb.size() - 2)},
  };
  for (const auto& b : bad) {
    TIEColorCurves kept = c;
    EXPECT_FALSE(Read(b.Bytes, kept)) << b.Why;
    EXPECT_EQ(kept, c) << b.Why;
  }

  QTemporaryDir dir;
  const String good = dir.filePath(QStringLiteral("lift.acv")), broken = dir.filePath(QStringLiteral("broken.acv"));
  for (const auto& [name, bytes] : {std::pair{good, rgb}, std::pair{broken, bad[6].Bytes}}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  TIEColorCurves fromFile;
  IELoadCurveFile(good, fromFile);
  EXPECT_EQ(fromFile, c);
  TIEColorCurves untouched;
  try {
    IELoadCurveFile(broken, untouched);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Not a curves file");
  }
  EXPECT_TRUE(untouched.IsIdentity());
  EXPECT_THROW(IELoadCurveFile(dir.filePath(QStringLiteral("missing.acv")), untouched), EFOpenError);
}

TEST(ColorCurves, StoredEffectsKeepTheCurvesAsTextAndApplyThem) {
  TIEColorCurves c;
  c.Curves[ieccGreen] = {{0, 30}, {128, 100}, {255, 220}};
  const String text = IECurvesToText(c);
  EXPECT_EQ(text, QStringLiteral("0,0 255,255;0,0 255,255;0,30 128,100 255,220;0,0 255,255"));
  TIEColorCurves back;
  ASSERT_TRUE(IECurvesFromText(text, back));
  EXPECT_EQ(back, c);
  for (const char* bad : {"", "0,0 255,255", "0,0 255,255;0,0 255,255;0,0 255,255;0,0",
                          "0,0 255,255;0,0 255,255;0,0 255,255;0,0 256,255", "0,0 9,9 5,5;0,0 1,1;0,0 1,1;0,0 1,1",
                          "0,0 255,x;0,0 255,255;0,0 255,255;0,0 255,255", "0,0,0 255,255;0,0 1,1;0,0 1,1;0,0 1,1"}) {
    TIEColorCurves kept = c;
    EXPECT_FALSE(IECurvesFromText(QString::fromLatin1(bad), kept)) << bad;
    EXPECT_EQ(kept, c) << bad;
  }

  // A stored colour curve changes the pixels as the curves do; a damaged
  // text changes nothing and the effect is not counted as applied.
  TIEBitmap image(3, 2, ie24RGB, 0.0);
  for (int32_t x = 0; x < 3; ++x) image.SetPixels_ie24RGB(x, 1, TRGB{uint8_t(x * 100), uint8_t(x * 90), 17});
  TIEBitmap want;
  want.Assign(&image);
  IEApplyColorCurves(&want, c);
  TIEImageEffect e;
  e.Operation = peColorCurve;
  e.ColorCurve_CurvePoints = text.toStdString();
  ASSERT_TRUE(IEApplyImageEffect(&image, e, ProgressInit(nullptr, nullptr, nullptr)));
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(image.GetPixels_ie24RGB(x, 1), want.GetPixels_ie24RGB(x, 1));
  e.ColorCurve_CurvePoints = "0,0 255,255";
  EXPECT_FALSE(IEApplyImageEffect(&image, e, ProgressInit(nullptr, nullptr, nullptr)));
  EXPECT_EQ(image.GetPixels_ie24RGB(1, 1), want.GetPixels_ie24RGB(1, 1));
}

}  // namespace
