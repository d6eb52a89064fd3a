// A TIFF page's parameters without its pixels: how far a page's read gets on
// pages short of something, and a record's tags written alone as a TIFF
// that our reader and exiftool read back.
#include "imaging/metadata/tiff_params.h"

#include "imaging/metadata/io_params.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/tiff/tests/tiff_bytes_builder.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- How far a page's read gets ----------------------------------------------------------------

struct PageCase {
  const char* Name;
  std::function<Bytes()> Make;
  int32_t PageIndex;
  TTIFFPageRead Expected;
  int32_t ExpectedPages;
};

class TIFFPageParams : public ::testing::TestWithParam<PageCase> {};

TEST_P(TIFFPageParams, StopsWhereThePageIsShort) {
  const PageCase& c = GetParam();
  const Bytes bytes = c.Make();
  TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
  TIETIFFIFDReader main, exif, gps, interop;
  main.Stream = &stream;
  TIOParams params;
  params.SetImageIndex(c.PageIndex);
  int32_t pages = -1;
  TTIFFPageLayout layout;
  EXPECT_EQ(ReadTIFFPageParams({main, exif, gps, interop}, &params, {}, pages, layout), c.Expected);
  EXPECT_EQ(pages, c.ExpectedPages);
  if (c.Expected == TTIFFPageRead::Done) {
    EXPECT_EQ(params.Width(), 7);
    EXPECT_EQ(params.Height(), 5);
    EXPECT_EQ(layout.ImageWidth, 7);
    EXPECT_EQ(params.EXIF_Make, "Maker");
  }
}

// One page of Width x Height (0: no such tag) with BitsPerSample Bits.
Bytes Page(uint32_t Width, uint32_t Height, std::vector<uint16_t> Bits) {
  TiffBytesBuilder b;
  b.NewDirectory();
  if (Width > 0) b.Long(0, kTagImageWidth, {Width});
  if (Height > 0) b.Long(0, kTagImageLength, {Height});
  b.Short(0, kTagBitsPerSample, std::move(Bits));
  b.Ascii(0, 271, "Maker");  // Make
  return b.Build();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TIFFPageParams,
    ::testing::Values(PageCase{"Whole", [] { return Page(7, 5, {8, 8, 8}); }, 0, TTIFFPageRead::Done, 1},
                      PageCase{"NoHeader", [] { return Bytes{'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0}; }, 0,
                               TTIFFPageRead::NoHeader, 0},
                      PageCase{"PageBeyondTheChain", [] { return Page(7, 5, {8}); }, 1, TTIFFPageRead::NoPage, 1},
                      PageCase{"SamplesOfDifferentDepths", [] { return Page(7, 5, {8, 16, 8}); }, 0,
                               TTIFFPageRead::BitsDiffer, 1},
                      PageCase{"NoHeight", [] { return Page(7, 0, {8}); }, 0, TTIFFPageRead::NoSize, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- A record's tags alone ----------------------------------------------------------------------

struct ParamsCase {
  const char* Name;
  std::function<void(TIOParams&)> Fill;
  std::function<void(const TIOParams&)> Check;
  // exiftool's numbers (-n) for the tags it must find.
  std::vector<std::pair<const char*, QJsonValue>> Judge;
};

class TIFFParamsFile : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(TIFFParamsFile, IsReadBackByUsAndByExiftool) {
  const ParamsCase& c = GetParam();
  TIOParams source;
  c.Fill(source);
  TMemoryStream stream;
  bool aborting = false;
  IEWriteTIFFParams(&stream, source, aborting);
  ASSERT_FALSE(aborting);
  const Bytes bytes = stream.Bytes();
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'I', 'I', 42, 0}));

  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TIOParams read{TIOParams::TScratch{}};
  EXPECT_EQ(IEReadTIFFParams(&in, &read, false, false), 1);
  c.Check(read);

  if (!outside_tools::ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("params.tif"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(
      file, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))));
  QStringList args{QStringLiteral("-j"), QStringLiteral("-n")};
  for (const auto& [tag, value] : c.Judge) args << QStringLiteral("-") + QString::fromLatin1(tag);
  args << file;
  const auto result = outside_tools::RunInstalledTool(QStringLiteral("exiftool"), args);
  ASSERT_EQ(result.ExitCode, 0) << result.Err.toStdString();
  const QJsonObject tags = QJsonDocument::fromJson(result.Out).array().at(0).toObject();
  for (const auto& [tag, value] : c.Judge) EXPECT_EQ(tags.value(QString::fromLatin1(tag)), value) << tag;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TIFFParamsFile,
    ::testing::Values(
        ParamsCase{"DescriptionAndResolution",
                   [](TIOParams& P) {
                     P.TIFF_ImageDescription = "A page";
                     P.SetDpiX(150);
                     P.SetDpiY(75);
                   },
                   [](const TIOParams& P) {
                     EXPECT_EQ(P.TIFF_ImageDescription, "A page");
                     EXPECT_FALSE(P.EXIF_HasEXIFData);
                     EXPECT_EQ(P.DpiX(), 150);
                     EXPECT_EQ(P.DpiY(), 75);
                   },
                   {{"ImageDescription", QStringLiteral("A page")},
                    {"XResolution", 150},
                    {"YResolution", 75},
                    {"ResolutionUnit", 2}}},
        ParamsCase{"ExifGroupWithGps",
                   [](TIOParams& P) {
                     P.EXIF_HasEXIFData = true;
                     P.EXIF_Make = "Nikon";
                     P.EXIF_Model = "D70";
                     P.EXIF_DateTimeOriginal = "2021:02:03 04:05:06";
                     P.SetEXIF_FNumber(2.8);
                     P.EXIF_GPSVersionID = "2.2.0.0";
                     P.SetEXIF_GPSLatitude(48.5);
                     P.EXIF_GPSLatitudeRef = "N";
                   },
                   [](const TIOParams& P) {
                     EXPECT_TRUE(P.EXIF_HasEXIFData);
                     EXPECT_EQ(P.EXIF_Make, "Nikon");
                     EXPECT_EQ(P.EXIF_Model, "D70");
                     EXPECT_EQ(P.EXIF_DateTimeOriginal, "2021:02:03 04:05:06");
                     EXPECT_EQ(P.EXIF_FNumber(), 2.8);
                     EXPECT_NEAR(P.EXIF_GPSLatitude(), 48.5, 1e-6);
                   },
                   {{"Make", QStringLiteral("Nikon")},
                    {"Model", QStringLiteral("D70")},
                    {"DateTimeOriginal", QStringLiteral("2021:02:03 04:05:06")},
                    {"FNumber", 2.8},
                    {"GPSLatitude", 48.5}}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
