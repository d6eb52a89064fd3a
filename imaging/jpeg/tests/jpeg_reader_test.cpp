// The JPEG reader against djpeg (same DCT method and scaling), the
// resolution, marker and scale rules, and hostile files.
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/jpeg/jpeg_markers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <jpeglib.h>

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace jpegtest;

namespace {

bool HaveCodecTools() { return ToolAvailable(QStringLiteral("cjpeg")) && ToolAvailable(QStringLiteral("djpeg")); }

// ---- Pixels equal djpeg's ----

struct TDecodeCase {
  const char* Name;
  int32_t Channels;
  QStringList CJpegArgs;
  TIOJPEGScale Scale;
  const char* DjpegScale;  // nullptr: full size
  TIOJPEGDctMethod Dct;
  const char* DjpegDct;
};

class JpegReaderPixels : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(JpegReaderPixels, EqualDjpeg) {
  if (!HaveCodecTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
  const TDecodeCase& c = GetParam();
  const TPnm source = MakePattern(203, 117, c.Channels, 7);
  const std::vector<uint8_t> jpeg = CJpeg(source, c.CJpegArgs);
  ASSERT_FALSE(jpeg.empty());
  QStringList args{QStringLiteral("-dct"), QLatin1String(c.DjpegDct)};
  if (c.DjpegScale) args << QStringLiteral("-scale") << QLatin1String(c.DjpegScale);
  TPnm expected;
  ASSERT_TRUE(DJpeg(jpeg, expected, args));

  TIEBitmap bitmap;
  TIOParams params;
  params.JPEG_Scale = c.Scale;
  params.JPEG_DCTMethod = c.Dct;
  params.NativePixelFormat = true;
  bool aborted = false;
  const int32_t rows = LoadBytes(jpeg, bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(rows, expected.Height);
  const TPnm got = BitmapToPnm(bitmap);
  EXPECT_EQ(MaxDifference(got, expected), 0);
  EXPECT_EQ(params.OriginalWidth, 203);
  EXPECT_EQ(params.OriginalHeight, 117);
  EXPECT_EQ(params.Width(), expected.Width);
  EXPECT_EQ(params.SamplesPerPixel, c.Channels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegReaderPixels,
    ::testing::Values(
        TDecodeCase{"rgb420", 3, {}, ioJPEG_FULLSIZE, nullptr, ioJPEG_ISLOW, "int"},
        TDecodeCase{"rgb444", 3, {"-sample", "1x1"}, ioJPEG_FULLSIZE, nullptr, ioJPEG_ISLOW, "int"},
        TDecodeCase{"rgb422", 3, {"-sample", "2x1"}, ioJPEG_FULLSIZE, nullptr, ioJPEG_ISLOW, "int"},
        TDecodeCase{"half", 3, {}, ioJPEG_HALF, "1/2", ioJPEG_ISLOW, "int"},
        TDecodeCase{"quarter", 3, {}, ioJPEG_QUARTER, "1/4", ioJPEG_ISLOW, "int"},
        TDecodeCase{"eighth", 3, {}, ioJPEG_EIGHTH, "1/8", ioJPEG_ISLOW, "int"},
        TDecodeCase{"fast", 3, {}, ioJPEG_FULLSIZE, nullptr, ioJPEG_IFAST, "fast"},
        TDecodeCase{"float", 3, {}, ioJPEG_FULLSIZE, nullptr, ioJPEG_FLOAT, "float"},
        TDecodeCase{"progressive", 3, {"-progressive"}, ioJPEG_FULLSIZE, nullptr, ioJPEG_ISLOW, "int"},
        TDecodeCase{"progressive_half", 3, {"-progressive"}, ioJPEG_HALF, "1/2", ioJPEG_ISLOW, "int"},
        TDecodeCase{"restart", 3, {"-restart", "1"}, ioJPEG_FULLSIZE, nullptr, ioJPEG_ISLOW, "int"},
        TDecodeCase{"rgb_coded", 3, {"-rgb"}, ioJPEG_FULLSIZE, nullptr, ioJPEG_ISLOW, "int"},
        TDecodeCase{"gray", 1, {}, ioJPEG_FULLSIZE, nullptr, ioJPEG_ISLOW, "int"},
        TDecodeCase{"gray_quarter", 1, {}, ioJPEG_QUARTER, "1/4", ioJPEG_ISLOW, "int"}),
    [](const ::testing::TestParamInfo<TDecodeCase>& i) { return std::string(i.param.Name); });

TEST(JpegReader, GreyIntoRGBContainerRepeatsTheSample) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(40, 30, 1));
  TPnm expected;
  ASSERT_TRUE(DJpeg(jpeg, expected));
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  ASSERT_EQ(bitmap.PixelFormat(), ie24RGB);
  const TPnm got = BitmapToPnm(bitmap);
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 40; x++)
      for (int c = 0; c < 3; c++) ASSERT_EQ(got.Row(y)[3 * x + c], expected.Row(y)[x]);
  EXPECT_EQ(params.JPEG_ColorSpace, ioJPEG_GRAYLEV);
}

// ---- Where the data starts ----

struct TPrefixCase {
  int32_t Junk;
  bool Reads;
};

class JpegReaderPrefix : public ::testing::TestWithParam<TPrefixCase> {};

TEST_P(JpegReaderPrefix, SearchesFor150Positions) {
  if (!HaveCodecTools()) GTEST_SKIP();
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(16, 16, 3));
  jpeg.insert(jpeg.begin(), size_t(GetParam().Junk), uint8_t(0x20));
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  const int32_t rows = LoadBytes(jpeg, bitmap, params, aborted);
  EXPECT_EQ(!aborted, GetParam().Reads);
  EXPECT_EQ(rows, GetParam().Reads ? 16 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegReaderPrefix,
                         ::testing::Values(TPrefixCase{0, true}, TPrefixCase{10, true}, TPrefixCase{149, true},
                                           TPrefixCase{150, false}));

// ---- Resolution ----

struct TDensityCase {
  const char* Name;
  uint8_t Unit;
  uint16_t X, Y;
  int32_t DpiX, DpiY;  // 0: the global default
};

class JpegReaderDensity : public ::testing::TestWithParam<TDensityCase> {};

TEST_P(JpegReaderDensity, JfifDensity) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const TDensityCase& c = GetParam();
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(16, 16, 3));
  SetJfifDensity(jpeg, c.Unit, c.X, c.Y);
  TIEBitmap bitmap;
  TIOParams params;
  params.SetDpiX(123);
  params.SetDpiY(124);
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted, true);
  ASSERT_FALSE(aborted);
  const int32_t def = IEGetGlobalSettings()->DefaultDpiX();
  EXPECT_EQ(params.DpiX(), c.DpiX ? c.DpiX : def);
  EXPECT_EQ(params.DpiY(), c.DpiY ? c.DpiY : def);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegReaderDensity,
                         ::testing::Values(TDensityCase{"inch", 1, 300, 200, 300, 200},
                                           TDensityCase{"cm", 2, 118, 40, 299, 101},
                                           // An aspect ratio only: 1 stays 1 for the loader to replace.
                                           TDensityCase{"aspect", 0, 1, 1, 1, 1},
                                           TDensityCase{"unknown_unit", 7, 50, 50, 123, 124}),
                         [](const ::testing::TestParamInfo<TDensityCase>& i) { return std::string(i.param.Name); });

