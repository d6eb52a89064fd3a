// A view as the processing object sees it: a bitmap, a selection mask and a
// record of what the object asked of it.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <vector>

class TFakeView : public TIEProcessingView {
 public:
  TIEBitmap Image;
  TIEMask Mask;
  bool HasSelection = false;
  TColor Back = clWhite;
  int32_t Layer = -1;
  int32_t Updates = 0;
  std::vector<int32_t> Changes;
  std::vector<TVazuzAdProc*> Procs;

  ~TFakeView() override {
    for (TVazuzAdProc* p : std::vector<TVazuzAdProc*>(Procs)) p->ViewBitmapChanged(1);
  }
  TIEBitmap* CurrentBitmap() override { return &Image; }
  int32_t CurrentLayerIndex() const override { return Layer; }
  bool Selected() const override { return HasSelection; }
  TIEMask* SelectionMask() override { return &Mask; }
  void Deselect() override {
    HasSelection = false;
    Mask.Empty();
  }
  TColor Background() const override { return Back; }
  void SetBackground(TColor Value) override { Back = Value; }
  void Update() override { ++Updates; }
  void ImageChange(int32_t Source) override { Changes.push_back(Source); }
  void AttachProcessor(TVazuzAdProc* Proc) override { Procs.push_back(Proc); }
  void DetachProcessor(TVazuzAdProc* Proc) override { std::erase(Procs, Proc); }

  // A selection of the inclusive rectangle, at full strength (8-bit mask
  // with Strength below 255 for a soft one).
  void Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Bits = 1, int32_t Strength = 255) {
    Mask.AllocateBits(Image.Width(), Image.Height(), Bits, 0, true);
    for (int32_t y = y1; y <= y2; ++y)
      for (int32_t x = x1; x <= x2; ++x) Mask.SetPixel(x, y, Strength);
    Mask.SyncRect();
    HasSelection = true;
  }
};

// A patterned image in a view with an inclusive rectangle selected, a copy
// of the image as it was and the selected part cut out as an image of its
// own: the part an operation under the selection must change, alone.
struct TSelectedPart {
  TFakeView view;
  TIEBitmap before;
  TVazuzAdProc proc;
  TIEBitmap region;
  int32_t X1, Y1, X2, Y2;

  TSelectedPart(int32_t W, int32_t H, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
      : region(x2 - x1 + 1, y2 - y1 + 1, ie24RGB, 0.0), X1(x1), Y1(y1), X2(x2), Y2(y2) {
    proc_test::FillPattern(view.Image, W, H);
    before.Assign(&view.Image);
    proc.SetAttachedVazuzAd(&view);
    view.Select(x1, y1, x2, y2);
    before.CopyRectTo(&region, x1, y1, 0, 0, x2 - x1 + 1, y2 - y1 + 1);
  }

  bool Inside(int32_t x, int32_t y) const { return x >= X1 && x <= X2 && y >= Y1 && y <= Y2; }

  // What the view's pixel must be: the processed region inside the
  // selection, the image as it was outside.
  TRGB Want(int32_t x, int32_t y) {
    return Inside(x, y) ? region.GetPixels_ie24RGB(x - X1, y - Y1) : before.GetPixels_ie24RGB(x, y);
  }

  // Success when every pixel of the view is what Want says; else the first
  // pixel that is not.
  testing::AssertionResult ViewMatches() {
    for (int32_t y = 0; y < view.Image.Height(); ++y)
      for (int32_t x = 0; x < view.Image.Width(); ++x)
        if (!(view.Image.GetPixels_ie24RGB(x, y) == Want(x, y))) return testing::AssertionFailure() << x << "," << y;
    return testing::AssertionSuccess();
  }

  // Success when no pixel outside the selection changed; else the first
  // pixel that did.
  testing::AssertionResult OutsideUnchanged() {
    for (int32_t y = 0; y < view.Image.Height(); ++y)
      for (int32_t x = 0; x < view.Image.Width(); ++x)
        if (!Inside(x, y) && !(view.Image.GetPixels_ie24RGB(x, y) == before.GetPixels_ie24RGB(x, y)))
          return testing::AssertionFailure() << x << "," << y;
    return testing::AssertionSuccess();
  }

  // How many pixels inside the selection differ from the image as it was.
  int32_t ChangedInside() {
    int32_t n = 0;
    for (int32_t y = Y1; y <= Y2; ++y)
      for (int32_t x = X1; x <= X2; ++x) n += !(view.Image.GetPixels_ie24RGB(x, y) == before.GetPixels_ie24RGB(x, y));
    return n;
  }

  // True when the processed region differs from the image as it was.
  bool RegionChanged() {
    for (int32_t y = Y1; y <= Y2; ++y)
      for (int32_t x = X1; x <= X2; ++x)
        if (!(Want(x, y) == before.GetPixels_ie24RGB(x, y))) return true;
    return false;
  }
};
