// The codec object over libjpeg: the marker walk, warnings, and library
// errors that must come back as exceptions instead of ending the process.
#include "imaging/jpeg/jpeg_adapter.h"

#include "imaging/jpeg/codec_library.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

using namespace jpegtest;

namespace {

class JpegAdapter : public ::testing::Test {
 protected:
  void Open(const std::vector<uint8_t>& Bytes) {
    fStream.SetSize(0);
    if (!Bytes.empty()) fStream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    fStream.SetPosition(0);
    fCodec.Decomp_AllocDecompStruct();
    fCodec.CreateErrorManager(nullptr);
    fCodec.Decomp_SetErrorManager();
    fCodec.Decomp_CreateDecompress();
    fCodec.Decomp_SetupReadStream(&fStream, nullptr);
  }
  TMemoryStream fStream;
  TIELibJPEG fCodec;
};

TEST(JpegAdapterBasics, NoNativeCodec) { EXPECT_FALSE(NativeJPEGAvailable()); }

TEST(JpegAdapterBasics, CodecLibraryIsLinkedIn) {
  EXPECT_TRUE(IECodecLibraryAvailable(false));
  EXPECT_TRUE(IECodecLibraryJPEGVersion().contains(QStringLiteral("62")));
}

TEST(JpegAdapterBasics, CallsWithoutTheirStructuresRaise) {
  TIELibJPEG codec;
  EXPECT_THROW(codec.Decomp_ReadHeader(true), EIEException);
  codec.Decomp_AllocDecompStruct();
  EXPECT_THROW(codec.Decomp_CreateDecompress(), EIEException);  // no error manager yet
  EXPECT_THROW(codec.Comp_StartCompress(true), EIEException);
}

TEST_F(JpegAdapter, StreamWithoutSavedMarkers) {
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(8, 8, 3));
  if (jpeg.empty()) GTEST_SKIP() << "cjpeg missing";
  Open(jpeg);
  // JFIF is parsed but, with no marker saved, nothing is kept.
  fCodec.Decomp_ReadHeader(true);
  fCodec.Decomp_GetMarkerList();
  EXPECT_FALSE(fCodec.HasMarkers());
  EXPECT_EQ(fCodec.Decomp_GetImageWidth(), 8u);
  EXPECT_EQ(fCodec.Decomp_GetJpegColorSpace(), IEJCS_YCbCr);
}

TEST_F(JpegAdapter, WalksSavedMarkersInStreamOrder) {
  const std::vector<uint8_t> jpeg = Splice(CJpeg(MakePattern(8, 8, 3)), {{0xE5, Bytes("five")}, {0xFE, Bytes("c")}}, 1);
  if (jpeg.size() < 10) GTEST_SKIP() << "cjpeg missing";
  Open(jpeg);
  fCodec.Decomp_SaveMarkers(0xE0, 65535);
  fCodec.Decomp_SaveMarkers(0xE5, 65535);
  fCodec.Decomp_SaveMarkers(0xFE, 65535);
  fCodec.Decomp_ReadHeader(true);
  fCodec.Decomp_GetMarkerList();
  std::vector<std::pair<uint8_t, uint32_t>> seen;
  while (fCodec.HasMarkers()) {
    seen.emplace_back(fCodec.GetMarkerID(), fCodec.GetMarkerLength());
    fCodec.GetMarkerNext();
  }
  EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, uint32_t>>{{0xE0, 14}, {0xE5, 4}, {0xFE, 1}}));
}

