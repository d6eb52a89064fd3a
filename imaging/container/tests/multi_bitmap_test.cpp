// The multi-frame container: its frame list, lending, parameters, the
// change notification and update locking.
#include "imaging/container/multi_bitmap.h"

#include "container_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/image_info.h"
#include "imaging/metadata/io_params.h"

#include <gtest/gtest.h>

namespace {

class MultiBitmapTest : public ContainerSettingsTest {};

// A 24-bit image whose every pixel tells its position and Seed apart.
std::unique_ptr<TIEBitmap> Pattern(int32_t W, int32_t H, uint8_t Seed) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    for (int32_t x = 0; x < W * 3; ++x) row[x] = uint8_t(x * 7 + y * 13 + Seed);
  }
  return b;
}

bool SamePixels(TIEBitmap* A, TIEBitmap* B) {
  if (A->Width() != B->Width() || A->Height() != B->Height() || A->PixelFormat() != B->PixelFormat()) return false;
  for (int32_t y = 0; y < A->Height(); ++y)
    if (std::memcmp(A->GetScanline(y), B->GetScanline(y), size_t((A->Width() * A->BitCount() + 7) / 8)) != 0)
      return false;
  return true;
}

TEST_F(MultiBitmapTest, AppendInsertDeleteKeepFramesAndParametersInStep) {
  TIEMultiBitmap mb;
  auto a = Pattern(20, 10, 1), b = Pattern(7, 5, 2), c = Pattern(3, 9, 3);
  EXPECT_EQ(mb.AppendImage(a.get()), 0);
  EXPECT_EQ(mb.AppendImage(b.get()), 1);
  mb.InsertImage(1, c.get());
  ASSERT_EQ(mb.Count(), 3);
  EXPECT_EQ(mb.ParamsList()->Count(), 3);
  EXPECT_EQ(mb.GetImageWidth(0), 20);
  EXPECT_EQ(mb.GetImageWidth(1), 3);
  EXPECT_EQ(mb.GetImageWidth(2), 7);
  EXPECT_EQ(mb.GetImageBitCount(1), 24);

  TIEBitmap out;
  mb.CopyToIEBitmap(1, &out);
  EXPECT_TRUE(SamePixels(&out, c.get()));

  mb.DeleteImage(1);
  ASSERT_EQ(mb.Count(), 2);
  EXPECT_EQ(mb.ParamsList()->Count(), 2);
  mb.CopyToIEBitmap(1, &out);
  EXPECT_TRUE(SamePixels(&out, b.get()));
}

TEST_F(MultiBitmapTest, LentBitmapWritesBackOnlyWhenSaved) {
  TIEMultiBitmap mb;
  auto a = Pattern(8, 8, 4);
  mb.AppendImage(a.get());
  TIEBitmap* lent = mb.GetTIEBitmap(0);
  ASSERT_NE(lent, nullptr);
  lent->Fill(0.0);
  mb.ReleaseBitmap(0, false);
  TIEBitmap out;
  mb.CopyToIEBitmap(0, &out);
  EXPECT_TRUE(SamePixels(&out, a.get()));

  lent = mb.GetTIEBitmap(0);
  lent->Fill(0.0);
  mb.ReleaseBitmap(0, true);
  mb.CopyToIEBitmap(0, &out);
  EXPECT_EQ(out.GetPixels_ie24RGB(3, 3).r, 0);
  EXPECT_EQ(out.GetPixels_ie24RGB(3, 3).g, 0);
}

TEST_F(MultiBitmapTest, InvalidIndexesGiveNeutralValuesOrTheFixedMessages) {
  TIEMultiBitmap mb;
  mb.AppendImage();  // a frame without image
  EXPECT_EQ(mb.GetImageInfo(5), nullptr);
  EXPECT_EQ(mb.GetImageWidth(-1), 0);
  EXPECT_EQ(mb.GetImageTag(3), -1);
  EXPECT_EQ(mb.GetParams(3), nullptr);
  EXPECT_TRUE(mb.GetImageFilename(9).isEmpty());
  EXPECT_EQ(mb.GetTIEBitmap(0), nullptr);
  TIEBitmap out;
  try {
    mb.CopyToIEBitmap(4, &out);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Index out of bounds (4)"));
  }
  try {
    mb.CopyToIEBitmap(0, &out);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Bitmap is unavailable"));
  }
}

TEST_F(MultiBitmapTest, ParametersTravelWithTheLentBitmapWhileEnabled) {
  TIEMultiBitmap mb;
  auto a = Pattern(4, 4, 5);
  a->Params()->FileType = 2;  // GIF keeps the delay in hundredths
  a->Params()->SetImageDelayTime(250);
  mb.AppendImage(a.get());
  EXPECT_EQ(mb.GetParams(0)->ImageDelayTime(), 250);
  EXPECT_DOUBLE_EQ(mb.GetImageDelayTime(0), 250.0);
  TIEBitmap* lent = mb.GetTIEBitmap(0);
  EXPECT_EQ(lent->Params()->ImageDelayTime(), 250);
  mb.ReleaseBitmap(0, false);

  mb.SetParamsEnabled(false);
  auto b = Pattern(4, 4, 6);
  mb.AppendImage(b.get());
  lent = mb.GetTIEBitmap(1);
  EXPECT_FALSE(lent->ParamsEnabled());
  mb.ReleaseBitmap(1, false);
  // A frame whose parameters carry no delay reports the record's 100 ms.
  EXPECT_DOUBLE_EQ(mb.GetImageDelayTime(1), 100.0);
}

}  // namespace