struct TExifDpiCase {
  const char* Name;
  uint8_t JfifUnit;
  uint16_t JfifDensity;
  const char* ExifUnit;  // exiftool's ResolutionUnit value
  const char* ExifResolution;
  int32_t Dpi;
};

class JpegReaderExifDpi : public ::testing::TestWithParam<TExifDpiCase> {};

TEST_P(JpegReaderExifDpi, ExifResolutionWhenJfifGivesOnlyAnAspect) {
  if (!HaveCodecTools() || !ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP();
  const TExifDpiCase& c = GetParam();
  QTemporaryDir dir;
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(16, 16, 3));
  SetJfifDensity(jpeg, c.JfifUnit, c.JfifDensity, c.JfifDensity);
  jpeg = ExifTool(jpeg,
                  {QStringLiteral("-EXIF:ResolutionUnit#=") + QLatin1String(c.ExifUnit),
                   QStringLiteral("-EXIF:XResolution=") + QLatin1String(c.ExifResolution),
                   QStringLiteral("-EXIF:YResolution=") + QLatin1String(c.ExifResolution),
                   QStringLiteral("-EXIF:Make=Test"), QStringLiteral("-EXIF:Model=Test"),
                   QStringLiteral("-EXIF:DateTimeOriginal=2020:01:02 03:04:05"),
                   QStringLiteral("-EXIF:ExposureTime=0.01"), QStringLiteral("-EXIF:FNumber=2.8")},
                  dir.path());
  ASSERT_FALSE(jpeg.empty());
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted, true);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(params.DpiX(), c.Dpi);
  EXPECT_EQ(params.DpiY(), c.Dpi);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegReaderExifDpi,
                         ::testing::Values(TExifDpiCase{"aspect_exif_inch", 0, 1, "2", "72", 72},
                                           TExifDpiCase{"aspect_exif_cm", 0, 1, "3", "28.35", 72},
                                           TExifDpiCase{"jfif_wins", 1, 300, "2", "72", 300}),
                         [](const ::testing::TestParamInfo<TExifDpiCase>& i) { return std::string(i.param.Name); });

// ---- Kept markers ----

TEST(JpegReader, KeepsEveryMarkerButTheFirstApp0) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> jpeg =
      Splice(CJpeg(MakePattern(16, 16, 3)),
             {{0xE0, Bytes("SECOND")}, {0xFE, Bytes("a comment")}, {0xEE, Bytes("Adobe\0\x64"sv)}, {0xEF, {}}}, 1);
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  TIEMarkerList* list = params.JPEG_MarkerList();
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->MarkerType(0), 0xE0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list->MarkerData(0)), size_t(list->MarkerLength(0))),
            "SECOND");
  EXPECT_EQ(list->MarkerType(1), 0xFE);
  EXPECT_EQ(list->MarkerType(2), 0xEE);
  EXPECT_EQ(list->MarkerType(3), 0xEF);
  EXPECT_EQ(list->MarkerLength(3), 0);
}

// A parameters-only read walks the header itself and must keep what the
// library's own header read keeps: every segment, whole, in file order.
namespace {

// The marker list of Params as (code, bytes) pairs.
std::vector<std::pair<int32_t, std::vector<uint8_t>>> MarkersOf(TIOParams& Params) {
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> out;
  TIEMarkerList* list = Params.JPEG_MarkerList();
  for (int32_t i = 0; i < list->Count(); i++) {
    const uint8_t* d = list->MarkerData(i);
    out.emplace_back(list->MarkerType(i), d == nullptr ? std::vector<uint8_t>()
                                                       : std::vector<uint8_t>(d, d + list->MarkerLength(i)));
  }
  return out;
}

// Segments as large as a segment can be, with ICC chunks among them.
std::vector<uint8_t> WithLargeSegments() {
  std::vector<TSegment> segments;
  std::vector<uint8_t> profile = ReadFileBytes(IEICCBuiltInProfilePath(TIEICCBuiltIn::sRGB));
  const size_t half = profile.size() / 2;
  for (uint8_t part : {1, 2}) {
    std::vector<uint8_t> chunk = Bytes("ICC_PROFILE\0"sv);
    chunk.push_back(part);
    chunk.push_back(2);
    chunk.insert(chunk.end(), profile.begin() + (part == 1 ? 0 : long(half)),
                 part == 1 ? profile.begin() + long(half) : profile.end());
    segments.push_back({0xE2, chunk});
  }
  for (uint8_t code : {0xE5, 0xE6, 0xE7, 0xE8}) {
    std::vector<uint8_t> payload(static_cast<size_t>(kIEJpegMaxSegmentPayload));
    for (size_t i = 0; i < payload.size(); i++) payload[i] = uint8_t(i * code + (i >> 8));
    segments.push_back({code, payload});
  }
  segments.push_back({0xFE, Bytes("after the large ones")});
  segments.push_back({0xEA, {}});
  return Splice(CJpeg(MakePattern(40, 24, 3)), segments, 1);
}

}  // namespace

