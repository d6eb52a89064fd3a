// The JPEG writer, judged by djpeg and ImageMagick: pixels within the
// codec's tolerance of the input, our reader equal to djpeg on our output,
// the header fields, markers and profile as written.
#include "imaging/jpeg/jpeg_writer.h"

#include "imaging/container/color_rows.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace jpegtest;

namespace {

std::vector<uint8_t> Save(TIEBitmap& Bitmap, TIOParams& Params, bool& Aborted) {
  TMemoryStream out;
  Aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(Aborted, true);
  SaveJPEGStream(&out, &Bitmap, &Params, progress);
  return StreamBytes(out);
}

// The frame header's components as (id, h, v) triples.
std::vector<std::array<int, 3>> FrameComponents(const std::vector<uint8_t>& Jpeg) {
  std::vector<std::array<int, 3>> out;
  size_t p = 2;
  while (p + 4 <= Jpeg.size() && Jpeg[p] == 0xFF) {
    const uint8_t code = Jpeg[p + 1];
    const size_t len = (size_t(Jpeg[p + 2]) << 8) | Jpeg[p + 3];
    if (code == 0xC0 || code == 0xC1 || code == 0xC2) {
      const int n = Jpeg[p + 9];
      for (int i = 0; i < n; i++)
        out.push_back({Jpeg[p + 10 + 3 * i], Jpeg[p + 11 + 3 * i] >> 4, Jpeg[p + 11 + 3 * i] & 15});
      break;
    }
    p += 2 + len;
  }
  return out;
}

bool IsProgressive(const std::vector<uint8_t>& Jpeg) {
  for (uint8_t c : SegmentCodes(Jpeg))
    if (c == 0xC2) return true;
  return false;
}

// ---- Colour spaces and coding choices ----

struct TWriteCase {
  const char* Name;
  TIOJPEGColorspace Space;
  TIOJPEGCromaSubsampling Sampling;
  bool Progressive, Optimal;
  int32_t Quality;
  int Components;
  int LumaH, LumaV;
  double MeanTolerance;
};

class JpegWriterSpaces : public ::testing::TestWithParam<TWriteCase> {};

TEST_P(JpegWriterSpaces, DecodesWithinTolerance) {
  const TWriteCase& c = GetParam();
  const TPnm source = MakePattern(97, 61, 3, 11);
  TIEBitmap bitmap;
  PnmToBitmap(source, bitmap);
  TIOParams params;
  params.JPEG_ColorSpace = c.Space;
  params.JPEG_CromaSubsampling = c.Sampling;
  params.JPEG_Progressive = c.Progressive;
  params.JPEG_OptimalHuffman = c.Optimal;
  params.JPEG_Quality = c.Quality;
  bool aborted = false;
  const std::vector<uint8_t> jpeg = Save(bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  ASSERT_GT(jpeg.size(), 100u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
  const auto comps = FrameComponents(jpeg);
  ASSERT_EQ(int(comps.size()), c.Components);
  EXPECT_EQ(comps[0][1], c.LumaH);
  EXPECT_EQ(comps[0][2], c.LumaV);
  // Chroma is never subsampled beyond the luminance factors.
  if (c.Components == 3) {
    for (size_t i = 1; i < comps.size(); i++) EXPECT_EQ(comps[i][1] * 10 + comps[i][2], 11);
  }
  EXPECT_EQ(IsProgressive(jpeg), c.Progressive);

  // Our reader reads back within tolerance.
  TIEBitmap back;
  TIOParams readParams;
  LoadBytes(jpeg, back, readParams, aborted);
  ASSERT_FALSE(aborted);
  TPnm ours = BitmapToPnm(back);
  if (c.Components == 3) {
    EXPECT_LT(MeanDifference(ours, source), c.MeanTolerance);
  }

  if (c.Components == 4) {
    // The CMYK samples: what the colour conversion made of the source, as
    // our reader and ImageMagick (ink coverage, so 255 minus ours) read them.
    TPnm expected;
    expected.Width = source.Width;
    expected.Height = source.Height;
    expected.Channels = 4;
    expected.Data.resize(size_t(source.Width) * size_t(source.Height) * 4);
    for (int32_t y = 0; y < source.Height; y++)
      IEConvertColorRow(bitmap.Scanline(y), iecmsBGR, expected.Row(y), iecmsCMYK, source.Width, nullptr);
    TIEBitmap cmyk;
    TIOParams cmykParams;
    cmykParams.NativePixelFormat = true;
    LoadBytes(jpeg, cmyk, cmykParams, aborted);
    ASSERT_FALSE(aborted);
    ASSERT_EQ(cmyk.PixelFormat(), ieCMYK);
    const TPnm samples = BitmapToPnm(cmyk);
    EXPECT_LT(MeanDifference(samples, expected), c.MeanTolerance);
    if (!ToolAvailable(QStringLiteral("convert"))) return;
    QByteArray out;
    ASSERT_TRUE(RunTool(QStringLiteral("convert"),
                        {QStringLiteral("jpg:-"), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("cmyk:-")},
                        &out, QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()))));
    ASSERT_EQ(size_t(out.size()), samples.Data.size());
    TPnm im = samples;
    for (size_t i = 0; i < im.Data.size(); i++) im.Data[i] = uint8_t(255 - uint8_t(out[qsizetype(i)]));
    EXPECT_LE(MaxDifference(im, samples), 1);
    return;
  }
  if (!ToolAvailable(QStringLiteral("djpeg"))) return;
  TPnm decoded;
  ASSERT_TRUE(DJpeg(jpeg, decoded));
  if (c.Space == ioJPEG_GRAYLEV) {
    ASSERT_EQ(decoded.Channels, 1);
    // Grey from the colour image with the usual luminance weights.
    for (int32_t y = 0; y < source.Height; y += 7)
      for (int32_t x = 0; x < source.Width; x += 7) {
        const uint8_t* p = source.Row(y) + 3 * x;
        const double lum = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        EXPECT_NEAR(decoded.Row(y)[x], lum, 12.0);
      }
    // Our reader expands the grey into all three channels.
    for (int32_t y = 0; y < source.Height; y++)
      for (int32_t x = 0; x < source.Width; x++) ASSERT_EQ(ours.Row(y)[3 * x], decoded.Row(y)[x]);
    return;
  }
  EXPECT_LT(MeanDifference(decoded, source), c.MeanTolerance);
  // Our reader gives exactly what djpeg gives for our file.
  EXPECT_EQ(MaxDifference(ours, decoded), 0);
  if (ToolAvailable(QStringLiteral("convert"))) {
    QByteArray out;
    ASSERT_TRUE(RunTool(QStringLiteral("convert"), {QStringLiteral("jpg:-"), QStringLiteral("ppm:-")}, &out,
                        QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()))));
    TPnm im;
    ASSERT_TRUE(ParsePnm(out, im));
    EXPECT_LT(MeanDifference(im, source), c.MeanTolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegWriterSpaces,
    ::testing::Values(TWriteCase{"ycbcr_high", ioJPEG_YCbCr, ioJPEG_HIGH, false, false, 90, 3, 2, 2, 3.0},
                      TWriteCase{"ycbcr_medium", ioJPEG_YCbCr, ioJPEG_MEDIUM, false, false, 90, 3, 2, 1, 3.0},
                      TWriteCase{"ycbcr_none", ioJPEG_YCbCr, ioJPEG_NONE, false, false, 90, 3, 1, 1, 2.5},
                      TWriteCase{"progressive", ioJPEG_YCbCr, ioJPEG_HIGH, true, false, 90, 3, 2, 2, 3.0},
                      TWriteCase{"optimal_huffman", ioJPEG_YCbCr, ioJPEG_HIGH, false, true, 90, 3, 2, 2, 3.0},
                      TWriteCase{"quality_100", ioJPEG_YCbCr, ioJPEG_NONE, false, false, 100, 3, 1, 1, 1.0},
                      TWriteCase{"quality_20", ioJPEG_YCbCr, ioJPEG_HIGH, false, false, 20, 3, 2, 2, 8.0},
                      TWriteCase{"rgb", ioJPEG_RGB, ioJPEG_HIGH, false, false, 90, 3, 1, 1, 3.0},
                      TWriteCase{"gray", ioJPEG_GRAYLEV, ioJPEG_HIGH, false, false, 90, 1, 1, 1, 3.0},
                      TWriteCase{"cmyk", ioJPEG_CMYK, ioJPEG_HIGH, false, false, 95, 4, 1, 1, 3.0},
                      TWriteCase{"ycck", ioJPEG_YCbCrK, ioJPEG_HIGH, false, false, 95, 4, 2, 2, 3.0}),
    [](const ::testing::TestParamInfo<TWriteCase>& i) { return std::string(i.param.Name); });

// ---- Container forms ----

TEST(JpegWriter, GreyContainerAsOneComponent) {
  const TPnm source = MakePattern(40, 30, 1);
  TIEBitmap bitmap;
  PnmToBitmap(source, bitmap);
  ASSERT_EQ(bitmap.PixelFormat(), ie8g);
  TIOParams params;
  params.JPEG_ColorSpace = ioJPEG_GRAYLEV;
  params.JPEG_Quality = 100;
  bool aborted = false;
  const std::vector<uint8_t> jpeg = Save(bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(FrameComponents(jpeg).size(), 1u);
  EXPECT_EQ(bitmap.PixelFormat(), ie8g);  // the caller's container is untouched
  if (!ToolAvailable(QStringLiteral("djpeg"))) return;
  TPnm decoded;
  ASSERT_TRUE(DJpeg(jpeg, decoded));
  ASSERT_EQ(decoded.Channels, 1);
  EXPECT_LE(MaxDifference(decoded, source), 3);
}

TEST(JpegWriter, AlphaIsMergedOverWhiteAndKept) {
  TIEBitmap bitmap;
  bitmap.Allocate(16, 16, ie24RGB, 0.0, 255);  // black
  TIEBitmap* alpha = bitmap.EnsureAlphaChannel();
  for (int32_t y = 0; y < 16; y++) {
    auto* row = static_cast<uint8_t*>(alpha->Scanline(y));
    for (int32_t x = 0; x < 16; x++) row[x] = y < 8 ? 0 : 255;  // top half transparent
  }
  TIOParams params;
  params.JPEG_Quality = 100;
  bool aborted = false;
  const std::vector<uint8_t> jpeg = Save(bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  EXPECT_TRUE(bitmap.HasAlphaChannel(false));
  EXPECT_EQ(static_cast<uint8_t*>(bitmap.AlphaChannelOpt()->Scanline(0))[0], 0);
  EXPECT_EQ(static_cast<uint8_t*>(bitmap.Scanline(0))[0], 0);
  TIEBitmap back;
  TIOParams readParams;
  LoadBytes(jpeg, back, readParams, aborted);
  ASSERT_FALSE(aborted);
  const TPnm img = BitmapToPnm(back);
  EXPECT_GE(img.Row(2)[20], 250);  // white where it was transparent
  EXPECT_LE(img.Row(13)[20], 5);   // black where opaque
}

// Engines without a coder here: the reader reads nothing, the writer writes
// nothing, both report the failure (the reader with its reason).
TEST(JpegCodecEngine, NoneAndSystemEnginesFail) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEImagingEngine saved = settings->JPEGEngine();
  TIEBitmap bitmap;
  bitmap.Allocate(8, 8, ie24RGB, 0.0, 255);
  TIOParams params;
  bool aborted = false;
  const std::vector<uint8_t> good = Save(bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  for (TIEImagingEngine engine : {ieenNone, ieenWIC}) {
    settings->SetJPEGEngine(engine);
    settings->ActiveJPEGEngine(true);
    EXPECT_TRUE(Save(bitmap, params, aborted).empty());
    EXPECT_TRUE(aborted);
    TIEBitmap back;
    TIOParams readParams;
    ProgressTakeFailure();
    EXPECT_EQ(LoadBytes(good, back, readParams, aborted), 0);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ProgressTakeFailure(), "No JPEG engine is available");
    EXPECT_TRUE(back.IsEmpty());
  }
  settings->SetJPEGEngine(saved);
  settings->ActiveJPEGEngine(true);
  TIEBitmap back;
  TIOParams readParams;
  EXPECT_EQ(LoadBytes(good, back, readParams, aborted), 8);
  EXPECT_FALSE(aborted);
}

// With the codec library configured but blocked by the application, the
// binding's message reaches the caller before anything is read or written.
TEST(JpegCodecEngine, BlockedLibraryRaisesTheBindingsMessage) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEImagingEngine savedEngine = settings->JPEGEngine();
  const TIEPlugIns savedPlugIns = settings->ActivePlugIns();
  TIEBitmap bitmap;
  bitmap.Allocate(8, 8, ie24RGB, 0.0, 255);
  TIOParams params;
  bool aborted = false;
  const std::vector<uint8_t> good = Save(bitmap, params, aborted);
  {
    TIEGlobalSettings blocker;
    blocker.SetOnLoadPlugIn([](TObject*, TIEPlugIn PlugIn, String&, bool& Allow) {
      if (PlugIn == iepiDADar) Allow = false;
    });
    settings->SetActivePlugIns({});
    settings->SetJPEGEngine(ieenDLL);
    settings->ActiveJPEGEngine(true);
    TIEBitmap back;
    TIOParams readParams;
    try {
      LoadBytes(good, back, readParams, aborted);
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("vazod64.dll"))) << e.what();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("8.1.6.0"))) << e.what();
    }
    EXPECT_TRUE(back.IsEmpty());
  }
  settings->SetJPEGEngine(savedEngine);
  settings->SetActivePlugIns(savedPlugIns);
  settings->ActiveJPEGEngine(true);
}

