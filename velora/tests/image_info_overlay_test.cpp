// The overlay line from a token mask, checked against what exiftool reads
// from the same file.
#include "imaging/io/vazuzad_io.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"
#include "velora/image_info_overlay.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

TEST(ImageInfoOverlay, ExpandsFileTokensExactlyAndLeavesOthersAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Pic001.jpg");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(800 * 1024, 'x'));
  f.close();
  TImageInfoSource source;
  source.Path = path;
  source.PositionInfo = "3 / 10";
  struct {
    const char* Mask;
    QString Text;
  } const cases[] = {
      {"<File Name> - <Size>", "Pic001 - 800 KB"},
      {"<File Name><File Name>", "Pic001Pic001"},
      {"<file name>", "<file name>"},
      {"<Extension> in <Folder> (<Position>)", ".jpg in " + QFileInfo(dir.path()).fileName() + " (3 / 10)"},
      {"<Full Path>", path},
      {"<Path>", dir.path() + "/"},
      // Without parameters the picture's values are empty; the ones that
      // need a size stay as written.
      {"[<Make>] <Megapixels>", "[] <Megapixels>"},
      {"no tokens at all", "no tokens at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandImageInfoMask(c.Mask, source), c.Text) << c.Mask;
  EXPECT_EQ(ImageInfoDateText("2023:07:14 18:05:09"), "20230714 18.05.09");
}

TEST(ImageInfoOverlay, ReadsTheSameMetadataAsExiftool) {
  if (!ToolAvailable("convert") || !ToolAvailable("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool missing";
  QTemporaryDir dir;
  const QString path = dir.filePath("cam.jpg");
  ASSERT_TRUE(RunTool("convert", {"-size", "300x200", "xc:gray", path}).Ok());
  ASSERT_TRUE(RunTool("exiftool", {"-q", "-overwrite_original", "-Make=Orlenta Optics", "-Model=OV 1",
                                   "-FNumber=2.8", "-FocalLength=5.8", "-ISO=400", "-ExposureTime=0.004",
                                   "-DateTimeOriginal=2023:07:14 18:05:09", "-Artist=A. Tester",
                                   "-GPSLatitude=48.858194", "-GPSLatitudeRef=N", "-GPSLongitude=2.294444",
                                   "-GPSLongitudeRef=E", "-IPTC:City=Paris", "-IPTC:Keywords=tower", path})
                  .Ok());
  const auto r = RunTool("exiftool", {"-j", "-n", path});
  ASSERT_TRUE(r.Ok());
  const QJsonObject exif = QJsonDocument::fromJson(r.Out).array().at(0).toObject();
  TVazuzAdIO io;
  ASSERT_TRUE(io.ParamsFromFile(path, false)) << io.LastError().toStdString();
  TImageInfoSource source;
  source.Path = path;
  source.Params = io.Params();
  struct {
    const char* Mask;
    QString Text;
  } const cases[] = {
      {"<Make> <Model>", exif["Make"].toString() + " " + exif["Model"].toString()},
      {"<FNumber>", QString::number(exif["FNumber"].toDouble(), 'f', 1)},
      {"<Focal Length>", QString::number(exif["FocalLength"].toDouble(), 'f', 1) + "  mm"},
      {"<ISO Speed Ratings>", QString::number(exif["ISO"].toInt())},
      {"<Exposure Time>", "1/250 sec"},
      {"<Date & Time Original>", exif["DateTimeOriginal"].toString().remove(4, 1).remove(6, 1).replace(':', '.')},
      {"<Artist>", exif["Artist"].toString()},
      {"<Image Pixel X Dimension> x <Image Pixel Y Dimension>",
       QString::number(exif["ImageWidth"].toInt()) + " x " + QString::number(exif["ImageHeight"].toInt())},
      {"<Megapixels> <Aspect Ratio>", "0.06 1.50"},
      {"<City>, <Keywords>", exif["City"].toString() + ", " + exif["Keywords"].toString()},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandImageInfoMask(c.Mask, source), c.Text) << c.Mask;
  // The position as degrees, minutes and seconds.
  const QString gps = ExpandImageInfoMask("<GPS Latitude,Longitude>", source);
  EXPECT_TRUE(gps.startsWith("48 51 ")) << gps.toStdString();
  EXPECT_TRUE(gps.contains("N,2 17 ")) << gps.toStdString();
  EXPECT_TRUE(gps.endsWith("E")) << gps.toStdString();
}

}  // namespace