TEST(JpegReader, ParametersOnlyKeepsLargeSegmentsAsTheFullReadDoes) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> jpeg = WithLargeSegments();
  TIEBitmap bitmap;
  TIOParams full, only;
  bool aborted = false;
  LoadBytes(jpeg, bitmap, full, aborted);
  ASSERT_FALSE(aborted);
  LoadBytes(jpeg, bitmap, only, aborted, true);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(only.Width(), 40);
  EXPECT_EQ(only.Height(), 24);
  EXPECT_EQ(only.JPEG_ColorSpace, full.JPEG_ColorSpace);
  EXPECT_EQ(only.DpiX(), full.DpiX());
  const auto markers = MarkersOf(only);
  ASSERT_EQ(markers.size(), 8u);
  EXPECT_EQ(markers, MarkersOf(full));
  EXPECT_EQ(markers[2].second.size(), size_t(kIEJpegMaxSegmentPayload));
  ASSERT_TRUE(only.InputICCProfile()->IsValid());
  EXPECT_EQ(only.InputICCProfile()->RawLength(), full.InputICCProfile()->RawLength());
}

// A parameters-only read takes the header in one walk: nothing of the
// compressed data behind the scan header is read (only the walk's own small
// buffer may reach into it), and every field comes out as the full read's.
TEST(JpegReader, ParametersOnlyReadsNoCompressedData) {
  if (!HaveCodecTools()) GTEST_SKIP();
  // A stream that notes the furthest byte a read reached.
  class TReachStream : public TReadOnlyMemoryStream {
   public:
    using TReadOnlyMemoryStream::TReadOnlyMemoryStream;
    int64_t Read(void* Buffer, int64_t Count) override {
      const int64_t got = TReadOnlyMemoryStream::Read(Buffer, Count);
      Reach = std::max(Reach, Position());
      return got;
    }
    int64_t Reach = 0;
  };
  for (const char* kind : {"baseline", "progressive", "grey"}) {
    SCOPED_TRACE(kind);
    const bool grey = std::string_view(kind) == "grey";
    const QStringList args = std::string_view(kind) == "progressive" ? QStringList{QStringLiteral("-progressive")} : QStringList{};
    std::vector<TSegment> segments;
    for (uint8_t code : {0xE5, 0xE6, 0xE7, 0xE8}) segments.push_back({code, std::vector<uint8_t>(35000, code)});
    const std::vector<uint8_t> jpeg = Splice(CJpeg(MakePattern(1200, 900, grey ? 1 : 3), args), segments, 1);
    size_t scanEnd = 2;
    while (jpeg[scanEnd + 1] != 0xDA) scanEnd += 2 + ((size_t(jpeg[scanEnd + 2]) << 8) | jpeg[scanEnd + 3]);
    scanEnd += 2 + ((size_t(jpeg[scanEnd + 2]) << 8) | jpeg[scanEnd + 3]);
    ASSERT_GT(jpeg.size(), scanEnd + 20000) << "the fixture needs compressed data to leave alone";

    TReachStream stream(jpeg.data(), int64_t(jpeg.size()));
    TIEBitmap bitmap;
    TIOParams only, full;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    IEReadJpegStream(&stream, &bitmap, &only, progress, true);
    ASSERT_FALSE(aborted);
    EXPECT_LE(stream.Reach, int64_t(scanEnd) + 4096);
    LoadBytes(jpeg, bitmap, full, aborted);
    ASSERT_FALSE(aborted);
    EXPECT_EQ(only.Width(), 1200);
    EXPECT_EQ(only.Height(), 900);
    EXPECT_EQ(only.JPEG_ColorSpace, full.JPEG_ColorSpace);
    EXPECT_EQ(only.SamplesPerPixel, full.SamplesPerPixel);
    EXPECT_EQ(only.JPEG_Progressive, full.JPEG_Progressive);
    EXPECT_EQ(only.DpiX(), full.DpiX());
    EXPECT_EQ(only.JPEG_WarningTot, full.JPEG_WarningTot);
    EXPECT_EQ(MarkersOf(only), MarkersOf(full));
  }
}

// Reads Jpeg in full into Full and for its parameters only into Only: the
// parameters-only read must stop, as the full one does, with the same markers.
void ExpectBothReadsStopAlike(const std::vector<uint8_t>& Jpeg, TIOParams& Full, TIOParams& Only) {
  TIEBitmap bitmap;
  bool fullAborted = false, onlyAborted = false;
  LoadBytes(Jpeg, bitmap, Full, fullAborted);
  LoadBytes(Jpeg, bitmap, Only, onlyAborted, true);
  EXPECT_TRUE(onlyAborted);
  EXPECT_EQ(onlyAborted, fullAborted);
  EXPECT_EQ(MarkersOf(Only), MarkersOf(Full));
}

TEST(JpegReader, ParametersOnlyOfCutOffSegmentsEndsAsTheFullReadDoes) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> whole = WithLargeSegments();
  // Cut inside the third large segment, inside the length word of the
  // fourth, just after its marker's FF, and just after the start of image.
  const size_t fourth = SegmentOffset(whole, 6);
  for (size_t cut : {fourth - 1000, fourth + 3, fourth + 1, size_t(3)}) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> jpeg(whole.begin(), whole.begin() + long(cut));
    TIOParams full, only;
    ExpectBothReadsStopAlike(jpeg, full, only);
  }
}

TEST(JpegReader, ParametersOnlyOfAHeaderTheLibraryRefusesEndsAsTheFullReadDoes) {
  if (!HaveCodecTools()) GTEST_SKIP();
  // A quantisation table with an index the library refuses, after the markers.
  std::vector<uint8_t> jpeg = WithLargeSegments();
  const size_t at = SegmentOffset(jpeg, 8);
  const std::vector<uint8_t> bad = SegmentBytes({0xDB, {0x05, 0x01}});
  jpeg.insert(jpeg.begin() + long(at), bad.begin(), bad.end());
  TIOParams full, only;
  ExpectBothReadsStopAlike(jpeg, full, only);
  EXPECT_EQ(only.JPEG_WarningTot, full.JPEG_WarningTot);
}

// ---- Reduction ----

struct TAutoScaleCase {
  int32_t W, H, ToW, ToH, Scale;
};

class JpegAutoScale : public ::testing::TestWithParam<TAutoScaleCase> {};

TEST_P(JpegAutoScale, LargestReductionCoveringTheTarget) {
  const TAutoScaleCase& c = GetParam();
  EXPECT_EQ(IEJpegAutoScale(c.W, c.H, c.ToW, c.ToH), c.Scale);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegAutoScale,
                         ::testing::Values(TAutoScaleCase{4000, 3000, 300, 300, 8}, TAutoScaleCase{4000, 3000, 0, 300, 1},
                                           TAutoScaleCase{4000, 3000, 300, -1, 1},
                                           TAutoScaleCase{4000, 3000, 1000, 1000, 4},
                                           TAutoScaleCase{4000, 3000, 1001, 1000, 2},
                                           TAutoScaleCase{4000, 3000, 2001, 2000, 1},
                                           TAutoScaleCase{1000, 800, 300, 300, 2}, TAutoScaleCase{16, 16, 1, 1, 8},
                                           TAutoScaleCase{16, 16, 5000, 5000, 1}));