TEST(JpegWriter, EmptyContainerWritesNothing) {
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  EXPECT_TRUE(Save(bitmap, params, aborted).empty());
  EXPECT_TRUE(aborted);
}

TEST(JpegWriter, CancellationLeavesAnUnfinishedStream) {
  const TPnm source = MakePattern(64, 64, 3);
  TIEBitmap bitmap;
  PnmToBitmap(source, bitmap);
  TIOParams params;
  TMemoryStream out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  progress.OnProgress = [&](TObject*, int32_t per) {
    if (per >= 50) aborted = true;
  };
  SaveJPEGStream(&out, &bitmap, &params, progress);
  EXPECT_TRUE(aborted);
  const std::vector<uint8_t> bytes = StreamBytes(out);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_FALSE(bytes[bytes.size() - 2] == 0xFF && bytes[bytes.size() - 1] == 0xD9);
}

// ---- Header fields and markers ----

struct TDpiCase {
  int32_t DpiX, DpiY;
  int32_t DensityX, DensityY;  // 0: the global default
};

class JpegWriterDensity : public ::testing::TestWithParam<TDpiCase> {};

TEST_P(JpegWriterDensity, WrittenInDotsPerInch) {
  TIEBitmap bitmap;
  bitmap.Allocate(8, 8, ie24RGB, 0.0, 255);
  TIOParams params;
  params.SetDpiX(GetParam().DpiX);
  params.SetDpiY(GetParam().DpiY);
  if (GetParam().DpiX == 0) {
    // The record turns 0 into its default; the writer's own rule needs a 0.
    TIOParams zero;
    params.Assign(&zero);
  }
  bool aborted = false;
  const std::vector<uint8_t> jpeg = Save(bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  const auto app0 = SegmentPayloads(jpeg, 0xE0);
  ASSERT_EQ(app0.size(), 1u);
  ASSERT_GE(app0[0].size(), 12u);
  EXPECT_EQ(app0[0][7], 1);  // dots per inch
  const int32_t def = IEGetGlobalSettings()->DefaultDpiX();
  EXPECT_EQ((app0[0][8] << 8) | app0[0][9], GetParam().DensityX ? GetParam().DensityX : def);
  EXPECT_EQ((app0[0][10] << 8) | app0[0][11], GetParam().DensityY ? GetParam().DensityY : def);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegWriterDensity,
                         ::testing::Values(TDpiCase{300, 150, 300, 150}, TDpiCase{72, 72, 72, 72},
                                           TDpiCase{100000, 96, 65535, 96}, TDpiCase{0, 0, 0, 0}));

TEST(JpegWriter, MarkersSortedAdobeDropped) {
  TIEBitmap bitmap;
  bitmap.Allocate(8, 8, ie24RGB, 0.0, 255);
  TIOParams params;
  TIEMarkerList* list = params.JPEG_MarkerList();
  list->AddMarker(0xFE, "comment", 7);
  list->AddMarker(0xEE, "Adobe\0\x64\0\0\0\0\1", 12);
  list->AddMarker(0xED, "Photoshop 3.0", 13);
  list->AddMarker(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>", 33);
  list->AddMarker(0xE0, "SECOND", 6);
  list->AddMarker(0xE1, "Exif\0\0II*\0\x08\0\0\0\0\0", 16);
  bool aborted = false;
  const std::vector<uint8_t> jpeg = Save(bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  std::vector<uint8_t> codes = SegmentCodes(jpeg);
  // JFIF first, then the list sorted: APP0, APP1 (EXIF first), APP13, COM.
  std::vector<uint8_t> markers;
  for (uint8_t c : codes)
    if ((c >= 0xE0 && c <= 0xEF) || c == 0xFE) markers.push_back(c);
  EXPECT_EQ(markers, (std::vector<uint8_t>{0xE0, 0xE0, 0xE1, 0xE1, 0xED, 0xFE}));
  const auto app1 = SegmentPayloads(jpeg, 0xE1);
  ASSERT_EQ(app1.size(), 2u);
  EXPECT_EQ(std::memcmp(app1[0].data(), "Exif", 4), 0);
  EXPECT_EQ(SegmentPayloads(jpeg, 0xE0)[1], Bytes("SECOND"));
}

TEST(JpegWriter, MarkerLongerThanASegmentFails) {
  TIEBitmap bitmap;
  bitmap.Allocate(8, 8, ie24RGB, 0.0, 255);
  TIOParams params;
  const std::vector<uint8_t> big(65534, 'x');
  params.JPEG_MarkerList()->AddMarker(0xE5, big.data(), uint16_t(big.size()));
  TMemoryStream out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_THROW(SaveJPEGStream(&out, &bitmap, &params, progress), EIEException);
  EXPECT_TRUE(aborted);
}

TEST(JpegWriter, ProfileChunksFollowTheProfile) {
  TIEBitmap bitmap;
  bitmap.Allocate(8, 8, ie24RGB, 0.0, 255);
  TIOParams params;
  params.InputICCProfile()->Assign_AdobeRGB1998();
  if (!params.InputICCProfile()->IsValid()) GTEST_SKIP() << "no Adobe RGB profile installed";
  params.JPEG_MarkerList()->AddMarker(0xE2, "stale", 5);
  bool aborted = false;
  std::vector<uint8_t> jpeg = Save(bitmap, params, aborted);
  ASSERT_FALSE(aborted);
  auto app2 = SegmentPayloads(jpeg, 0xE2);
  ASSERT_EQ(app2.size(), 1u);
  EXPECT_EQ(std::memcmp(app2[0].data(), "ICC_PROFILE", 12), 0);
  EXPECT_EQ(int32_t(app2[0].size()) - 14, params.InputICCProfile()->RawLength());
  if (ToolAvailable(QStringLiteral("exiftool"))) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("icc.jpg"));
    WriteFileBytes(name, jpeg);
    QByteArray out;
    ASSERT_TRUE(RunTool(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-ProfileDescription"), name},
                        &out));
    EXPECT_TRUE(QJsonDocument::fromJson(out).array().at(0).toObject().value(QStringLiteral("ProfileDescription"))
                    .toString()
                    .contains(QStringLiteral("Adobe RGB"), Qt::CaseInsensitive));
  }
  // A profile already applied to the pixels is not written; the list's own
  // APP2 markers then stay.
  params.InputICCProfile()->SetApplied(true);
  params.JPEG_MarkerList()->Clear();
  params.JPEG_MarkerList()->AddMarker(0xE2, "stale", 5);
  jpeg = Save(bitmap, params, aborted);
  app2 = SegmentPayloads(jpeg, 0xE2);
  ASSERT_EQ(app2.size(), 1u);
  EXPECT_EQ(app2[0], Bytes("stale"));
}

}  // namespace
