// Grey, sepia, contrast, levels, intensity and thresholds: their table
// values, neutral cases, and the alpha byte of ie32RGB pixels.
#include "imaging/processing/color/point_operations.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

namespace {

using namespace proc_test;

// One row holding the values 0 .. 255 in all three channels.
void Ramp(TIEBitmap& b, TIEPixelFormat f = ie24RGB) {
  b.Allocate(256, 1, f, 0.0);
  for (int32_t x = 0; x < 256; ++x) {
    if (f == ie32RGB)
      b.SetPixels_ie32RGB(x, 0, TRGBA{uint8_t(x), uint8_t(x), uint8_t(x), 77});
    else
      b.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x), uint8_t(x), uint8_t(x)});
  }
}

uint8_t At(TIEBitmap& b, int32_t x) { return b.GetPixels_ie24RGB(x, 0).r; }

TEST(PointOperations, GreyAndSepia) {
  TIEBitmap px(1, 1, ie24RGB, 0.0);
  px.SetPixels_ie24RGB(0, 0, TRGB{50, 100, 200});
  IEConvertToGray(&px, 0, 0, 1, 1, TProgressRec());
  EXPECT_EQ(px.GetPixels_ie24RGB(0, 0), (TRGB{117, 117, 117}));
  TIEBitmap a(1, 1, ie24RGB, double(TColor(0x303030))), b(1, 1, ie24RGB, double(TColor(0x303030)));
  IEConvertToSepia(&a, 0, 0, 1, 1, 300, TProgressRec());
  IEConvertToSepia(&b, 0, 0, 1, 1, 44, TProgressRec());
  EXPECT_EQ(a.GetPixels_ie24RGB(0, 0), b.GetPixels_ie24RGB(0, 0));
  EXPECT_EQ(a.GetPixels_ie24RGB(0, 0), (TRGB{48, 92, 136}));
}

TEST(PointOperations, ContrastAroundTheMeans) {
  TIEBitmap r;
  Ramp(r);
  IEContrast(&r, 10, 100, 100, 100, 0, 0, 256, 1, TProgressRec());
  EXPECT_EQ(At(r, 150), 200);
  EXPECT_EQ(At(r, 20), 0);
  TIEBitmap h;
  Ramp(h);
  IEContrast(&h, -25, 100, 100, 100, 0, 0, 256, 1, TProgressRec());
  EXPECT_EQ(At(h, 150), 125);
  TIEBitmap same;
  Ramp(same);
  IEContrast(&same, 0, 37, 99, 200, 0, 0, 256, 1, TProgressRec());
  TIEBitmap ramp;
  Ramp(ramp);
  EXPECT_EQ(AllBytes(same), AllBytes(ramp));
}

TEST(PointOperations, ContrastOfASelectionUsesTheWholeImagesMeans) {
  TFakeView view;
  view.Image.Allocate(10, 1, ie24RGB, 0.0);
  for (int32_t x = 5; x < 10; ++x) view.Image.SetPixels_ie24RGB(x, 0, TRGB{200, 200, 200});  // mean 100
  view.Select(0, 0, 5, 0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.Contrast(-100);  // r = 0: the selection becomes the image's mean
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0).r, 100);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(5, 0).r, 100);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(6, 0).r, 200);  // outside
}

TEST(PointOperations, LevelsTables) {
  struct {
    int32_t S, M, H, OS, OH;
    int32_t In[3], Out[3];
  } cases[] = {
      {0, 128, 255, 0, 255, {0, 77, 255}, {0, 77, 255}},
      {0, 128, 200, 0, 100, {100, 200, 255}, {50, 100, 127}},
      {0, 64, 255, 0, 255, {64, 128, 192}, {198, 225, 242}},
      {0, 192, 255, 0, 255, {64, 128, 192}, {16, 63, 144}},
  };
  for (const auto& c : cases) {
    TIEBitmap r;
    Ramp(r);
    IEAdjustLevelsBitmap(&r, c.S, c.M, c.H, c.OS, c.OH, 0, 0, 256, 1, TProgressRec());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(r, c.In[i]), c.Out[i]) << c.M << " " << c.H << " at " << c.In[i];
  }
  for (int32_t mid : {-500, 0, 255, 100000}) {  // extreme midtones keep a defined gamma
    TIEBitmap r;
    Ramp(r);
    IEAdjustLevelsBitmap(&r, 0, mid, 255, 0, 255, 0, 0, 256, 1, TProgressRec());
    EXPECT_EQ(At(r, 255), 255) << mid;
    EXPECT_EQ(At(r, 0), 0) << mid;
  }
  TIEBitmap r;
  Ramp(r);
  IEAdjustLevelsBitmap(&r, 50, 128, 50, 0, 255, 0, 0, 256, 1, TProgressRec());
  TIEBitmap ramp;
  Ramp(ramp);
  EXPECT_EQ(AllBytes(r), AllBytes(ramp));
}