TEST(JpegReader, AutomaticScaleDecodesReduced) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(800, 600, 3));
  TPnm expected;
  ASSERT_TRUE(DJpeg(jpeg, expected, {QStringLiteral("-scale"), QStringLiteral("1/8")}));
  TIEBitmap bitmap;
  TIOParams params;
  params.JPEG_Scale = ioJPEG_AUTOCALC;
  params.LoadToWidth = 100;
  params.LoadToHeight = 75;
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(params.JPEG_Scale_Used, 8);
  EXPECT_EQ(bitmap.Width(), 100);
  EXPECT_EQ(bitmap.Height(), 75);
  EXPECT_EQ(MaxDifference(BitmapToPnm(bitmap), expected), 0);
  EXPECT_EQ(params.OriginalWidth, 800);
}

TEST(JpegReader, ThumbnailRequestWithoutExifThumbnailDecodesReduced) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(1000, 800, 3));
  TIEBitmap bitmap;
  TIOParams params;
  params.SetJPEG_GetExifThumbnail(true);
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(bitmap.Width(), 500);
  EXPECT_EQ(bitmap.Height(), 400);
  EXPECT_EQ(params.JPEG_Scale, ioJPEG_FULLSIZE);
  EXPECT_TRUE(params.JPEG_GetExifThumbnail());

  // As a thumbnail maker asks: the size already read, and the box the
  // decode is to reduce to, which looking for the EXIF thumbnail keeps.
  TIOParams sized;
  sized.SetWidth(1000);
  sized.SetHeight(800);
  sized.JPEG_Scale = ioJPEG_AUTOCALC;
  sized.LoadToWidth = 120;
  sized.LoadToHeight = 120;
  sized.SetJPEG_GetExifThumbnail(true);
  LoadBytes(jpeg, bitmap, sized, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(sized.JPEG_Scale_Used, 8);
  EXPECT_EQ(bitmap.Width(), 125);
  EXPECT_EQ(bitmap.Height(), 100);
}

TEST(JpegReader, ThumbnailRequestTakesTheExifThumbnail) {
  if (!HaveCodecTools() || !ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP();
  QTemporaryDir dir;
  const QString thumb = dir.filePath(QStringLiteral("thumb.jpg"));
  ASSERT_TRUE(WriteFileBytes(thumb, CJpeg(MakePattern(40, 30, 3, 9))));
  const std::vector<uint8_t> jpeg = ExifTool(CJpeg(MakePattern(400, 300, 3)),
                                             {QStringLiteral("-EXIF:Make=Cam"), QStringLiteral("-ThumbnailImage<=") + thumb},
                                             dir.path());
  ASSERT_FALSE(jpeg.empty());
  TIEBitmap bitmap;
  TIOParams params;
  params.SetJPEG_GetExifThumbnail(true);
  bool aborted = false;
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(bitmap.Width(), 40);
  EXPECT_EQ(bitmap.Height(), 30);
}

TEST(JpegReader, ParametersOnlyLeavesTheContainerAlone) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(64, 48, 3), {QStringLiteral("-progressive")});
  TIEBitmap bitmap;
  bitmap.Allocate(5, 7, ie8g, 0.0, 255);
  TIOParams params;
  params.JPEG_Scale = ioJPEG_HALF;
  bool aborted = false;
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted, true), 0);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(bitmap.Width(), 5);
  EXPECT_EQ(bitmap.PixelFormat(), ie8g);
  EXPECT_EQ(params.Width(), 64);
  EXPECT_EQ(params.Height(), 48);
  EXPECT_TRUE(params.JPEG_Progressive);
  EXPECT_EQ(params.JPEG_ColorSpace, ioJPEG_YCbCr);
  EXPECT_EQ(params.ImageCount(), 1);
}

// ---- Damaged data ----

TEST(JpegReader, TruncatedDataDecodesWithWarnings) {
  if (!HaveCodecTools()) GTEST_SKIP();
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(256, 256, 3));
  jpeg.resize(jpeg.size() / 2);
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), 256);
  EXPECT_FALSE(aborted);
  EXPECT_GT(params.JPEG_WarningTot, 0);
  EXPECT_NE(params.JPEG_WarningCode, 0);
}

TEST(JpegReader, GarbageAfterTheStartAborts) {
  std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0x01, 0x02, 0x03};
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), 0);
  EXPECT_TRUE(aborted);
}

// A tiny file claiming 60000 x 60000 pixels is refused before anything is
// allocated, saying why, while its header still reads.
TEST(JpegReader, GiganticClaimOfATinyFileIsRefused) {
  if (!HaveCodecTools()) GTEST_SKIP();
  ProgressTakeFailure();
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(16, 16, 3));
  for (size_t i = 2; i + 9 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0xEA;  // 60000 x 60000
      jpeg[i + 6] = 0x60;
      jpeg[i + 7] = 0xEA;
      jpeg[i + 8] = 0x60;
      break;
    }
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), 0);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(params.OriginalWidth, 60000);
  EXPECT_EQ(ProgressTakeFailure(),
            "JPEG image too large: 60000 x 60000 pixels, more than the limit of 2000000000 pixels");
  EXPECT_TRUE(bitmap.IsEmpty());

  // Without the pixel limit the memory checks refuse it.
  IESetJpegMaxPixels(0);
  IESetImageBlockLimit(int64_t(1) << 30);
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), 0);
  IESetImageBlockLimit(0);
  IESetJpegMaxPixels(-1);
  EXPECT_EQ(IEJpegMaxPixels(), int64_t(2000) * 1000 * 1000);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(),
            "JPEG image too large: 60000 x 60000 pixels need 10800000000 bytes, more than the image block limit of "
            "1073741824 bytes");
  // The header alone still reads.
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted, true), 0);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(params.Width(), 60000);
}

