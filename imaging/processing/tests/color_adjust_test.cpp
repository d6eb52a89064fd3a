// Colour and tone adjustments: the worked values of each formula (rounding
// halves to even, the 170 contrast pivot, the accumulated intensity bump),
// protected tint ranges, limits kept on the tables, selections and progress.
#include "imaging/processing/color/color_adjust.h"

#include <gtest/gtest.h>

#include <functional>

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// (R, G, B) through one call on a 1 x 1 image.
struct RGBv {
  int R, G, B;
  friend bool operator==(const RGBv&, const RGBv&) = default;
  friend std::ostream& operator<<(std::ostream& o, const RGBv& v) {
    return o << "(" << v.R << ", " << v.G << ", " << v.B << ")";
  }
};

RGBv Apply(RGBv in, const std::function<void(TVazuzAdProc&)>& Op) {
  TIEBitmap b(1, 1, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(0, 0, TRGB{uint8_t(in.B), uint8_t(in.G), uint8_t(in.R)});
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  Op(*p);
  const TRGB o = b.GetPixels_ie24RGB(0, 0);
  return RGBv{o.r, o.g, o.b};
}

TEST(ColorAdjust, WorkedValues) {
  struct {
    const char* Name;
    RGBv In;
    std::function<void(TVazuzAdProc&)> Op;
    RGBv Out;
  } cases[] = {
      {"saturation -100", {200, 100, 50}, [](TVazuzAdProc& p) { p.AdjustSaturation(-100); }, {124, 124, 124}},
      {"saturation 0", {200, 100, 50}, [](TVazuzAdProc& p) { p.AdjustSaturation(0); }, {200, 100, 50}},
      {"saturation 100", {200, 100, 50}, [](TVazuzAdProc& p) { p.AdjustSaturation(100); }, {255, 76, 0}},
      {"tint 0", {60, 253, 230}, [](TVazuzAdProc& p) { p.AdjustTint(0); }, {60, 254, 230}},
      {"tint 90", {200, 100, 50}, [](TVazuzAdProc& p) { p.AdjustTint(90); }, {50, 176, 48}},
      {"bcs 0", {200, 100, 50}, [](TVazuzAdProc& p) { p.AdjustBrightnessContrastSaturation(0, 0, 0); }, {200, 100, 50}},
      {"bcs bright",
       {200, 100, 50},
       [](TVazuzAdProc& p) { p.AdjustBrightnessContrastSaturation(20, 0, 0); },
       {239, 119, 59}},
      {"bcs contrast",
       {200, 100, 50},
       [](TVazuzAdProc& p) { p.AdjustBrightnessContrastSaturation(0, 50, 0); },
       {212, 71, 0}},
      {"bcs sat",
       {200, 100, 50},
       [](TVazuzAdProc& p) { p.AdjustBrightnessContrastSaturation(0, 0, -100); },
       {116, 116, 116}},
      {"bcs contrast 100",
       {200, 100, 50},
       [](TVazuzAdProc& p) { p.AdjustBrightnessContrastSaturation(0, 100, 0); },
       {255, 0, 0}},
      {"contrast3", {50, 128, 200}, [](TVazuzAdProc& p) { p.Contrast3(50, 0, true, true, true); }, {0, 156, 255}},
      {"contrast3 100",
       {100, 100, 100},
       [](TVazuzAdProc& p) { p.Contrast3(50, 0, true, true, true); },
       {100, 100, 100}},
      {"contrast3 red only",
       {50, 50, 50},
       [](TVazuzAdProc& p) { p.Contrast3(50, 0, true, false, false); },
       {0, 50, 50}},
      {"contrast3 -100",
       {0, 200, 100},
       [](TVazuzAdProc& p) { p.Contrast3(-100, 0, true, true, true); },
       {80, 120, 100}},
      {"intensity",
       {51, 100, 101},
       [](TVazuzAdProc& p) { p.Intensity(50, 150, 40, false, true, true, true); },
       {52, 140, 141}},
      {"intensity edges",
       {150, 49, 151},
       [](TVazuzAdProc& p) { p.Intensity(50, 150, 40, false, true, true, true); },
       {150, 49, 151}},
      {"intensity narrow",
       {51, 51, 51},
       [](TVazuzAdProc& p) { p.Intensity(50, 51, 40, false, true, true, true); },
       {51, 51, 51}},
      // Average 100 sits at the peak: every chosen channel gains D[100] = 40.
      {"intensity average",
       {90, 100, 110},
       [](TVazuzAdProc& p) { p.Intensity(50, 150, 40, true, true, false, true); },
       {130, 100, 150}},
      // Limits beyond the table are kept on it: -20..300 is taken as 0..255.
      {"intensity clamped",
       {10, 129, 250},
       [](TVazuzAdProc& p) { p.Intensity(-20, 300, -30, false, true, true, true); },
       {7, 99, 248}},
  };
  for (const auto& c : cases) EXPECT_EQ(Apply(c.In, c.Op), c.Out) << c.Name;
}

TEST(ColorAdjust, TintProtectedRanges) {
  TIEBitmap b(3, 1, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(0, 0, TRGB{50, 100, 200});
  b.SetPixels_ie24RGB(1, 0, TRGB{52, 101, 199});
  b.SetPixels_ie24RGB(2, 0, TRGB{50, 100, 10});
  TIEBitmap a(&b);
  auto p = TVazuzAdProc::CreateFromBitmap(&a);
  p->AdjustTint(90, TRGB{40, 90, 190}, TRGB{60, 110, 210});
  EXPECT_EQ(a.GetPixels_ie24RGB(0, 0), (TRGB{50, 100, 200}));
  EXPECT_EQ(a.GetPixels_ie24RGB(1, 0), (TRGB{52, 101, 199}));
  EXPECT_NE(a.GetPixels_ie24RGB(2, 0), (TRGB{50, 100, 10}));
  // A protected position: only its exact colour stays.
  TIEBitmap c(&b);
  TVazuzAdProc::CreateFromBitmap(&c)->AdjustTint(90, TPoint(1, 0));
  EXPECT_NE(c.GetPixels_ie24RGB(0, 0), (TRGB{50, 100, 200}));
  EXPECT_EQ(c.GetPixels_ie24RGB(1, 0), (TRGB{52, 101, 199}));
  // Outside the image nothing is protected.
  TIEBitmap d(&b);
  TVazuzAdProc::CreateFromBitmap(&d)->AdjustTint(90, TPoint(5, 0));
  EXPECT_NE(d.GetPixels_ie24RGB(1, 0), (TRGB{52, 101, 199}));
  // With a selection the position is read inside its rectangle.
  TFakeView view;
  view.Image.Allocate(3, 2, ie24RGB, 0.0);  // two rows: the undo store keeps no single row
  for (int32_t x = 0; x < 3; ++x) view.Image.SetPixels_ie24RGB(x, 0, b.GetPixels_ie24RGB(x, 0));
  view.Select(1, 0, 2, 0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.AdjustTint(90, TPoint(0, 0));                                    // the selection's first pixel: image pixel 1
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0), (TRGB{50, 100, 200}));  // outside the selection
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 0), (TRGB{52, 101, 199}));  // protected
  EXPECT_NE(view.Image.GetPixels_ie24RGB(2, 0), (TRGB{50, 100, 10}));
  EXPECT_EQ(proc.UndoCount(), 1);
}

