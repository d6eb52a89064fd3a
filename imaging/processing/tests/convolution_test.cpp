// Convolution, the 3 x 3 filters and presets, the colour shifts and the
// channel statistics.
#include "imaging/processing/color/hue_shift.h"
#include "imaging/processing/filter/convolution.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace proc_test;

const std::vector<double> kBox(9, 1.0 / 9);

TEST(Convolve, ABoxKernelMatchesTheBlurPresetUpToRounding) {
  TIEBitmap a, b;
  FillPattern(a, 30, 20);
  b.Assign(&a);
  ConvolveBitmap(&a, kBox, 3, 3, 1.0, 0, 0, 30, 20, TIEProgressEvent(), nullptr);
  ApplyFilterBitmap(&b, IEFilterPreset(1), 0, 0, 30, 20, TProgressRec());
  const std::vector<uint8_t> x = AllBytes(a), y = AllBytes(b);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_LE(std::abs(int(x[i]) - int(y[i])), 1) << i;
}

TEST(Convolve, MatchesImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TIEBitmap image;
  FillPattern(image, 64, 48, 4);
  TPnm theirs;
  ASSERT_TRUE(Magick(ToPnm(image), {"-morphology", "Convolve", "3x3: 0,-1,0 -1,5,-1 0,-1,0"}, theirs));
  ConvolveBitmap(&image, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 3, 3, 1.0, 0, 0, 64, 48, TIEProgressEvent(), nullptr);
  // Integer weights, edges repeated on both sides: equal but for the odd
  // rounding step.
  EXPECT_GE(Psnr(ToPnm(image), theirs), 50.0);
}

TEST(Convolve, TheResultDoesNotDependOnTheThreadsAndProgressStaysOnTheCaller) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const int64_t oldMin = s->ImageProcThreadsMinSize();
  const int32_t oldMax = s->ImageProcMaxThreads();
  TIEBitmap src;
  FillPattern(src, 131, 97);
  src.SetLocation(ieMemory);
  std::vector<uint8_t> first;
  const std::thread::id caller = std::this_thread::get_id();
  for (int32_t threads : {1, 3, 8}) {
    s->SetImageProcThreadsMinSize(threads == 1 ? INT64_MAX : 1);
    s->SetImageProcMaxThreads(threads);
    TIEBitmap work(&src);
    work.SetLocation(ieMemory);
    int offThread = 0, last = -1;
    ConvolveBitmap(&work, std::vector<double>(25, 1.0 / 25), 5, 5, 1.0, 7, 5, 120, 90,
                   [&](TObject*, int32_t per) {
                     if (std::this_thread::get_id() != caller) ++offThread;
                     last = per;
                   },
                   nullptr);
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(last, 100);
    if (first.empty()) {
      first = AllBytes(work);
    } else {
      EXPECT_EQ(AllBytes(work), first) << threads;
    }
  }
  s->SetImageProcThreadsMinSize(oldMin);
  s->SetImageProcMaxThreads(oldMax);
}