// Images within the pixel limit that cannot be decoded here are refused with
// what ran out, never as damaged: a 22500 x 33300 progressive header (its
// coefficients would take 1.5 GB of the library's working memory), and a
// small image whose container cannot be had under a lowered block limit.
TEST(JpegReader, UndecodableSizesSayWhatRanOut) {
  if (!HaveCodecTools()) GTEST_SKIP();
  ProgressTakeFailure();
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(16, 16, 1), {QStringLiteral("-progressive")});
  bool patched = false;
  for (size_t i = 2; i + 9 < jpeg.size() && !patched; i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = 0x82, jpeg[i + 6] = 0x14;  // 33300 rows
      jpeg[i + 7] = 0x57, jpeg[i + 8] = 0xE4;  // 22500 columns
      patched = true;
    }
  ASSERT_TRUE(patched);
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), 0);
  EXPECT_TRUE(aborted);
  const std::string why = ProgressTakeFailure();
  // A host short of memory refuses it earlier, for that reason.
  if (why.find("memory available") == std::string::npos) {
    EXPECT_EQ(why, "JPEG image too large: 22500 x 33300 pixels need more than the 1073741824 bytes of working memory "
                   "the JPEG library may take");
  }
  EXPECT_TRUE(bitmap.IsEmpty());

  // 64 x 48 grey as 24-bit pixels: 9216 bytes, within a limit of as much,
  // but a block of that size needs a little more, and the container may
  // neither split it nor move it to disk.
  const std::vector<uint8_t> small = CJpeg(MakePattern(64, 48, 1));
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const bool fragments = settings->AutoFragmentBitmap(), disk = settings->AutoLocateOnDisk();
  settings->SetAutoFragmentBitmap(false);
  settings->SetAutoLocateOnDisk(false);
  IESetImageBlockLimit(64 * 48 * 3);
  EXPECT_EQ(LoadBytes(small, bitmap, params, aborted), 0);
  IESetImageBlockLimit(0);
  settings->SetAutoFragmentBitmap(fragments);
  settings->SetAutoLocateOnDisk(disk);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(), "JPEG image too large: 64 x 48 pixels need 9216 bytes, which could not be allocated "
                                   "in memory or in a temporary file");
  // With the default limit it loads.
  EXPECT_EQ(LoadBytes(small, bitmap, params, aborted), 48);
  EXPECT_FALSE(aborted);
}

// The same poster-sized progressive frame shows at one eighth, as a preview
// asks for it: its first blocks, the only data the patched file holds, give
// the pixels libjpeg's own eighth of the small original gives (exactly,
// but where the library keeps finer chroma), and the missing rest is a
// warning, not a refusal.
struct TPosterCase {
  const char* Name;
  int32_t Channels, Side;  // of the small, square original
  const char* Sampling;
  int32_t Mcu;  // output pixels an MCU is wide and high
  // The poster is 22500 pixels wide and as high as its coefficients need to
  // pass the library's working memory.
  int32_t PosterHeight;
  double MaxMean;
};

class JpegReaderPoster : public ::testing::TestWithParam<TPosterCase> {};

TEST_P(JpegReaderPoster, ShowsAtOneEighthFromItsDCScans) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const TPosterCase& c = GetParam();
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(c.Side, c.Side, c.Channels, 3),
                                    {QStringLiteral("-progressive"), QStringLiteral("-sample"), QLatin1String(c.Sampling)});
  TPnm expected;
  ASSERT_TRUE(DJpeg(jpeg, expected, {QStringLiteral("-scale"), QStringLiteral("1/8")}));
  bool patched = false;
  for (size_t i = 2; i + 9 < jpeg.size() && !patched; i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = uint8_t(c.PosterHeight >> 8), jpeg[i + 6] = uint8_t(c.PosterHeight);
      jpeg[i + 7] = 0x57, jpeg[i + 8] = 0xE4;  // 22500 columns
      patched = true;
    }
  ASSERT_TRUE(patched);
  ProgressTakeFailure();
  TIEBitmap bitmap;
  TIOParams params;
  {
    // In full the library refuses it.
    bool refused = false;
    EXPECT_EQ(LoadBytes(jpeg, bitmap, params, refused), 0);
    EXPECT_TRUE(refused);
    EXPECT_NE(ProgressTakeFailure().find("working memory"), std::string::npos);
  }
  params.JPEG_Scale = ioJPEG_EIGHTH;
  params.NativePixelFormat = true;
  bool aborted = false;
  const int32_t height = (c.PosterHeight + 7) / 8;
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), height);
  EXPECT_FALSE(aborted) << ProgressTakeFailure();
  ASSERT_EQ(bitmap.Width(), 2813);
  ASSERT_EQ(bitmap.Height(), height);
  EXPECT_EQ(bitmap.PixelFormat(), c.Channels == 1 ? ie8g : ie24RGB);
  EXPECT_EQ(params.Width(), 2813);
  EXPECT_GT(params.JPEG_WarningTot, 0);
  // The original's MCUs, in the order the scans send them, are the first
  // ones of the poster's top MCU row.
  TPnm head = expected;
  const int32_t m = c.Mcu, mcusWide = expected.Width / m;
  for (int32_t oy = 0; oy < expected.Height; oy++)
    for (int32_t ox = 0; ox < expected.Width; ox++) {
      const int32_t px = ((oy / m) * mcusWide + ox / m) * m + ox % m;
      const auto* row = static_cast<const uint8_t*>(bitmap.Scanline(oy % m));
      for (int32_t k = 0; k < c.Channels; k++)  // the container's rows are blue first
        head.Row(oy)[ox * c.Channels + k] = row[px * c.Channels + (c.Channels == 3 ? 2 - k : k)];
    }
  if (c.MaxMean == 0) EXPECT_EQ(MaxDifference(head, expected), 0);
  else EXPECT_LE(MeanDifference(head, expected), c.MaxMean);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegReaderPoster,
                         ::testing::Values(TPosterCase{"grey", 1, 16, "1x1", 1, 33300, 0},
                                           TPosterCase{"colour444", 3, 32, "1x1", 1, 8200, 0},
                                           // libjpeg's eighth keeps chroma at 8 x 8 pixels
                                           // where one DC covers 16 x 16.
                                           TPosterCase{"colour420", 3, 64, "2x2", 2, 16400, 8.0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A large image whose data is far smaller than its pixel count (a uniform
// grey, arithmetic-coded and progressive: a few hundred bytes for 144
// megapixels) is an ordinary JPEG and loads, and a limit set lower refuses it
// by name. Made here from a PGM file in a temporary folder.
TEST(JpegReader, LargeUniformProgressiveImageLoads) {
  if (!HaveCodecTools()) GTEST_SKIP();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pgm = dir.filePath(QStringLiteral("uniform.pgm"));
  const QString jpg = dir.filePath(QStringLiteral("uniform.jpg"));
  constexpr int32_t kSide = 12000;
  {
    QFile f(pgm);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("P5\n12000 12000\n255\n"));
    const QByteArray row(kSide, char(100));
    for (int32_t y = 0; y < kSide; ++y) ASSERT_EQ(f.write(row), kSide);
  }
  ASSERT_TRUE(RunTool(QStringLiteral("cjpeg"), {QStringLiteral("-grayscale"), QStringLiteral("-progressive"),
                                                  QStringLiteral("-arithmetic"), QStringLiteral("-outfile"), jpg, pgm}));
  QFile::remove(pgm);
  const std::vector<uint8_t> jpeg = ReadFileBytes(jpg);
  // Far below one byte per 512 pixels.
  ASSERT_LT(jpeg.size(), size_t(kSide) * kSide / 512 / 10);

  TIEBitmap bitmap;
  TIOParams params;
  params.NativePixelFormat = true;  // one byte a pixel keeps the test's memory down
  bool aborted = false;
  ProgressTakeFailure();
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), kSide);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(ProgressTakeFailure(), "");
  ASSERT_EQ(bitmap.Width(), kSide);
  ASSERT_EQ(bitmap.Height(), kSide);
  EXPECT_EQ(bitmap.PixelFormat(), ie8g);
  for (int32_t y : {0, kSide / 2, kSide - 1})
    for (int32_t x : {0, kSide / 3, kSide - 1}) EXPECT_NEAR(static_cast<const uint8_t*>(bitmap.Scanline(y))[x], 100, 1);
  bitmap.FreeImage(true);

  IESetJpegMaxPixels(int64_t(kSide) * kSide - 1);
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted), 0);
  IESetJpegMaxPixels(-1);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(),
            "JPEG image too large: 12000 x 12000 pixels, more than the limit of 143999999 pixels");
  // The size is known without decoding.
  EXPECT_EQ(LoadBytes(jpeg, bitmap, params, aborted, true), 0);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(params.Width(), kSide);
  EXPECT_EQ(params.Height(), kSide);
}

