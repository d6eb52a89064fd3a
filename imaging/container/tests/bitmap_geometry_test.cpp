// The container's geometry goes through the engine the start-up installs;
// with none installed each operation raises its message and leaves the
// image as it was.
#include "imaging/container/bitmap_geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/geometry/bitmap_geometry_service.h"

namespace {

// Takes the engine's geometry away for one test and puts it back after.
class WithoutGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { IESetBitmapGeometry(nullptr); }
  void TearDown() override { IESetBitmapGeometry(&IEProcessingBitmapGeometry()); }
};

TEST_F(WithoutGeometryTest, EveryOperationRaisesAndLeavesTheImage) {
  const struct {
    const char* name;
    std::function<void(TIEBitmap&)> run;
  } cases[] = {
      {"rotate interpolated", [](TIEBitmap& b) { b.Rotate(30, ierBilinear, clWhite); }},
      {"rotate quarter with alpha", [](TIEBitmap& b) { b.Rotate(90, ierFast, clNone); }},
      {"rotate plain", [](TIEBitmap& b) { b.Rotate(10, ierNone, clBlack); }},
      {"resample", [](TIEBitmap& b) { b.Resample(20, 10, rfFastLinear, false, false); }},
      {"crop rotated",
       [](TIEBitmap& b) {
         b.Crop(TRect{1, 1, 6, 4}, 15.0, ierBilinear);
       }},
      {"crop quadrilateral",
       [](TIEBitmap& b) {
         b.Crop(std::vector<TDPoint>{{0, 0}, {7, 1}, {7, 5}, {1, 5}});
       }},
      {"auto crop", [](TIEBitmap& b) { b.AutoCrop(0, clWhite, 0.0); }},
      {"join", [](TIEBitmap& b) { b.JoinBitmaps(nullptr, nullptr, false, clWhite, false, 0.99, false, 1.0); }},
      {"filtered stretch",
       [](TIEBitmap& b) {
         TIEBitmap dest(4, 3, ie24RGB);
         b.StretchRectTo(&dest, 0, 0, 4, 3, 0, 0, 8, 6, rfFastLinear, 255, 1.0);
       }},
      {"threshold to 1 bit",
       [](TIEBitmap& b) {
         b.SetDefaultDitherMethod(ieThreshold);
         b.SetPixelFormat(ie1g);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b(8, 6, ie24RGB);
    b.Fill(double(clRed));
    try {
      c.run(b);
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Image geometry is not available"));
    }
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.Height(), 6);
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_FALSE(b.HasAlphaChannel(false));
  }
}

TEST_F(WithoutGeometryTest, WorkWithoutTheEngineStillRuns) {
  // Mirrors, plain crops, plain grey conversions and unfiltered stretches
  // are the container's own.
  TIEBitmap b(8, 6, ie24RGB);
  b.Fill(double(clWhite));
  b.Flip(fdHorizontal);
  b.Crop(0, 0, 3, 2, clNone);
  EXPECT_EQ(b.Width(), 4);
  b.SetPixelFormat(ie8g);
  EXPECT_EQ(b.PixelFormat(), ie8g);
  // A stretch without filter copies nearest pixels itself.
  TIEBitmap dest(2, 2, ie24RGB);
  dest.Fill(double(clBlack));
  TIEBitmap red(4, 4, ie24RGB);
  red.Fill(double(clRed));
  red.StretchRectTo(&dest, 0, 0, 2, 2, 0, 0, 4, 4, rfNone, 255, 1.0);
  const auto* px = static_cast<const TRGB*>(dest.GetScanline(1));
  EXPECT_EQ(px[1].r, 255);
  EXPECT_EQ(px[1].b, 0);
}

}  // namespace
