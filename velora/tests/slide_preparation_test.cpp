// The next slide's preparation: turned upright as ImageMagick and exiftran turn it,
// fitted into the display box, refused with a sentence when it cannot be read.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"
#include "velora/show_timer.h"
#include "velora/slide_preparation.h"
#include "imaging/pixel/color_packing.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

TEST(SlideFitSize, ReducesAlwaysAndEnlargesOnlyWhenAsked) {
  struct {
    int W, H, BoxW, BoxH;
    TSmallImageFit Small;
    int OutW, OutH;
  } const cases[] = {
      {4000, 3000, 1920, 1080, TSmallImageFit::Keep, 1440, 1080},
      {3000, 4000, 1920, 1080, TSmallImageFit::Keep, 810, 1080},
      {1920, 1080, 1920, 1080, TSmallImageFit::Keep, 1920, 1080},
      {400, 300, 1920, 1080, TSmallImageFit::Keep, 400, 300},
      {400, 300, 1920, 1080, TSmallImageFit::Fit, 1440, 1080},
      {400, 300, 1920, 1080, TSmallImageFit::Fill, 1920, 1440},
      {100000, 1, 1920, 1080, TSmallImageFit::Keep, 1920, 1},
      {0, 300, 1920, 1080, TSmallImageFit::Fit, 0, 300},
  };
  for (const auto& c : cases) {
    int w = -1, h = -1;
    SlideFitSize(c.W, c.H, c.BoxW, c.BoxH, c.Small, w, h);
    EXPECT_EQ(w, c.OutW) << c.W << "x" << c.H;
    EXPECT_EQ(h, c.OutH) << c.W << "x" << c.H;
  }
}