// A progressive stream whose last scan repeats over and over: the library
// warns at each repeat; the read stops with an error instead of running on.
TEST(JpegReader, EndlessScansAreStopped) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(64, 64, 1), {QStringLiteral("-progressive")});
  // The last scan: from the last SOS to the EOI.
  size_t lastSos = 0;
  for (size_t i = 2; i + 1 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) lastSos = i;
  ASSERT_GT(lastSos, 0u);
  std::vector<uint8_t> endless(jpeg.begin(), jpeg.end() - 2);
  for (int i = 0; i < 3000; i++) endless.insert(endless.end(), jpeg.begin() + long(lastSos), jpeg.end() - 2);
  endless.push_back(0xFF);
  endless.push_back(0xD9);
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  LoadBytes(endless, bitmap, params, aborted);
  EXPECT_TRUE(aborted);
}

// Every hostile or damaged JPEG of the sample collections, full and
// parameters only: failure or success both fine, no sanitizer report.
TEST(JpegReader, HostileSamplesEndCleanly) {
  QStringList files;
  for (const QString& root : {QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images"),
                             QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/corrupt")}) {
    QDirIterator it(root, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPG")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
  }
  if (files.isEmpty()) GTEST_SKIP() << "sample images not installed";
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    const std::vector<uint8_t> jpeg = ReadFileBytes(f);
    for (bool paramsOnly : {true, false}) {
      TIEBitmap bitmap;
      TIOParams params;
      bool aborted = false;
      try {
        LoadBytes(jpeg, bitmap, params, aborted, paramsOnly);
      } catch (const EIEException&) {
        // A clean failure.
      }
    }
  }
}

// ---- Real camera files ----

const QString kGoexif = QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples");

// exiftool's numbers for every sample, keyed by file name.
QJsonObject ExifToolByFile(const QStringList& Files, const QStringList& Tags) {
  QByteArray out;
  RunTool(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-n")} +
                                          Tags + Files,
          &out);
  QJsonObject byFile;
  for (const QJsonValue& v : QJsonDocument::fromJson(out).array()) {
    const QJsonObject o = v.toObject();
    byFile.insert(QDir(o.value(QStringLiteral("SourceFile")).toString()).dirName(), o);
  }
  return byFile;
}

TEST(JpegReaderCamera, SizeAndOrientationAsExiftoolReports) {
  const QStringList files =
      QDir(kGoexif).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  if (files.isEmpty() || !ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "samples or exiftool missing";
  QStringList paths;
  for (const QString& f : files) paths << QDir(kGoexif).filePath(f);
  const QJsonObject expected = ExifToolByFile(
      paths, {QStringLiteral("-File:ImageWidth"), QStringLiteral("-File:ImageHeight"), QStringLiteral("-IFD0:Orientation")});
  int withSize = 0, withOrientation = 0;
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    const QJsonObject e = expected.value(f).toObject();
    TIEBitmap bitmap;
    TIOParams params;
    bool aborted = false;
    LoadBytes(ReadFileBytes(QDir(kGoexif).filePath(f)), bitmap, params, aborted, true);
    if (e.contains(QStringLiteral("ImageWidth"))) {
      withSize++;
      EXPECT_FALSE(aborted);
      EXPECT_EQ(params.Width(), e.value(QStringLiteral("ImageWidth")).toInt());
      EXPECT_EQ(params.Height(), e.value(QStringLiteral("ImageHeight")).toInt());
      // The full decode at 1/8 agrees.
      TIOParams full;
      full.JPEG_Scale = ioJPEG_EIGHTH;
      LoadBytes(ReadFileBytes(QDir(kGoexif).filePath(f)), bitmap, full, aborted);
      EXPECT_EQ(bitmap.Width(), (e.value(QStringLiteral("ImageWidth")).toInt() + 7) / 8);
    }
    if (e.contains(QStringLiteral("Orientation"))) {
      withOrientation++;
      EXPECT_EQ(params.EXIF_Orientation(), e.value(QStringLiteral("Orientation")).toInt());
    }
  }
  EXPECT_GT(withSize, 5);
  EXPECT_GT(withOrientation, 5);
}

struct TOrientationCase {
  const char* File;
  int32_t Width, Height;
};

class JpegReaderOrientation : public ::testing::TestWithParam<TOrientationCase> {};

// The upright image as ImageMagick turns it (-auto-orient).
TEST_P(JpegReaderOrientation, TurnedUprightLikeImageMagick) {
  const QString file = QDir(kGoexif).filePath(QLatin1String(GetParam().File));
  if (!QFile::exists(file) || !ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP();
  QByteArray out;
  ASSERT_TRUE(RunTool(QStringLiteral("convert"), {file, QStringLiteral("-auto-orient"), QStringLiteral("ppm:-")}, &out));
  TPnm expected;
  ASSERT_TRUE(ParsePnm(out, expected));
  TIEBitmap bitmap;
  TIOParams params;
  params.JPEG_EnableAdjustOrientation = true;
  bool aborted = false;
  LoadBytes(ReadFileBytes(file), bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(bitmap.Width(), GetParam().Width);
  EXPECT_EQ(bitmap.Height(), GetParam().Height);
  EXPECT_EQ(params.EXIF_Orientation(), 1);
  EXPECT_LT(MeanDifference(BitmapToPnm(bitmap), expected), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegReaderOrientation,
                         ::testing::Values(TOrientationCase{"f1-exif.jpg", 40, 80}, TOrientationCase{"f2-exif.jpg", 40, 80},
                                           TOrientationCase{"f3-exif.jpg", 40, 80}, TOrientationCase{"f4-exif.jpg", 40, 80},
                                           TOrientationCase{"f5-exif.jpg", 40, 80}, TOrientationCase{"f6-exif.jpg", 40, 80},
                                           TOrientationCase{"f7-exif.jpg", 40, 80}, TOrientationCase{"f8-exif.jpg", 40, 80}));

TEST(JpegReader, OrientationNotAppliedWithoutTheSwitch) {
  const QString file = QDir(kGoexif).filePath(QStringLiteral("f6-exif.jpg"));
  if (!QFile::exists(file)) GTEST_SKIP();
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  LoadBytes(ReadFileBytes(file), bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(bitmap.Width(), 80);
  EXPECT_EQ(params.EXIF_Orientation(), 6);
}

// ---- CMYK ----

TEST(JpegReader, CmykAndYcckIntoCmykOrRgb) {
  if (!ToolAvailable(QStringLiteral("convert")) || !ToolAvailable(QStringLiteral("djpeg"))) GTEST_SKIP();
  const TPnm source = MakePattern(48, 32, 3, 5);
  QByteArray out;
  ASSERT_TRUE(RunTool(QStringLiteral("convert"),
                      {QStringLiteral("ppm:-"), QStringLiteral("-colorspace"), QStringLiteral("CMYK"),
                       QStringLiteral("-quality"), QStringLiteral("95"), QStringLiteral("jpg:-")},
                      &out, EncodePnm(source)));
  const std::vector<uint8_t> jpeg(out.begin(), out.end());
  // ImageMagick's raw samples are ink coverage; the container keeps 255 as no ink.
  ASSERT_TRUE(RunTool(QStringLiteral("convert"), {QStringLiteral("jpg:-"), QStringLiteral("-depth"), QStringLiteral("8"),
                                                  QStringLiteral("cmyk:-")},
                      &out, QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()))));
  TIEBitmap bitmap;
  TIOParams params;
  params.NativePixelFormat = true;
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  ASSERT_EQ(bitmap.PixelFormat(), ieCMYK);
  EXPECT_EQ(params.SamplesPerPixel, 4);
  const TPnm cmyk = BitmapToPnm(bitmap);
  ASSERT_EQ(size_t(out.size()), cmyk.Data.size());
  int32_t worst = 0;
  for (size_t i = 0; i < cmyk.Data.size(); i++)
    worst = std::max(worst, std::abs(int32_t(cmyk.Data[i]) - (255 - int32_t(uint8_t(out[qsizetype(i)])))));
  EXPECT_LE(worst, 1);
  // Without the native format the rows come out as RGB.
  TIOParams rgbParams;
  LoadBytes(jpeg, bitmap, rgbParams, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
  EXPECT_TRUE(rgbParams.JPEG_ColorSpace == ioJPEG_YCbCrK || rgbParams.JPEG_ColorSpace == ioJPEG_CMYK);
}

// ---- The stored colour space a container knows ----

// A stream without a marker can hold RGB or YCbCr samples under the same
// component numbers; the caller's word decides then, and only then: a
// marker states the coding, whatever the caller assumed.
TEST(JpegReader, TheCallersColourSpaceDecidesOnlyWhereTheStreamIsSilent) {
  using S = TJPEGStoredColorSpace;
  struct TCase {
    const char* Name;
    TStreamCoding Coding;
    S Stored;
    TIOJPEGColorspace Recorded;
  } cases[] = {
      {"bare RGB said to be RGB", TStreamCoding::RGBBare, S::RGB, ioJPEG_RGB},
      {"bare YCbCr said to be YCbCr", TStreamCoding::YCbCrBare, S::YCbCr, ioJPEG_YCbCr},
      {"JFIF said to be RGB", TStreamCoding::YCbCrJfif, S::RGB, ioJPEG_YCbCr},
      {"Adobe RGB said to be YCbCr", TStreamCoding::RGBAdobe, S::YCbCr, ioJPEG_RGB},
      {"Adobe RGB, nothing said", TStreamCoding::RGBAdobe, S::FromStream, ioJPEG_RGB},
  };
  const TPnm source = MakePattern(40, 24, 3, 9);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> jpeg = EncodeStream(source, c.Coding);
    TMemoryStream s;
    s.WriteBuffer(jpeg.data(), int64_t(jpeg.size()));
    s.SetPosition(0);
    TIEBitmap bitmap;
    TIOParams params;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    LoadJPEGStream(&s, &bitmap, &params, progress, TJPEGReadOptions{.StoredColorSpace = c.Stored});
    ASSERT_FALSE(aborted);
    EXPECT_EQ(params.JPEG_ColorSpace, c.Recorded);
    // Chroma subsampling of the noisy pattern costs about two levels on
    // average; samples taken for the wrong space lie tens of levels off.
    EXPECT_LT(MeanDifference(BitmapToPnm(bitmap), source), 4.0);
  }
  // The fixture is ambiguous indeed: left to its guess, the decoder takes
  // the bare RGB samples for YCbCr.
  TIEBitmap guessed;
  TIOParams params;
  bool aborted = false;
  LoadBytes(EncodeStream(source, TStreamCoding::RGBBare), guessed, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(params.JPEG_ColorSpace, ioJPEG_YCbCr);
  EXPECT_GT(MeanDifference(BitmapToPnm(guessed), source), 20.0);
}

// ---- Abbreviated streams (JPEG in TIFF) ----

// Tables-only and image-only streams made with the library directly, as a
// TIFF writer does.
struct TAbbreviated {
  std::vector<uint8_t> Tables;
  std::vector<std::vector<uint8_t>> Images;
  std::vector<TPnm> Sources;
};

std::vector<uint8_t> ToBytes(unsigned char* Data, unsigned long Size) {
  std::vector<uint8_t> v(Data, Data + Size);
  free(Data);
  return v;
}

TAbbreviated MakeAbbreviated(int Count) {
  TAbbreviated a;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  c.image_width = 24;
  c.image_height = 16;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  jpeg_write_tables(&c);
  a.Tables = ToBytes(mem, size);
  for (int i = 0; i < Count; i++) {
    mem = nullptr;
    size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    jpeg_suppress_tables(&c, TRUE);
    jpeg_start_compress(&c, FALSE);
    TPnm src = MakePattern(24, 16, 3, uint32_t(40 + i));
    for (int32_t y = 0; y < 16; y++) {
      JSAMPROW row = src.Row(y);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    a.Images.push_back(ToBytes(mem, size));
    a.Sources.push_back(src);
  }
  jpeg_destroy_compress(&c);
  return a;
}

TEST(JpegReader, TablesStreamAndKeptCodec) {
  const TAbbreviated a = MakeAbbreviated(3);
  TMemoryStream tables;
  tables.WriteBuffer(a.Tables.data(), int64_t(a.Tables.size()));
  std::unique_ptr<TIEGenericJPEG> codec;
  for (size_t i = 0; i < a.Images.size(); i++) {
    SCOPED_TRACE(i);
    TMemoryStream image;
    image.WriteBuffer(a.Images[i].data(), int64_t(a.Images[i].size()));
    image.SetPosition(0);
    tables.SetPosition(0);
    TIEBitmap bitmap;
    TIOParams params;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    const bool last = i + 1 == a.Images.size();
    EXPECT_EQ(LoadJPEGStreamEx(&image, &tables, &bitmap, &params, progress, false, false, false, false, false, true, -1,
                               false, codec, !last),
              16);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(bool(codec), !last);
    EXPECT_LT(MeanDifference(BitmapToPnm(bitmap), a.Sources[i]), 3.0);
  }
  // Without the tables the image data cannot be decoded.
  TMemoryStream image;
  image.WriteBuffer(a.Images[0].data(), int64_t(a.Images[0].size()));
  image.SetPosition(0);
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  LoadJPEGStream(&image, nullptr, &bitmap, &params, progress, false, false, false, false, false, true, -1, false);
  EXPECT_TRUE(aborted);
}

TEST(JpegReader, MaxRowsStopsEarly) {
  if (!HaveCodecTools()) GTEST_SKIP();
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(32, 64, 3));
  TMemoryStream s;
  s.WriteBuffer(jpeg.data(), int64_t(jpeg.size()));
  s.SetPosition(0);
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_EQ(LoadJPEGStream(&s, &bitmap, &params, progress,
                           TJPEGReadOptions{.ReadMetadata = false, .ReadICCProfile = false, .MaxRows = 20}),
            20);
  EXPECT_FALSE(aborted);
}

// ---- Metadata from the markers ----

TEST(JpegReader, MetadataFromTheMarkers) {
  if (!HaveCodecTools() || !ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP();
  QTemporaryDir dir;
  const std::vector<uint8_t> jpeg = ExifTool(CJpeg(MakePattern(16, 16, 3)),
                                             {QStringLiteral("-IPTC:Keywords=kw1"), QStringLiteral("-XMP-dc:Title=T"),
                                              QStringLiteral("-EXIF:Make=Cam"), QStringLiteral("-EXIF:Model=M1")},
                                             dir.path());
  ASSERT_FALSE(jpeg.empty());
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(params.ReadIPTCField(2, 25), QStringLiteral("kw1"));
  EXPECT_NE(params.XMP_Info().find("T</rdf:li>"), std::string::npos);
  EXPECT_EQ(params.EXIF_Make, "Cam");
  EXPECT_EQ(params.EXIF_Model, "M1");
  // Switched off, nothing is parsed, but the markers are still kept.
  TIOParams quiet;
  quiet.GetMetaData = false;
  LoadBytes(jpeg, bitmap, quiet, aborted);
  EXPECT_TRUE(quiet.EXIF_Make.empty());
  EXPECT_GE(quiet.JPEG_MarkerList()->Count(), 3);
}

TEST(JpegReader, ProfileReachesTheContainer) {
  if (!HaveCodecTools() || !ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP();
  TIOParams withProfile;
  withProfile.InputICCProfile()->Assign_AdobeRGB1998();
  if (!withProfile.InputICCProfile()->IsValid()) GTEST_SKIP() << "no Adobe RGB profile installed";
  QTemporaryDir dir;
  const QString icc = dir.filePath(QStringLiteral("p.icc"));
  withProfile.InputICCProfile()->SaveToFile(icc);
  const std::vector<uint8_t> jpeg =
      ExifTool(CJpeg(MakePattern(16, 16, 3)), {QStringLiteral("-ICC_Profile<=") + icc}, dir.path());
  ASSERT_FALSE(jpeg.empty());
  const bool cms = IEGetGlobalSettings()->EnableCMS();
  IEGetGlobalSettings()->SetEnableCMS(false);
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  LoadBytes(jpeg, bitmap, params, aborted);
  IEGetGlobalSettings()->SetEnableCMS(cms);
  ASSERT_FALSE(aborted);
  ASSERT_TRUE(params.InputICCProfile()->IsValid());
  EXPECT_EQ(params.InputICCProfile()->RawLength(), withProfile.InputICCProfile()->RawLength());
  EXPECT_EQ(bitmap.ColorProfile()->RawLength(), withProfile.InputICCProfile()->RawLength());
  EXPECT_NE(params.JPEG_MarkerList()->IndexOf(0xE2), -1);
}

}  // namespace
