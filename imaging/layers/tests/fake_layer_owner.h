// A stand-in for the image view that owns layers: a layer list, a zoom with
// a scroll offset, the options the layers read, and counters of the notices
// the layers send.
#pragma once

#include "imaging/layers/layer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

class FakeLayerOwner : public TIELayerOwner {
 public:
  double Zoom = 100;  // percent, both axes
  int32_t OffsetX = 0, OffsetY = 0;
  bool MultiSelect = false;
  int32_t Current = 0;
  int32_t ChangedCount = 0, UpdateCount = 0, WaitCount = 0, SelectionNotices = 0;
  TIELayerList Layers;

  template <class L, class... A>
  L* Add(A&&... Args) {
    auto l = std::make_unique<L>(this, std::forward<A>(Args)...);
    L* raw = l.get();
    Layers.push_back(std::move(l));
    return raw;
  }

  int32_t XScr2Bmp(int32_t X) const override { return int32_t(std::trunc((X - OffsetX) * 100.0 / Zoom)); }
  int32_t YScr2Bmp(int32_t Y) const override { return int32_t(std::trunc((Y - OffsetY) * 100.0 / Zoom)); }
  int32_t XBmp2Scr(int32_t X) const override { return int32_t(std::trunc(X * Zoom / 100.0)) + OffsetX; }
  int32_t YBmp2Scr(int32_t Y) const override { return int32_t(std::trunc(Y * Zoom / 100.0)) + OffsetY; }
  double ZoomX() const override { return Zoom; }
  double ZoomY() const override { return Zoom; }
  int32_t LayersCount() const override { return int32_t(Layers.size()); }
  TIELayer* GetLayer(int32_t I) const override {
    return I >= 0 && I < LayersCount() ? Layers[size_t(I)].get() : nullptr;
  }
  int32_t IndexOfLayer(const TIELayer* L) const override {
    for (size_t i = 0; i < Layers.size(); ++i) {
      if (Layers[i].get() == L) return int32_t(i);
    }
    return -1;
  }
  void LayersArrange(int32_t From, int32_t To, bool) override {
    if (From < 0 || From >= LayersCount() || To < 0 || To >= LayersCount()) return;
    auto l = std::move(Layers[size_t(From)]);
    Layers.erase(Layers.begin() + From);
    Layers.insert(Layers.begin() + To, std::move(l));
  }
  void LayersSelectByGroupIndex(int32_t Group, bool Select, bool) override {
    for (auto& l : Layers) {
      if (l->GroupIndex() == Group) l->SetSelected(Select);
    }
  }
  int32_t LayersCurrent() const override { return Current; }
  bool AllowMultiSelect() const override { return MultiSelect; }
  bool ResizeOnRotate() const override { return false; }
  TIELayerTextRotateMode LayersTextRotateMode() const override { return iermBoth; }
  double LayersRotateStep() const override { return 45; }
  bool LayersCropped() const override { return false; }
  int32_t MinBitmapSize() const override { return 1; }
  int32_t LayersCaching() const override { return 0; }
  bool PdfViewerTakesLayers() const override { return false; }
  bool LayerEditing() const override { return true; }
  double DpiX = 0, DpiY = 0;
  double MeasureDpiX() const override { return DpiX; }
  double MeasureDpiY() const override { return DpiY; }
  void SetLayersChanged() override { ++ChangedCount; }
  void Update() override { ++UpdateCount; }
  void WaitForImageReady() override { ++WaitCount; }
  void LayerSelectionChanged(TIELayer*) override { ++SelectionNotices; }
  void RepointCurrentImage(TIEBitmap* From, TIEBitmap* To) override {
    if (CurrentImage == From) CurrentImage = To;
  }
  TIEBitmap* CurrentImage = nullptr;
};
