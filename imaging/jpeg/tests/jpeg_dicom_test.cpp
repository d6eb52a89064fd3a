// The DICOM JPEG decoders: 8-bit frames as djpeg decodes them, also when
// the file asks for 12 bits; frames neither library codes (lossless) end in
// the abort flag. 12-bit frames are tested with the DICOM codec, where
// dcmtk makes them.
#include "imaging/jpeg/jpeg_dicom.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

using namespace jpegtest;

namespace {

using TDecoder = int32_t (*)(TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool);

int32_t Decode(TDecoder Decoder, const std::vector<uint8_t>& Jpeg, TIEBitmap& Bitmap, TIOParams& Params, bool& Aborted,
               bool Native) {
  TMemoryStream s;
  if (!Jpeg.empty()) s.WriteBuffer(Jpeg.data(), int64_t(Jpeg.size()));
  s.SetPosition(0);
  Aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(Aborted, true);
  return Decoder(&s, &Bitmap, &Params, progress, Native);
}

struct TDicomCase {
  const char* Name;
  int32_t Channels;
  bool Native;
  TIEPixelFormat Format;
};

class JpegDicom8 : public ::testing::TestWithParam<TDicomCase> {};

TEST_P(JpegDicom8, EqualsDjpeg) {
  const TDicomCase& c = GetParam();
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(33, 21, c.Channels));
  TPnm expected;
  if (jpeg.empty() || !DJpeg(jpeg, expected)) GTEST_SKIP() << "cjpeg/djpeg missing";
  TIEBitmap bitmap;
  TIOParams params;
  params.JPEG_MarkerList()->AddMarker(0xE5, "kept", 4);
  bool aborted = false;
  EXPECT_EQ(Decode(&LoadJPEG8Stream, jpeg, bitmap, params, aborted, c.Native), 21);
  ASSERT_FALSE(aborted);
  ASSERT_EQ(bitmap.PixelFormat(), c.Format);
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(params.JPEG_MarkerList()->Count(), 1);
  TPnm got = BitmapToPnm(bitmap);
  if (c.Format == ie24RGB && c.Channels == 1) {
    for (int32_t y = 0; y < 21; y++)
      for (int32_t x = 0; x < 33; x++) ASSERT_EQ(got.Row(y)[3 * x + 1], expected.Row(y)[x]);
  } else {
    EXPECT_EQ(MaxDifference(got, expected), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegDicom8,
                         ::testing::Values(TDicomCase{"rgb", 3, true, ie24RGB}, TDicomCase{"grey_native", 1, true, ie8g},
                                           TDicomCase{"grey_rgb", 1, false, ie24RGB}),
                         [](const ::testing::TestParamInfo<TDicomCase>& i) { return std::string(i.param.Name); });

TEST(JpegDicom, FramesNoLibraryCodesAbort) {
  std::vector<uint8_t> jpeg = CJpeg(MakePattern(16, 16, 1));
  if (jpeg.empty()) GTEST_SKIP() << "cjpeg missing";
  TIEBitmap bitmap;
  TIOParams params;
  bool aborted = false;
  ProgressTakeFailure();
  // A 12-bit request for an 8-bit frame decodes its 8 bits.
  EXPECT_EQ(Decode(&LoadJPEG12Stream, jpeg, bitmap, params, aborted, true), 16);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(params.BitsPerSample, 8);
  // A frame of 16-bit samples.
  std::vector<uint8_t> sixteen = jpeg;
  for (size_t i = 2; i + 4 < sixteen.size(); i++)
    if (sixteen[i] == 0xFF && sixteen[i + 1] == 0xC0) {
      sixteen[i + 4] = 16;
      break;
    }
  EXPECT_EQ(Decode(&LoadJPEG8Stream, sixteen, bitmap, params, aborted, true), 0);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(), "DICOM JPEG frames of this sample precision are not supported");
  // A lossless (SOF3) frame header.
  for (size_t i = 2; i + 1 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 1] = 0xC3;
      break;
    }
  EXPECT_EQ(Decode(&LoadJPEG8Stream, jpeg, bitmap, params, aborted, true), 0);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(ProgressTakeFailure().starts_with("DICOM JPEG frame could not be decoded: "));  // the library says why
  // No JPEG at all.
  EXPECT_EQ(Decode(&LoadJPEG8Stream, {1, 2, 3}, bitmap, params, aborted, true), 0);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(), "No JPEG data found in the DICOM frame");
}

}  // namespace