TEST(PointOperations, Thresholds) {
  TIEBitmap id;
  Ramp(id);
  IEThresholdRGB(&id, TRGB{0, 0, 0}, TRGB{255, 255, 255}, TRGB{9, 9, 9}, TRGB{1, 1, 1}, 0, 0, 256, 1, TProgressRec());
  TIEBitmap ramp;
  Ramp(ramp);
  EXPECT_EQ(AllBytes(id), AllBytes(ramp));
  TIEBitmap cut;
  Ramp(cut);
  IEThresholdRGB(&cut, TRGB{10, 10, 10}, TRGB{200, 200, 200}, TRGB{0, 0, 0}, TRGB{255, 255, 255}, 0, 0, 256, 1,
                 TProgressRec());
  EXPECT_EQ(At(cut, 10), 0);
  EXPECT_EQ(At(cut, 11), 11);
  EXPECT_EQ(At(cut, 201), 255);
  TIEBitmap levels;
  Ramp(levels);
  IEThresholdLevels(&levels, 0, 255, true, true, true, 0, 0, 256, 1, TProgressRec());
  EXPECT_EQ(AllBytes(levels), AllBytes(ramp));
  TIEBitmap high;
  Ramp(high);
  IEThresholdLevels(&high, 255, 0, true, false, true, 0, 0, 256, 1, TProgressRec());
  EXPECT_EQ(high.GetPixels_ie24RGB(40, 0), (TRGB{255, 40, 255}));
}

TEST(PointOperations, TheAlphaByteStaysThroughEveryOperation) {
  const std::function<void(TIEBitmap&)> ops[] = {
      [](TIEBitmap& b) { IEContrast(&b, 20, 90, 90, 90, 0, 0, 256, 1, TProgressRec()); },
      [](TIEBitmap& b) { IEIntensityRGBBitmap(&b, 30, -30, 300, 0, 0, 256, 1, TProgressRec()); },
      [](TIEBitmap& b) { IEAdjustLevelsBitmap(&b, 10, 90, 240, 5, 250, 0, 0, 256, 1, TProgressRec()); },
      [](TIEBitmap& b) {
        IEThresholdRGB(&b, TRGB{50, 50, 50}, TRGB{100, 100, 100}, TRGB{}, TRGB{255, 255, 255}, 0, 0, 256, 1,
                       TProgressRec());
      },
  };
  for (const auto& op : ops) {
    TIEBitmap b;
    Ramp(b, ie32RGB);
    op(b);
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(b.GetPixels_ie32RGB(x, 0).a, 77) << x;
  }
}

TEST(PointOperations, CommandsTakeTheirUndoCaptions) {
  TIEBitmap image;
  FillPattern(image, 8, 8);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.SetUndoLimit(10);
  proc.ConvertToSepia(20);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Sepia"));
  proc.AdjustLevels(4, 128, 4, 0, 255);  // maps nothing: no entry
  proc.Threshold(TRGB{0, 0, 0}, TRGB{255, 255, 255}, TRGB{}, TRGB{});
  EXPECT_EQ(proc.UndoCount(), 1);
  proc.IntensityRGBAll(5, 5, 5);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Adjust RGB"));
  TIEUndoSource s;
  int32_t op, idx;
  String cap;
  proc.GetUndoInfo(0, s, op, cap, idx);
  EXPECT_EQ(op, kOpIntensityRGBAll);
}

}  // namespace