TEST(ColorAdjust, ProgressAndNoOps) {
  TIEBitmap b(1, 4, ie24RGB, 0.0);
  std::vector<int32_t> seen;
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  auto record = [&](TObject*, int32_t v) { seen.push_back(v); };
  Contrast3Bitmap(&b, 0, 0, true, true, true, record, p.get());
  EXPECT_TRUE(seen.empty());  // Change 0: no pass, no report
  Contrast3Bitmap(&b, 10, 0, true, true, true, record, p.get());
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 25, 50, 75}));
  // The saturation worker reports through its record: tot + y / h * per1 * 100.
  seen.clear();
  TProgressRec rec = ProgressInit(p.get(), record, nullptr);
  rec.tot = 50;
  rec.per1 = 0.5;
  AdjustSaturationBitmap(&b, 100, rec);
  EXPECT_EQ(seen, (std::vector<int32_t>{50, 62, 75, 87}));
  // A refused format leaves the undo store as it was.
  TFakeView grey;
  grey.Image.Allocate(2, 1, ie8g, 0.0);
  TVazuzAdProc pg;
  pg.SetAttachedVazuzAd(&grey);
  pg.SetAutoConvertFormat(false);
  pg.AdjustSaturation(10);
  pg.Intensity(10, 100, 5, false, true, true, true);
  EXPECT_EQ(pg.UndoCount(), 0);
  // Arguments that change nothing take no undo entry either.
  TFakeView v2;
  v2.Image.Allocate(2, 2, ie24RGB, 0.0);
  TVazuzAdProc p2;
  p2.SetAttachedVazuzAd(&v2);
  p2.Contrast3(0, 10, true, true, true);
  p2.Intensity(10, 11, 5, false, true, true, true);
  p2.Intensity(10, 100, 0, false, true, true, true);
  p2.Intensity(300, 400, 5, false, true, true, true);
  EXPECT_EQ(p2.UndoCount(), 0);
  p2.Contrast3(5, 10, true, true, true);
  EXPECT_EQ(p2.UndoCount(), 1);
}

}  // namespace
