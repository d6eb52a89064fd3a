// Rotation and flipping: quarter turns and flips against ImageMagick byte
// for byte, other angles against ImageMagick within a PSNR bound, the shear
// sizes, one-bit backgrounds, and the processing object's commands.
#include "imaging/container/bitmap_flip.h"
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/processing/color/flip_negative.h"
#include "imaging/processing/geometry/rotate.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

namespace {

using namespace proc_test;

// ---- Quarter turns and flips: identical to ImageMagick ----

struct TTurnCase {
  const char* Name;
  std::function<void(TIEBitmap&)> Ours;
  QStringList Magick;
};

class ExactTurn : public ::testing::TestWithParam<TTurnCase> {};

TEST_P(ExactTurn, GivesTheBytesOfImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  for (TIEPixelFormat f : {ie24RGB, ie8g}) {
    SCOPED_TRACE(int(f));
    TIEBitmap image;
    FillPattern(image, 37, 23, 3);  // odd sizes: no accidental symmetry
    if (f == ie8g) image.SetPixelFormat(ie8g);
    TPnm theirs;
    ASSERT_TRUE(Magick(ToPnm(image), GetParam().Magick, theirs));
    GetParam().Ours(image);
    const TPnm ours = ToPnm(image);
    ASSERT_EQ(ours.Width, theirs.Width);
    ASSERT_EQ(ours.Height, theirs.Height);
    EXPECT_TRUE(ours.Data == theirs.Data);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExactTurn,
    ::testing::Values(
        TTurnCase{"ClockwiseFast", [](TIEBitmap& b) { b.Rotate(-90, ierFast, clBlack); }, {"-rotate", "90"}},
        TTurnCase{"CounterClockwiseFast", [](TIEBitmap& b) { b.Rotate(90, ierFast, clBlack); }, {"-rotate", "-90"}},
        TTurnCase{"HalfTurnFast", [](TIEBitmap& b) { b.Rotate(180, ierFast, clBlack); }, {"-rotate", "180"}},
        TTurnCase{"ClockwisePlain", [](TIEBitmap& b) { b.Rotate(-90, ierNone, clBlack); }, {"-rotate", "90"}},
        TTurnCase{"ThreeQuartersPlain", [](TIEBitmap& b) { b.Rotate(270, ierNone, clBlack); }, {"-rotate", "90"}},
        TTurnCase{"FourHundredFiftyBilinear", [](TIEBitmap& b) { b.Rotate(450, ierBilinear, clBlack); },
                  {"-rotate", "-90"}},
        TTurnCase{"MinusHalfTurnPlain", [](TIEBitmap& b) { b.Rotate(-180, ierNone, clBlack); }, {"-rotate", "180"}},
        TTurnCase{"FlipVertical", [](TIEBitmap& b) { b.Flip(fdVertical); }, {"-flip"}},
        TTurnCase{"FlipHorizontal", [](TIEBitmap& b) { b.Flip(fdHorizontal); }, {"-flop"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Larger than the square tiles the turns move, with part tiles at the
// right and the bottom, in pixels of one, three, four and six bytes, and
// an alpha channel turned with its image: still ImageMagick's bytes.
TEST(ExactTurn, ImagesOfSeveralTilesInEveryPixelSizeGiveTheBytesOfImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TIEBitmap colour;
  FillPattern(colour, 150, 70, 9);
  TIEBitmap gray(&colour);
  gray.SetPixelFormat(ie8g);
  const struct {
    double Angle;
    TIEAntialiasMode Mode;
    const char* Magick;
  } turns[] = {{90, ierFast, "-90"}, {-90, ierNone, "90"}, {180, ierNone, "180"}, {270, ierFast, "90"}};
  for (const auto& t : turns) {
    TPnm colourTurned, grayTurned;
    ASSERT_TRUE(Magick(ToPnm(colour), {"-rotate", QString::fromLatin1(t.Magick)}, colourTurned));
    ASSERT_TRUE(Magick(ToPnm(gray), {"-rotate", QString::fromLatin1(t.Magick)}, grayTurned));
    for (TIEPixelFormat f : {ie24RGB, ie8g, ie32RGB, ie48RGB}) {
      SCOPED_TRACE(QString::fromLatin1("angle %1 format %2").arg(t.Angle).arg(int(f)).toStdString());
      TIEBitmap image(f == ie8g ? &gray : &colour);
      image.SetPixelFormat(f);
      if (f == ie24RGB) image.AlphaChannel()->Assign(&gray);
      image.Rotate(t.Angle, t.Mode, clBlack);
      image.SetPixelFormat(f == ie8g ? ie8g : ie24RGB);
      const TPnm ours = ToPnm(image);
      const TPnm& theirs = f == ie8g ? grayTurned : colourTurned;
      ASSERT_EQ(ours.Width, theirs.Width);
      ASSERT_EQ(ours.Height, theirs.Height);
      EXPECT_TRUE(ours.Data == theirs.Data);
      if (f == ie24RGB) {
        EXPECT_TRUE(ToPnm(*image.AlphaChannel()).Data == grayTurned.Data);
      }
    }
  }
}

// ---- Other angles ----

// The middle of a rotated image: Width x Height pixels about its centre.
TPnm Middle(const TPnm& p, int32_t Width, int32_t Height) {
  TPnm m;
  m.Width = Width;
  m.Height = Height;
  m.Channels = p.Channels;
  m.Data.resize(size_t(Width) * size_t(Height) * size_t(p.Channels));
  const int32_t ox = (p.Width - Width) / 2, oy = (p.Height - Height) / 2;
  for (int32_t y = 0; y < Height; ++y)
    std::copy(p.Row(y + oy) + size_t(ox) * size_t(p.Channels),
              p.Row(y + oy) + size_t(ox + Width) * size_t(p.Channels), m.Row(y));
  return m;
}

struct TAngleCase {
  const char* Name;
  TIEAntialiasMode Mode;
  double MinPsnr;
};

class AngleOracle : public ::testing::TestWithParam<TAngleCase> {};

// ImageMagick turns the same picture about its centre without enlarging
// the canvas (-distort SRT, bilinear lookups); the middle of both results
// shows the same pixels. For 30 degrees on 200 x 150 both of our sizes
// exceed the source by an even number of pixels, so the middles align
// exactly. Bilinear lookups of the same points differ only where our
// truncation and ImageMagick's rounding part (measured 75 dB; bound 60).
// Bicubic is cubic convolution against ImageMagick's bilinear lookups
// (44; bound 40). Nearest picks whole pixels where ImageMagick blends
// (38; bound 33). The shears blend neighbours in three passes, each a
// small linear smear (29; bound 26). A turn the other way scores under
// 15 dB on this image, so every bound tells the direction.
TEST_P(AngleOracle, MatchesImageMagickInTheMiddle) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TIEBitmap image;
  FillPattern(image, 200, 150, 5);
  TPnm theirs;
  ASSERT_TRUE(Magick(ToPnm(image),
                     {"-virtual-pixel", "black", "-filter", "point", "-interpolate", "bilinear", "-distort", "SRT",
                      "-30"},
                     theirs));
  TIEBitmap turned(&image);
  turned.Rotate(30, GetParam().Mode, clBlack);
  EXPECT_GT(turned.Width(), 200);
  const TPnm ours = ToPnm(turned);
  const double psnr = Psnr(Middle(ours, 100, 70), Middle(theirs, 100, 70));
  RecordProperty("psnr", QString::number(psnr, 'f', 2).toStdString());
  EXPECT_GE(psnr, GetParam().MinPsnr);
  TIEBitmap wrongWay(&image);
  wrongWay.Rotate(-30, GetParam().Mode, clBlack);
  EXPECT_LT(Psnr(Middle(ToPnm(wrongWay), 100, 70), Middle(theirs, 100, 70)), 15.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, AngleOracle,
                         ::testing::Values(TAngleCase{"Bilinear", ierBilinear, 60},
                                           TAngleCase{"Bicubic", ierBicubic, 40},
                                           TAngleCase{"Shears", ierFast, 26},
                                           TAngleCase{"Nearest", ierNone, 33}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TWholeCase {
  const char* Name;
  double Angle;
  int32_t Width, Height;
  bool Gray;
};

class WholeBilinear : public ::testing::TestWithParam<TWholeCase> {};

// The whole enlarged canvas, borders and background included: ImageMagick
// renders the same window about the centre (a viewport offset by half the
// growth, so every case grows by an even number of pixels) with black
// outside the picture. Bilinear lookups of the same points part only where
// our truncation and ImageMagick's rounding do, by one.
TEST_P(WholeBilinear, EverySampleIsWithinOneOfImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const TWholeCase& t = GetParam();
  TIEBitmap image;
  FillPattern(image, t.Width, t.Height, 7);
  if (t.Gray) image.SetPixelFormat(ie8g);
  // Straight into the worker: the image's Rotate picks whole pixels for
  // gray, while its alpha channel turns through the one-byte worker.
  TIEBitmap turned;
  IERotateToBitmap(&image, &turned, t.Angle, clBlack, ierBilinear, TIEProgressEvent(), nullptr);
  const int32_t growX = turned.Width() - t.Width, growY = turned.Height() - t.Height;
  ASSERT_EQ(growX % 2, 0);
  ASSERT_EQ(growY % 2, 0);
  const QString viewport = QStringLiteral("%1x%2%3%4%5%6")
                               .arg(turned.Width())
                               .arg(turned.Height())
                               .arg(growX > 0 ? "-" : "+")
                               .arg(std::abs(growX / 2))
                               .arg(growY > 0 ? "-" : "+")
                               .arg(std::abs(growY / 2));
  TPnm theirs;
  ASSERT_TRUE(Magick(ToPnm(image),
                     {"-virtual-pixel", "background", "-background", "black", "-filter", "point", "-interpolate",
                      "bilinear", "-define", "distort:viewport=" + viewport, "-distort", "SRT",
                      QString::number(-t.Angle)},
                     theirs));
  const TPnm ours = ToPnm(turned);
  ASSERT_EQ(ours.Width, theirs.Width);
  ASSERT_EQ(ours.Height, theirs.Height);
  ASSERT_EQ(ours.Channels, theirs.Channels);
  int worst = 0;
  for (size_t i = 0; i < ours.Data.size(); ++i) worst = std::max(worst, std::abs(ours.Data[i] - theirs.Data[i]));
  EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Angles, WholeBilinear,
                         ::testing::Values(TWholeCase{"Thirty", 30, 200, 150, false},
                                           TWholeCase{"SeventeenOnAStrip", 17, 201, 23, false},
                                           TWholeCase{"MinusSeventeenTall", -17, 37, 150, false},
                                           TWholeCase{"NearlyAQuarter", 89.5, 201, 23, false},
                                           TWholeCase{"ThreeQuarters", 135, 200, 24, false},
                                           TWholeCase{"MinusHundredTwenty", -120, 37, 24, false},
                                           TWholeCase{"HalfADegree", 0.5, 38, 23, false},
                                           TWholeCase{"ThreePixels", 0.5, 3, 3, false},
                                           TWholeCase{"OneColumn", 0.5, 1, 5, false},
                                           TWholeCase{"GrayThirty", 30, 200, 150, true},
                                           TWholeCase{"GrayNearlyAQuarter", 89.5, 38, 24, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Sizes and backgrounds ----

TEST(Rotation, ShearsEnlargeToTheSizeOfTheThreePasses) {
  TIEBitmap image(40, 30, ie24RGB, 0.0);
  TIEProgressEvent none;
  TIEBitmap turned(&image);
  IERotateBitmap(&turned, 90, true, TRGB{}, none, nullptr);
  EXPECT_EQ(turned.Width(), 30);
  EXPECT_EQ(turned.Height(), 40);
  TIEBitmap diag(&image);
  IERotateBitmap(&diag, 45, true, TRGB{0, 0, 255}, none, nullptr);
  // w 40, h 30: g = tan(22.5), s = sin(45): W1 = 53, L = 9, H2 = 68, T2 = 12,
  // H = 50, W = 51.
  EXPECT_EQ(diag.Width(), 51);
  EXPECT_EQ(diag.Height(), 50);
  EXPECT_EQ(diag.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 255}));  // uncovered corner
  EXPECT_EQ(diag.GetPixels_ie24RGB(25, 25), (TRGB{0, 0, 0}));
}

TEST(Rotation, AnglesCountInThousandthsOfADegree) {
  TIEBitmap a, b, c;
  FillPattern(a, 30, 20);
  b.Assign(&a);
  c.Assign(&a);
  TIEProgressEvent none;
  IERotateBitmap(&a, 10.0004, true, TRGB{}, none, nullptr);
  IERotateBitmap(&b, 10.0001, true, TRGB{}, none, nullptr);
  IERotateBitmap(&c, 370, true, TRGB{}, none, nullptr);
  EXPECT_EQ(AllBytes(a), AllBytes(b));
  EXPECT_EQ(AllBytes(a), AllBytes(c));
}

TEST(Rotation, OneBitCornersAreWhiteOnlyForAWhiteBackground) {
  for (auto [bg, white] : {std::pair{TRGB{255, 255, 255}, true}, std::pair{TRGB{255, 0, 255}, false}}) {
    TIEBitmap page(40, 20, ie1g, 0.0);
    TIEProgressEvent none;
    IERotateBitmap(&page, 30, true, bg, none, nullptr);
    EXPECT_EQ(page.GetPixels_ie1g(0, 0), white);
    EXPECT_FALSE(page.GetPixels_ie1g(page.Width() / 2, page.Height() / 2));
  }
}

TEST(Rotation, QuarterTurnsOfSmallImagesPlaceTheCorners) {
  TIEBitmap image(3, 2, ie24RGB, 0.0);
  image.SetPixels_ie24RGB(2, 0, TRGB{1, 1, 1});  // top right
  image.SetPixels_ie24RGB(0, 1, TRGB{2, 2, 2});  // bottom left
  TIEBitmap left(&image), right(&image);
  TIEBitmap dst;
  TIEProgressEvent none;
  IERotateNearestTo(&left, &dst, 90, clBlack, none, nullptr);
  EXPECT_EQ(dst.Width(), 2);
  EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0), (TRGB{1, 1, 1}));
  IERotateNearestTo(&right, &dst, -90, clBlack, none, nullptr);
  EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0), (TRGB{2, 2, 2}));
}

// The rows of the result are shared out over the worker pool: the bytes
// must be those of one thread, for every way a turn or a rotation is made.
TEST(Rotation, TheResultDoesNotDependOnTheThreadCount) {
  const TIEProgressEvent none;
  struct {
    const char* Name;
    TIEPixelFormat Format;
    std::function<void(TIEBitmap& Source, TIEBitmap& Result)> Turn;
  } cases[] = {
      {"90 in place", ie24RGB, [&](TIEBitmap& s, TIEBitmap& r) {
         r.Assign(&s);
         TIEProgressEvent p;
         IERotateBitmap(&r, 90, false, TRGB{0, 0, 0}, p, nullptr);
       }},
      {"180 in place, grey", ie8g, [&](TIEBitmap& s, TIEBitmap& r) {
         r.Assign(&s);
         TIEProgressEvent p;
         IERotateBitmap8(&r, 180, false, 0, p, nullptr);
       }},
      {"17 by shears in place", ie24RGB, [&](TIEBitmap& s, TIEBitmap& r) {
         r.Assign(&s);
         TIEProgressEvent p;
         IERotateBitmap(&r, 17, true, TRGB{10, 20, 30}, p, nullptr);
       }},
      {"-130 by shears in place, grey", ie8g, [&](TIEBitmap& s, TIEBitmap& r) {
         r.Assign(&s);
         TIEProgressEvent p;
         IERotateBitmap8(&r, -130, true, 99, p, nullptr);
       }},
      {"270 into another, 32-bit", ie32RGB, [&](TIEBitmap& s, TIEBitmap& r) {
         IERotateNearestTo(&s, &r, 270, clBlack, none, nullptr);
       }},
      {"17 bilinear", ie24RGB, [&](TIEBitmap& s, TIEBitmap& r) {
         IERotate24To(&s, &r, 17, clRed, ierBilinear, none, nullptr);
       }},
      {"-33 bicubic", ie24RGB, [&](TIEBitmap& s, TIEBitmap& r) {
         IERotate24To(&s, &r, -33, clBlue, ierBicubic, none, nullptr);
       }},
      {"40 bilinear, grey", ie8g, [&](TIEBitmap& s, TIEBitmap& r) {
         IERotate8BitTo(&s, &r, 40, 77, ierBilinear);
       }},
  };
  for (const auto& c : cases) {
    // Several tiles of the quarter turn and several strips of rows.
    TIEBitmap source;
    FillPattern(source, 203, 141);
    source.SetPixelFormat(c.Format);
    std::vector<uint8_t> first;
    for (int32_t threads : {1, 2, 4, 7, 16}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", " << threads << " threads");
      TThreadCount count(threads);
      TIEBitmap result;
      c.Turn(source, result);
      ASSERT_FALSE(result.IsEmpty());
      if (first.empty())
        first = AllBytes(result);
      else
        EXPECT_EQ(AllBytes(result), first);
    }
  }
}

// The turned pixels are a new image of the same picture: its colour
// profile stays, for every way the image is turned in place, whether the
// work image's pixels are handed over or copied (rows of another layout).
TEST(Rotation, AnImageKeepsItsColourProfile) {
  struct {
    const char* Name;
    TIEPixelFormat Format;
    std::function<void(TIEBitmap&)> Turn;
    int32_t Alignment = 32;
  } cases[] = {
      {"90, rows aligned to bytes", ie24RGB, [](TIEBitmap& b) {
         TIEProgressEvent p;
         IERotateBitmap(&b, 90, false, TRGB{0, 0, 0}, p, nullptr);
       }, 8},
      {"17 by shears, rows aligned to bytes", ie24RGB, [](TIEBitmap& b) {
         TIEProgressEvent p;
         IERotateBitmap(&b, 17, true, TRGB{0, 0, 0}, p, nullptr);
       }, 8},
      {"90", ie24RGB, [](TIEBitmap& b) {
         TIEProgressEvent p;
         IERotateBitmap(&b, 90, false, TRGB{0, 0, 0}, p, nullptr);
       }},
      {"270, grey", ie8g, [](TIEBitmap& b) {
         TIEProgressEvent p;
         IERotateBitmap8(&b, 270, false, 0, p, nullptr);
       }},
      {"17 by shears", ie24RGB, [](TIEBitmap& b) {
         TIEProgressEvent p;
         IERotateBitmap(&b, 17, true, TRGB{0, 0, 0}, p, nullptr);
       }},
      {"30 bilinear", ie24RGB, [](TIEBitmap& b) { b.Rotate(30, ierBilinear, clBlack); }},
      {"-90 nearest", ie24RGB, [](TIEBitmap& b) {
         TIEProgressEvent p;
         IERotateBitmapFill(&b, -90, clBlack, p, nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap image;
    FillPattern(image, 40, 30);
    image.SetPixelFormat(c.Format);
    image.SetLocation(ieMemory);
    image.SetBitAlignment(c.Alignment);
    image.ColorProfile()->Assign_sRGBProfile();
    const AnsiString description = image.ColorProfile()->Description();
    c.Turn(image);
    EXPECT_NE(image.Width(), 40);
    ASSERT_TRUE(image.ColorProfile()->IsValid());
    EXPECT_EQ(image.ColorProfile()->Description(), description);
    EXPECT_EQ(image.BitAlignment(), c.Alignment);
  }
}

TEST(Rotation, InterpolatedRotationOfOtherFormatsGivesTwentyFourBit) {
  TIEBitmap image(10, 10, ie48RGB, 0.0);
  TIEBitmap dst;
  IERotateToBitmap(&image, &dst, 20, clWhite, ierBilinear, TIEProgressEvent(), nullptr);
  EXPECT_EQ(dst.PixelFormat(), ie24RGB);
}

TEST(Rotation, TheAlphaChannelTurnsWithTheImage) {
  TIEBitmap image(20, 10, ie24RGB, 0.0);
  image.AlphaChannel()->Fill(255.0);
  image.Rotate(30, ierBilinear, clBlack);
  ASSERT_TRUE(image.HasAlphaChannel(false));
  EXPECT_EQ(image.AlphaChannelOpt()->Width(), image.Width());
  EXPECT_EQ(image.GetAlpha(0, 0), 0);  // an uncovered corner is transparent
  EXPECT_EQ(image.GetAlpha(image.Width() / 2, image.Height() / 2), 255);
}

TEST(Rotation, TheCommandNamesTheAngleInItsUndoCaption) {
  TIEBitmap image;
  FillPattern(image, 20, 10);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.Rotate(30, ierFast, TColor(-1));
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Rotate -30") + QChar(0xB0));
  proc.Rotate(270);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Rotate 90") + QChar(0xB0));
}

// ---- Flip and negative ----

TEST(Flip, OneBitRowsMirrorExactlyTheirPixels) {
  TIEBitmap page(13, 2, ie1g, 0.0);
  page.SetPixels_ie1g(0, 0, true);
  page.SetPixels_ie1g(3, 1, true);
  IEFlipBitmap(&page, fdHorizontal);
  for (int32_t x = 0; x < 13; ++x) {
    EXPECT_EQ(page.GetPixels_ie1g(x, 0), x == 12) << x;
    EXPECT_EQ(page.GetPixels_ie1g(x, 1), x == 9) << x;
  }
}

TEST(Flip, TheAlphaChannelFollowsAndTwiceRestores) {
  TIEBitmap image;
  FillPattern(image, 9, 7);
  image.AlphaChannel()->SetPixels_ie8(0, 0, 7);
  const std::vector<uint8_t> before = AllBytes(image);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.Flip(fdHorizontal);
  EXPECT_EQ(image.GetAlpha(8, 0), 7);
  proc.Flip(fdHorizontal);
  EXPECT_EQ(AllBytes(image), before);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Flip Horizontal"));
}

TEST(Negative, InvertsTheChosenChannelsOfEveryFormat) {
  TIEBitmap rgba(2, 1, ie32RGB, 0.0);
  rgba.SetPixels_ie32RGB(0, 0, TRGBA{10, 20, 30, 40});
  IENegativeBitmap(&rgba, 0, 0, 2, 1, TProgressRec(), TIEChannels{iecRed});
  EXPECT_EQ(rgba.GetPixels_ie32RGB(0, 0), (TRGBA{10, 20, 225, 40}));
  TIEBitmap wide(1, 1, ie48RGB, 0.0);
  wide.SetPixels_ie48RGB(0, 0, TRGB48{1000, 2000, 3000});
  IENegativeBitmap(&wide, 0, 0, 1, 1, TProgressRec(), TIEChannels{iecRed});
  EXPECT_EQ(wide.GetPixels_ie48RGB(0, 0), (TRGB48{64535, 2000, 3000}));
  TIEBitmap indexed(2, 2, ie8p, 0.0);
  indexed.SetPalette(0, TRGB{0, 10, 250});
  IENegativeBitmap(&indexed, 0, 0, 2, 2, TProgressRec(), TIEChannels());
  EXPECT_EQ(indexed.GetPalette(0), (TRGB{255, 245, 5}));
  EXPECT_EQ(indexed.GetPixels_ie8(1, 1), 0);  // indices stay
  TIEBitmap bits(20, 1, ie1g, 0.0);
  IENegativeBitmap(&bits, 3, 0, 100, 1, TProgressRec(), TIEChannels());
  for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(bits.GetPixels_ie1g(x, 0), x >= 3) << x;
}

// ---- Canvas ----

TEST(Canvas, ResizingATinyImageClearsItFirst) {
  TIEBitmap image(1, 1, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.SetUndoLimit(5);
  proc.SetBackground(TColor(0x00FF00));
  proc.ImageResize(4, 3);
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(proc.UndoCount(), 0);  // a 1 x 1 image is too small to keep
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixels_ie24RGB(x, y), (TRGB{0, 255, 0}));
}

TEST(Canvas, MarginsGrowTheCanvasAroundThePicture) {
  TIEBitmap image(4, 4, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.ImageResize(1, 2, 3, 4, 255, clWhite);
  EXPECT_EQ(image.Width(), 8);
  EXPECT_EQ(image.Height(), 10);
  EXPECT_EQ(image.GetPixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(image.GetPixels_ie24RGB(1, 2), (TRGB{0, 0, 0}));
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Resize Canvas to 8x10"));
}

}  // namespace