TEST(Convolve, RefusesKernelsOfTheWrongShapeWithAReason) {
  TIEBitmap image(8, 8, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  for (auto [w, h, n] : {std::tuple{2, 3, 6}, std::tuple{3, 3, 8}}) {
    try {
      proc.Convolve(std::vector<double>(size_t(n), 1.0), w, h, 1.0);
      FAIL() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The convolution kernel"))) << e.Message().toStdString();
    }
  }
  proc.Convolve(kBox, 3, 3, 0.0);  // a zero factor: nothing, and no undo entry
  EXPECT_EQ(proc.UndoCount(), 0);
}

TEST(Filters, EdgesOfAFlatAreaAreBlackAndNegativeSumsTurnPositive) {
  TIEBitmap flat(6, 6, ie24RGB, double(TColor(0x808080)));
  ApplyFilterBitmap(&flat, IEFilterPreset(2), 0, 0, 6, 6, TProgressRec());
  EXPECT_EQ(flat.GetPixels_ie24RGB(3, 3), (TRGB{0, 0, 0}));
  TIEBitmap dot(5, 5, ie24RGB, 0.0);
  dot.SetPixels_ie24RGB(2, 2, TRGB{10, 10, 10});
  ApplyFilterBitmap(&dot, IEFilterPreset(2), 0, 0, 5, 5, TProgressRec());
  EXPECT_EQ(dot.GetPixels_ie24RGB(2, 2), (TRGB{80, 80, 80}));  // |-80| div 1
}

TEST(Filters, PresetsOutsideTheListRaiseTheListError) {
  EXPECT_EQ(IEFilterPresetName(8), QStringLiteral("Low Pass 2"));
  try {
    IEFilterPreset(9);
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (9)"));
  }
}

TEST(Filters, ASelectionSeesItsOwnEdgesRepeated) {
  TSelectedPart t(20, 20, 5, 5, 9, 9);
  t.proc.ApplyFilterPreset(1);
  // The region copy alone: its corner pixel averages itself and its own
  // neighbours, never the image beyond the rectangle.
  ApplyFilterBitmap(&t.region, IEFilterPreset(1), 0, 0, 5, 5, TProgressRec());
  EXPECT_EQ(t.view.Image.GetPixels_ie24RGB(5, 5), t.region.GetPixels_ie24RGB(0, 0));
  EXPECT_EQ(t.view.Image.GetPixels_ie24RGB(4, 4), t.before.GetPixels_ie24RGB(4, 4));
}

TEST(ColourShift, GreyStaysGreyWithoutAHueShift) {
  TIEBitmap grey(2, 2, ie24RGB, double(TColor(0x606060)));
  IEHSLvar(&grey, 0, 50, 0, 0, 0, 2, 2, TProgressRec());
  TRGB c = grey.GetPixels_ie24RGB(0, 0);
  EXPECT_TRUE(c.r == c.g && c.g == c.b);
  IEHSLvar(&grey, 30, 50, 0, 0, 0, 2, 2, TProgressRec());
  c = grey.GetPixels_ie24RGB(0, 0);
  EXPECT_FALSE(c.r == c.g && c.g == c.b);
  TIEBitmap rgba(1, 1, ie32RGB, 0.0);
  rgba.SetPixels_ie32RGB(0, 0, TRGBA{10, 20, 200, 77});
  IEHSVvar(&rgba, 2147483647, 2147483647, -2147483647, 0, 0, 1, 1, TProgressRec());  // extreme shifts stay defined
  EXPECT_EQ(rgba.GetPixels_ie32RGB(0, 0).a, 77);
}

TEST(Statistics, AverageColours) {
  TIEBitmap nine(3, 3, ie24RGB, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) nine.SetPixels_ie24RGB(x, y, TRGB{0, 0, uint8_t(x == 1 && y == 1 ? 200 : 8)});
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&nine);
  EXPECT_EQ(proc.CalcAverageRGB(-9).r, 8);  // the centre is left out
  EXPECT_EQ(proc.CalcAverageRGB(0).r, (8 * 8 + 200) / 9);
  TIEBitmap sixteen(4, 4, ie24RGB, 0.0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) sixteen.SetPixels_ie24RGB(x, y, TRGB{0, 0, uint8_t(x * 4 + y)});
  proc.SetAttachedIEBitmap(&sixteen);
  EXPECT_EQ(proc.CalcAverageRGB(100).r, 7);  // all 16 sampled: 120 div 16
  TIEBitmap thin(1, 5, ie24RGB, 0.0);
  thin.SetPixels_ie24RGB(0, 0, TRGB{1, 2, 3});
  proc.SetAttachedIEBitmap(&thin);
  EXPECT_EQ(proc.CalcAverageRGB(100), (TRGB{1, 2, 3}));
}

TEST(Statistics, DeviationsAndChannelMeansStayDefined) {
  TIEBitmap flat(5, 5, ie24RGB, double(TColor(0x112233)));
  EXPECT_EQ(IECalcStdDev(&flat, nullptr, 0, 0, 5, 5), 0.0);
  EXPECT_EQ(IECalcStdDev(&flat, nullptr, 3, 3, 3, 3), 0.0);  // no pixel: 0, not NaN
  int32_t r, g, b;
  TIEBitmap empty;
  IEAverageChannels(&empty, r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{128, 128, 128}));
  TIEBitmap wide(70000, 1, ie16g, 65535.0);  // a row sum beyond 32 bits
  IEAverageChannels(&wide, r, g, b);
  EXPECT_EQ(r, 65535);
  TIEBitmap bits(16, 2, ie1g, 1.0);
  IEAverageChannels(&bits, r, g, b);
  EXPECT_EQ(r, 255);
  TIEBitmap striped(2, 2, ie24RGB, 0.0);
  striped.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 100});
  striped.SetPixels_ie24RGB(0, 1, TRGB{0, 0, 100});
  double dr, dg, db;
  IECalcChannelStdDev(&striped, nullptr, 0, 0, 2, 2, dr, dg, db);
  EXPECT_DOUBLE_EQ(dr, 50.0);
  EXPECT_DOUBLE_EQ(dg, 0.0);
}

TEST(Statistics, PartialAlphaIsAValueOtherThanZeroAndFull) {
  TIEBitmap image(4, 4, ie24RGB, 0.0);
  EXPECT_FALSE(IEHasPartialAlpha(&image));
  image.AlphaChannel()->SetPixels_ie8(0, 0, 0);
  EXPECT_FALSE(IEHasPartialAlpha(&image));
  image.AlphaChannel()->SetPixels_ie8(3, 3, 128);
  EXPECT_TRUE(IEHasPartialAlpha(&image));
}

TEST(Statistics, GreyPaletteOfAPlatformBitmap) {
  TBitmap bmp;
  EXPECT_TRUE(DIBIsGrayPalette(&bmp));  // no table
  bmp.SetPixelFormat(pf8bit);
  bmp.SetSize(2, 2);
  std::vector<TRGBQuad> grey(256);
  for (int i = 0; i < 256; ++i) grey[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  bmp.SetDIBColorTable(0, 256, grey.data());
  EXPECT_TRUE(DIBIsGrayPalette(&bmp));
  grey[7].rgbRed = 9;
  bmp.SetDIBColorTable(0, 256, grey.data());
  EXPECT_FALSE(DIBIsGrayPalette(&bmp));
}

}  // namespace