TEST_F(JpegAdapter, NotAJpegRaises) {
  Open({'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
  EXPECT_THROW(fCodec.Decomp_ReadHeader(true), EIEException);
}

TEST_F(JpegAdapter, EmptyStreamRaises) {
  Open({});
  EXPECT_THROW(fCodec.Decomp_ReadHeader(true), EIEException);
}

TEST_F(JpegAdapter, TruncatedDataWarnsAndFinishes) {
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(128, 128, 3));
  if (jpeg.empty()) GTEST_SKIP() << "cjpeg missing";
  jpeg.resize(jpeg.size() * 2 / 3);
  Open(jpeg);
  fCodec.Decomp_ReadHeader(true);
  fCodec.Decomp_SetOutColorSpace(IEJCS_RGB);
  fCodec.Decomp_StartDecompress();
  std::vector<uint8_t> row(128 * 3);
  uint8_t* p = row.data();
  while (fCodec.Decomp_GetOutputScanline() < fCodec.Decomp_GetOutputHeight())
    ASSERT_EQ(fCodec.Decomp_ReadScanlines(&p, 1), 1u);
  fCodec.Decomp_FinishDecompress();
  EXPECT_GT(fCodec.GetNumWarnings(), 0);
  EXPECT_NE(fCodec.GetErrMsgCode(), 0);
}

TEST(JpegAdapterBasics, OverlongMarkerRaises) {
  TMemoryStream out;
  TIELibJPEG codec;
  codec.Comp_AllocCompStruct();
  codec.CreateErrorManager(nullptr);
  codec.Comp_SetErrorManager();
  codec.Comp_CreateCompress();
  codec.Comp_SetupWriteStream(&out, nullptr);
  codec.Comp_SetImageWidth(8);
  codec.Comp_SetImageHeight(8);
  codec.Comp_SetInColorSpace(IEJCS_RGB);
  codec.Comp_SetInputComponents(3);
  codec.Comp_SetDefaults();
  codec.Comp_StartCompress(true);
  const std::vector<uint8_t> big(65534, 1);
  EXPECT_THROW(codec.Comp_WriteMarker(0xE3, big.data(), uint32_t(big.size())), EIEException);
  // Writing rows before the start raises from the library, not an exit.
  TIELibJPEG other;
  other.Comp_AllocCompStruct();
  other.CreateErrorManager(nullptr);
  other.Comp_SetErrorManager();
  other.Comp_CreateCompress();
  uint8_t row[24] = {};
  uint8_t* p = row;
  EXPECT_THROW(other.Comp_WriteScanlines(&p, 1), EIEException);
}

}  // namespace

