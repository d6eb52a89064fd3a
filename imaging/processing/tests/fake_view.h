// A view as the processing object sees it: a bitmap, a selection mask and a
// record of what the object asked of it.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/processing/processing_view.h"
#include "imaging/processing/vazuzad_proc.h"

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
