// Histograms, equalisation and colour statistics.
#include "imaging/processing/analysis/histogram.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

namespace {

using namespace proc_test;

TEST(Histogram, LengthFollowsTheFormat) {
  const std::pair<TIEPixelFormat, size_t> cases[] = {{ie8g, 256}, {ie16g, 65536}, {ie1g, 2}, {ie24RGB, 256}, {ie48RGB, 65536}};
  for (auto [f, n] : cases) {
    TIEBitmap b(4, 4, f, 0.0);
    TIEHistogram h;
    IECalcHistogram(h, &b, 0, 0, 4, 4, nullptr, THistogramKind{hkRed});
    EXPECT_EQ(h.size(), n) << int(f);
  }
  TIEBitmap b(4, 4, ie24RGB, 0.0);
  TIEHistogram h;
  IECalcHistogram(h, &b, 0, 0, 4, 4, nullptr, THistogramKind{hkHue});
  EXPECT_EQ(h.size(), 360u);
}

TEST(Histogram, CountsChannelsGreyAndHueInsideTheMask) {
  TFakeView view;
  view.Image.Allocate(4, 2, ie24RGB, 0.0);
  view.Image.SetPixels_ie24RGB(0, 0, TRGB{50, 100, 200});
  view.Image.SetPixels_ie24RGB(1, 0, TRGB{0, 0, 255});  // pure red: hue 0
  view.Select(0, 0, 1, 0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  const TIEHistogram h = proc.GetHistogram(THistogramKind{hkRed, hkGreen, hkBlue, hkGray, hkHue});
  ASSERT_EQ(h.size(), 256u);
  EXPECT_EQ(h[200].R, 1);
  EXPECT_EQ(h[255].R, 1);
  EXPECT_EQ(h[0].R, 0);  // the black pixels lie outside the selection
  EXPECT_EQ(h[117].Gray, 1);
  EXPECT_EQ(h[0].Hue, 1);
  TIEHistogram fixed;
  proc.GetHistogram(fixed, THistogramKind{hkHue});
  EXPECT_EQ(fixed.size(), 256u);
}

TEST(Equalize, TwoSidedStretchAndItsNeutralCases) {
  TIEBitmap ramp(256, 1, ie24RGB, 0.0);
  for (int32_t x = 0; x < 256; ++x) ramp.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x), uint8_t(x), uint8_t(x)});
  TIEBitmap id(&ramp);
  IEHistEqualizeBitmap(&id, TRGB{0, 0, 0}, TRGB{255, 255, 255}, 0, 0, 256, 1, TProgressRec());
  EXPECT_EQ(AllBytes(id), AllBytes(ramp));
  TIEBitmap full(&ramp);
  IEHistEqualizeBitmap(&full, TRGB{0, 0, 0}, TRGB{0, 0, 0}, 0, 0, 256, 1, TProgressRec());
  EXPECT_EQ(full.GetPixels_ie24RGB(0, 0).r, 0);
  EXPECT_EQ(full.GetPixels_ie24RGB(1, 0).r, 255);
  TIEBitmap stretched(&ramp);
  IEHistEqualizeBitmap(&stretched, TRGB{50, 50, 50}, TRGB{200, 200, 200}, 0, 0, 256, 1, TProgressRec());
  EXPECT_EQ(stretched.GetPixels_ie24RGB(50, 0).r, 0);
  EXPECT_EQ(stretched.GetPixels_ie24RGB(220, 0).r, 255);
}

TEST(Equalize, AUniformImageStaysDefined) {
  TIEBitmap flat(10, 10, ie24RGB, double(TColor(0x505050)));
  IEHistAutoEqualizeBitmap(&flat, 0, 0, 10, 10, TProgressRec());
  const TRGB c = flat.GetPixels_ie24RGB(5, 5);
  EXPECT_TRUE(c.r == c.g && c.g == c.b);
  EXPECT_EQ(flat.GetPixels_ie24RGB(0, 0), c);
  TIEBitmap one(1, 1, ie24RGB, double(TColor(0x808080)));
  IEHistAutoEqualizeBitmap(&one, 0, 0, 1, 1, TProgressRec());
}

TEST(ColourStatistics, CountsAndTransparency) {
  TIEBitmap bits(20, 3, ie1g, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&bits);
  EXPECT_EQ(proc.CalcImageNumColors(), 1);
  bits.SetPixels_ie1g(19, 2, true);
  EXPECT_EQ(proc.CalcImageNumColors(), 2);
  TIEBitmap image;
  FillPattern(image, 16, 16);
  proc.SetAttachedIEBitmap(&image);
  EXPECT_GT(proc.CalcImageNumColors(), 100);
  EXPECT_EQ(proc.CalcImageTransparency(0), 0.0);
  image.AlphaChannel();
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) image.SetAlpha(x, y, 0);
  EXPECT_DOUBLE_EQ(proc.CalcImageTransparency(0), 50.0);
  EXPECT_EQ(IECountColors(&image, 5, 5, 5, 9), 0);  // an empty rectangle
}

}  // namespace