TEST(ShowTimer, KeepsAPauseOfSixHundredHours) {
  TShowTimer timer;
  timer.SetInterval(int64_t(600) * 3'600'000);
  timer.SetEnabled(true);
  EXPECT_EQ(timer.Interval(), 2'160'000'000);
  EXPECT_EQ(timer.Remaining(), 2'160'000'000);
  timer.SetEnabled(false);
  EXPECT_EQ(timer.Remaining(), 0);
}

class SlidePreparation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path(const char* Name) const { return fDir.filePath(QString::fromLatin1(Name)); }
  QTemporaryDir fDir;
};

TEST_F(SlidePreparation, TurnsByTheExifOrientationAsImageMagickAndExiftranDo) {
  if (!ToolAvailable("convert") || !ToolAvailable("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool missing";
  // Left half red, right half blue; no EXIF thumbnail.
  ASSERT_TRUE(RunTool("convert", {"-size", "40x20", "xc:red", "-fill", "blue", "-draw", "rectangle 20,0 39,19",
                                  "-quality", "95", Path("o.jpg")})
                  .Ok());
  // The orientation tag, then the quarter turns of the rotation commands
  // and those the picture's orientation once upright asks for, on top of it
  // (ImageMagick's -rotate turns clockwise).
  struct {
    const char* Orientation;
    int Turns;
    const char* Rotate;
    int Portrait = 0, Landscape = 0;
  } const cases[] = {{"3", 0, "0"},
                     {"6", 0, "0"},
                     {"8", 0, "0"},
                     {"1", 1, "90"},
                     {"1", -1, "-90"},
                     {"6", 1, "90"},
                     // Upright, the tagged picture is a portrait one.
                     {"6", 0, "90", 1, -1},
                     {"8", 0, "-90", -1, 1},
                     {"1", 0, "-90", 1, -1},
                     {"3", 0, "90", -1, 1},
                     // A command's turn and the landscape one add up.
                     {"1", 1, "180", 0, 1},
                     {"1", -1, "0", -1, 1}};
  for (const auto& c : cases) {
    const char* orientation = c.Orientation;
    ASSERT_TRUE(RunTool("exiftool", {"-q", "-overwrite_original", QStringLiteral("-Orientation#=") + orientation,
                                     Path("o.jpg")})
                    .Ok());
    ASSERT_TRUE(RunTool("convert", {Path("o.jpg"), "-auto-orient", "-rotate", c.Rotate, Path("ref.png")}).Ok());
    const QImage ref(Path("ref.png"));
    TSlideRequest request;
    request.Path = Path("o.jpg");
    request.BoxWidth = 200;
    request.BoxHeight = 200;
    request.QuarterTurns = c.Turns;
    request.PortraitTurns = c.Portrait;
    request.LandscapeTurns = c.Landscape;
    SCOPED_TRACE(testing::Message() << orientation << " " << c.Turns << " " << c.Portrait << " " << c.Landscape);
    const TPreparedSlide slide = PrepareSlide(request);
    ASSERT_TRUE(slide.Ok) << slide.Error.toStdString();
    ASSERT_EQ(slide.Image.size(), ref.size());
    EXPECT_EQ(slide.Width, ref.width());
    for (const QPoint at : {QPoint(2, 2), QPoint(ref.width() - 3, ref.height() - 3)}) {
      const QColor ours = slide.Image.pixelColor(at), theirs = ref.pixelColor(at);
      EXPECT_NEAR(ours.red(), theirs.red(), 40);
      EXPECT_NEAR(ours.blue(), theirs.blue(), 40);
    }
    // exiftran turns the JPEG itself by its tag: a second judge of the
    // upright picture.
    if (c.Turns != 0 || c.Portrait != 0 || c.Landscape != 0) continue;
    if (!ToolAvailable("exiftran")) {
      std::printf("exiftran missing: the upright picture is checked against ImageMagick alone\n");
      continue;
    }
    QFile::remove(Path("turned.jpg"));
    ASSERT_TRUE(RunTool("exiftran", {"-a", "-o", Path("turned.jpg"), Path("o.jpg")}).Ok());
    const QImage turned(Path("turned.jpg"));
    ASSERT_EQ(slide.Image.size(), turned.size()) << orientation;
    for (const QPoint at : {QPoint(2, 2), QPoint(turned.width() - 3, turned.height() - 3)}) {
      EXPECT_NEAR(slide.Image.pixelColor(at).red(), turned.pixelColor(at).red(), 40) << orientation;
      EXPECT_NEAR(slide.Image.pixelColor(at).blue(), turned.pixelColor(at).blue(), 40) << orientation;
    }
  }
}

TEST_F(SlidePreparation, RefusesWhatItCannotShowWithTheFileName) {
  QFile empty(Path("empty.jpg"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  QFile text(Path("note.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture at all");
  text.close();
  for (const char* name : {"empty.jpg", "note.png", "missing.jpg"}) {
    TSlideRequest request;
    request.Path = Path(name);
    request.BoxWidth = 100;
    request.BoxHeight = 100;
    const TPreparedSlide slide = PrepareSlide(request);
    EXPECT_FALSE(slide.Ok) << name;
    EXPECT_TRUE(slide.Error.startsWith(QStringLiteral("Cannot show ") + QString::fromLatin1(name) + ": "))
        << slide.Error.toStdString();
    EXPECT_TRUE(slide.Image.isNull());
  }
}

TEST_F(SlidePreparation, FitsALargePictureIntoTheBox) {
  if (!ToolAvailable("convert")) GTEST_SKIP() << "ImageMagick missing";
  ASSERT_TRUE(RunTool("convert", {"-size", "800x600", "gradient:white-black", Path("big.png")}).Ok());
  TSlideRequest request;
  request.Path = Path("big.png");
  request.BoxWidth = 160;
  request.BoxHeight = 160;
  const TPreparedSlide slide = PrepareSlide(request);
  ASSERT_TRUE(slide.Ok) << slide.Error.toStdString();
  EXPECT_EQ(slide.Image.size(), QSize(160, 120));
  EXPECT_EQ(slide.Width, 800);
  EXPECT_GT(qRed(slide.Image.pixel(80, 2)), 200);
  EXPECT_LT(qRed(slide.Image.pixel(80, 117)), 55);
}

}  // namespace

namespace {

// ImageMagick's box average of the whole picture, as #RRGGBB.
TColor ImageMagickMean(const QString& File) {
  const auto r = RunTool("convert", {File, "-scale", "1x1!", "-depth", "8", "-format", "%[hex:p{0,0}]", "info:"});
  const QString hex = QString::fromLatin1(r.Out).trimmed().left(6);
  bool ok = false;
  const uint32_t rgb = hex.toUInt(&ok, 16);
  return ok ? MakeTColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)) : clNone;
}

int ChannelDistance(TColor A, TColor B) {
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)));
  return d;
}

TEST_F(SlidePreparation, BringsTheAverageOrTheMostFrequentColourOfThePictureAsShown) {
  if (!ToolAvailable("convert")) GTEST_SKIP() << "ImageMagick missing";
  // Three quarters orange, one quarter teal; the second is shrunk first, so
  // the colour is that of the fitted picture.
  for (const char* size : {"80x40", "1600x800"}) {
    const QString file = fDir.filePath(QStringLiteral("two_%1.png").arg(size));
    const QString right = QString::fromLatin1(size).startsWith('8') ? "rectangle 60,0 79,39" : "rectangle 1200,0 1599,799";
    ASSERT_TRUE(RunTool("convert", {"-size", size, "xc:#E07020", "-fill", "#108090", "-draw", right, file}).Ok());
    TSlideRequest request;
    request.Path = file;
    request.BoxWidth = 400;
    request.BoxHeight = 300;
    request.Background = TSlideBackground::Average;
    const TPreparedSlide average = PrepareSlide(request);
    ASSERT_TRUE(average.Ok) << average.Error.toStdString();
    EXPECT_LE(ChannelDistance(average.BackgroundColor, ImageMagickMean(file)), 1) << size;
    request.Background = TSlideBackground::Dominant;
    const TPreparedSlide dominant = PrepareSlide(request);
    ASSERT_TRUE(dominant.Ok);
    EXPECT_EQ(dominant.BackgroundColor, MakeTColor(0xE0, 0x70, 0x20)) << size;
    request.Background = TSlideBackground::Manual;
    EXPECT_EQ(PrepareSlide(request).BackgroundColor, clDefault) << size;
  }
}

}  // namespace