namespace {

// The lossless transform call order on one codec object, from Bytes; empty
// when it failed, with the codec's message in Error when given.
std::vector<uint8_t> Transform(const std::vector<uint8_t>& Bytes, int32_t Code, bool Grey, int32_t CopyMarkers,
                               uint32_t X = 0, uint32_t Y = 0, uint32_t W = 0, uint32_t H = 0,
                               std::string* Error = nullptr) {
  TMemoryStream in, out;
  in.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  in.SetPosition(0);
  TIELibJPEG codec;
  codec.Decomp_AllocDecompStruct();
  codec.Comp_AllocCompStruct();
  codec.CreateErrorManager(nullptr);
  codec.Decomp_SetErrorManager();
  codec.Comp_SetErrorManager();
  codec.Decomp_CreateDecompress();
  codec.Decomp_SetupReadStream(&in, nullptr);
  codec.Comp_CreateCompress();
  codec.CreateTransformOption(Code, true, Grey, X, Y, W, H);
  codec.Comp_SetupWriteStream(&out, nullptr);
  try {
    codec.JCopyMarkersSetup(CopyMarkers);
    codec.Decomp_ReadHeader(true);
    codec.JTransformRequestWorkspace();
    void* source = codec.ReadCoefficients();
    codec.CopyCritialParameters();
    void* dest = codec.JTransformAdjustParameters(source);
    codec.WriteCoefficients(dest);
    codec.JCopyMarkersExecute(CopyMarkers);
    codec.JTransformExecuteTransformation(source);
    codec.Comp_FinishCompress();
    codec.Decomp_FinishDecompress();
  } catch (const EIEException& e) {
    if (Error) *Error = e.what();
    return {};
  }
  return StreamBytes(out);
}

struct TTransformCase {
  const char* Name;
  int32_t Code;
  QStringList JpegtranArgs;
};

class JpegLosslessTransform : public ::testing::TestWithParam<TTransformCase> {};

// The transformed file decodes to exactly what jpegtran's does.
TEST_P(JpegLosslessTransform, AsJpegtran) {
  if (!ToolAvailable(QStringLiteral("jpegtran")) || !ToolAvailable(QStringLiteral("djpeg"))) GTEST_SKIP();
  const TTransformCase& c = GetParam();
  for (int channels : {3, 1}) {
    for (bool grey : {false, true}) {
      if (grey && channels == 1) continue;
      SCOPED_TRACE(channels * 10 + grey);
      const std::vector<uint8_t> source = CJpeg(MakePattern(203, 117, channels, 4));
      ASSERT_FALSE(source.empty());
      const bool crop = c.Code == 1;
      const std::vector<uint8_t> ours =
          crop ? Transform(source, 1, grey, 0, 16, 16, 96, 64) : Transform(source, c.Code, grey, 0);
      ASSERT_FALSE(ours.empty());
      QStringList args = QStringList{QStringLiteral("-copy"), QStringLiteral("none")} + c.JpegtranArgs;
      if (grey) args << QStringLiteral("-grayscale");
      QByteArray theirs;
      ASSERT_TRUE(RunTool(QStringLiteral("jpegtran"), args, &theirs,
                          QByteArray(reinterpret_cast<const char*>(source.data()), qsizetype(source.size()))));
      TPnm a, b;
      ASSERT_TRUE(DJpeg(ours, a));
      ASSERT_TRUE(DJpeg(std::vector<uint8_t>(theirs.begin(), theirs.end()), b));
      EXPECT_EQ(a.Width, b.Width);
      EXPECT_EQ(a.Height, b.Height);
      EXPECT_EQ(a.Channels, b.Channels);
      EXPECT_EQ(MaxDifference(a, b), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegLosslessTransform,
    ::testing::Values(TTransformCase{"none", 0, {}},
                      TTransformCase{"crop", 1, {QStringLiteral("-crop"), QStringLiteral("96x64+16+16")}},
                      TTransformCase{"flip_h", 2, {QStringLiteral("-flip"), QStringLiteral("horizontal"), QStringLiteral("-trim")}},
                      TTransformCase{"flip_v", 3, {QStringLiteral("-flip"), QStringLiteral("vertical"), QStringLiteral("-trim")}},
                      TTransformCase{"transpose", 4, {QStringLiteral("-transpose"), QStringLiteral("-trim")}},
                      TTransformCase{"transverse", 5, {QStringLiteral("-transverse"), QStringLiteral("-trim")}},
                      TTransformCase{"rot90", 6, {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-trim")}},
                      TTransformCase{"rot180", 7, {QStringLiteral("-rotate"), QStringLiteral("180"), QStringLiteral("-trim")}},
                      TTransformCase{"rot270", 8, {QStringLiteral("-rotate"), QStringLiteral("270"), QStringLiteral("-trim")}}),
    [](const ::testing::TestParamInfo<TTransformCase>& i) { return std::string(i.param.Name); });

// Sampling layouts and scan structures the transform treats differently: a
// transpose swaps the sampling factors, a progressive source keeps several
// scans' coefficients, and an image taller than the output rows made at once
// is made in several pieces. Each layout through the turns, a mirror and a
// crop decodes to exactly what jpegtran's result does.
struct TLayoutCase {
  const char* Name;
  QStringList CJpegArgs;
};

class JpegLosslessTransformLayouts : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(JpegLosslessTransformLayouts, AsJpegtran) {
  if (!ToolAvailable(QStringLiteral("jpegtran")) || !ToolAvailable(QStringLiteral("djpeg"))) GTEST_SKIP();
  const std::vector<uint8_t> source = CJpeg(MakePattern(203, 299, 3, 7), GetParam().CJpegArgs);
  ASSERT_FALSE(source.empty());
  const struct {
    int32_t Code;
    QStringList JpegtranArgs;
  } transforms[] = {
      {6, {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-trim")}},
      {8, {QStringLiteral("-rotate"), QStringLiteral("270"), QStringLiteral("-trim")}},
      {5, {QStringLiteral("-transverse"), QStringLiteral("-trim")}},
      {3, {QStringLiteral("-flip"), QStringLiteral("vertical"), QStringLiteral("-trim")}},
      {1, {QStringLiteral("-crop"), QStringLiteral("120x200+40+72")}},
  };
  for (const auto& t : transforms) {
    SCOPED_TRACE(t.Code);
    const std::vector<uint8_t> ours = t.Code == 1 ? Transform(source, 1, false, 0, 40, 72, 120, 200)
                                                  : Transform(source, t.Code, false, 0);
    ASSERT_FALSE(ours.empty());
    QByteArray theirs;
    ASSERT_TRUE(RunTool(QStringLiteral("jpegtran"), QStringList{QStringLiteral("-copy"), QStringLiteral("none")} + t.JpegtranArgs,
                        &theirs, QByteArray(reinterpret_cast<const char*>(source.data()), qsizetype(source.size()))));
    TPnm a, b;
    ASSERT_TRUE(DJpeg(ours, a));
    ASSERT_TRUE(DJpeg(std::vector<uint8_t>(theirs.begin(), theirs.end()), b));
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(MaxDifference(a, b), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, JpegLosslessTransformLayouts,
    ::testing::Values(TLayoutCase{"s444", {QStringLiteral("-sample"), QStringLiteral("1x1")}},
                      TLayoutCase{"s422", {QStringLiteral("-sample"), QStringLiteral("2x1")}},
                      TLayoutCase{"s440", {QStringLiteral("-sample"), QStringLiteral("1x2")}},
                      TLayoutCase{"s411", {QStringLiteral("-sample"), QStringLiteral("4x1")}},
                      TLayoutCase{"progressive", {QStringLiteral("-progressive")}},
                      TLayoutCase{"progressive_s422", {QStringLiteral("-progressive"), QStringLiteral("-sample"), QStringLiteral("2x1")}},
                      TLayoutCase{"restarts", {QStringLiteral("-restart"), QStringLiteral("1")}}),
    [](const ::testing::TestParamInfo<TLayoutCase>& i) { return std::string(i.param.Name); });

// A header that claims a picture whose coefficients would not fit the
// library's memory limit fails with the library's reason before any of that
// memory is taken, whichever transform is asked.
TEST(JpegLosslessTransformBasics, PictureBeyondTheMemoryLimitRaises) {
  std::vector<uint8_t> source = CJpeg(MakePattern(64, 48, 3));
  if (source.empty()) GTEST_SKIP() << "cjpeg missing";
  bool patched = false;
  for (size_t i = 0; i + 8 < source.size() && !patched; i++) {
    if (source[i] != 0xFF || source[i + 1] != 0xC0) continue;
    // 60000 x 60000: about 10 GB of coefficients.
    for (size_t at : {i + 5, i + 7}) {
      source[at] = 60000 >> 8;
      source[at + 1] = 60000 & 0xFF;
    }
    patched = true;
  }
  ASSERT_TRUE(patched);
  for (int32_t code : {6, 2, 1}) {
    SCOPED_TRACE(code);
    std::string error;
    EXPECT_TRUE(Transform(source, code, false, 0, 0, 0, 64, 48, &error).empty());
    EXPECT_EQ(error, "Backing store not supported");
  }
}

TEST(JpegLosslessTransformBasics, CropOutsideTheImageAndUnknownCodesRaise) {
  const std::vector<uint8_t> source = CJpeg(MakePattern(64, 48, 3));
  if (source.empty()) GTEST_SKIP() << "cjpeg missing";
  EXPECT_TRUE(Transform(source, 1, false, 0, 60, 0, 16, 16).empty());
  EXPECT_TRUE(Transform(source, 1, false, 0, 0, 0, 0, 16).empty());
  EXPECT_TRUE(Transform(source, 9, false, 0).empty());
  // Markers: none, comments only, all.
  const std::vector<uint8_t> marked = Splice(source, {{0xFE, Bytes("note")}, {0xE5, Bytes("five")}}, 1);
  EXPECT_EQ(SegmentPayloads(Transform(marked, 0, false, 0), 0xFE).size(), 0u);
  EXPECT_EQ(SegmentPayloads(Transform(marked, 0, false, 1), 0xFE).size(), 1u);
  EXPECT_EQ(SegmentPayloads(Transform(marked, 0, false, 1), 0xE5).size(), 0u);
  EXPECT_EQ(SegmentPayloads(Transform(marked, 6, false, 2), 0xE5).size(), 1u);
}

}  // namespace
