// The image view's layer edits of the Layer commands: moving the selected
// layers in the stack, and a new layer made of the selected area.
#include <algorithm>
#include <vector>

#include "imaging/container/ie_mask.h"
#include "imaging/layers/image_layer.h"
#include "imaging/view/vazuzad_view.h"

void TVazuzAdView::LayersArrangeSelected(TIELayersArrangement Arrangement) {
  const int32_t n = LayersCount();
  if (n <= 2) return;
  std::vector<bool> moving(static_cast<size_t>(n), false);
  bool any = false;
  for (int32_t i = 1; i < n; ++i) any |= (moving[size_t(i)] = fLayers[size_t(i)]->Selected());
  if (!any) {
    if (fLayersCurrent < 1) return;
    moving[size_t(fLayersCurrent)] = true;
  }
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[size_t(i)] = i;
  switch (Arrangement) {
    case ielaToFront:
    case ielaToBack: {
      // The moved ones keep their order among themselves, and so do the others.
      std::vector<int32_t> kept, moved;
      for (int32_t i = 1; i < n; ++i) (moving[size_t(i)] ? moved : kept).push_back(i);
      order.assign(1, 0);
      const auto& first = Arrangement == ielaToBack ? moved : kept;
      const auto& second = Arrangement == ielaToBack ? kept : moved;
      order.insert(order.end(), first.begin(), first.end());
      order.insert(order.end(), second.begin(), second.end());
      break;
    }
    case ielaForward:
      // Each moved layer passes the one above it unless that one moves too.
      for (int32_t i = n - 2; i >= 1; --i)
        if (moving[size_t(order[size_t(i)])] && !moving[size_t(order[size_t(i) + 1])])
          std::swap(order[size_t(i)], order[size_t(i) + 1]);
      break;
    case ielaBackward:
      for (int32_t i = 2; i < n; ++i)
        if (moving[size_t(order[size_t(i)])] && !moving[size_t(order[size_t(i) - 1])])
          std::swap(order[size_t(i)], order[size_t(i) - 1]);
      break;
    default:
      return;
  }
  TIELayer* current = CurrentLayer();
  TIELayerList arranged;
  arranged.reserve(size_t(n));
  for (const int32_t i : order) arranged.push_back(std::move(fLayers[size_t(i)]));
  fLayers = std::move(arranged);
  fLayersCurrent = std::max(0, IndexOfLayer(current));
  SetLayersChanged();
  Update();
  LayerSelectionChange();
}

int32_t TVazuzAdView::LayersCreateFromSelection() {
  if (!Selected()) return -1;
  WaitForImageReady();
  const int32_t x1 = std::max(0, SelX1()), y1 = std::max(0, SelY1());
  const int32_t x2 = std::min(SelX2(), fBitmap->Width()), y2 = std::min(SelY2(), fBitmap->Height());
  if (x2 <= x1 || y2 <= y1) return -1;
  const int32_t w = x2 - x1, h = y2 - y1;
  auto part = std::make_unique<TIEBitmap>(w, h, ie24RGB);
  TIEBitmap source;
  source.Assign(fBitmap);
  if (source.PixelFormat() != ie24RGB) source.SetPixelFormat(ie24RGB);
  source.CopyRectTo(part.get(), x1, y1, 0, 0, w, h, source.HasAlphaChannel(false));
  TIEMask* mask = SelectionMask();
  if (mask && !mask->IsEmpty() && !mask->Full()) {
    TIEBitmap* alpha = part->AlphaChannel();
    const bool hadAlpha = source.HasAlphaChannel(false);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        int32_t m = mask->GetPixel(x1 + x, y1 + y);
        if (mask->BitsPerPixel() == 1) m = m ? 255 : 0;
        const int32_t a = hadAlpha ? alpha->GetPixels_ie8(x, y) : 255;
        alpha->SetPixels_ie8(x, y, uint8_t(std::min(a, m)));
      }
    alpha->SyncFull();
  }
  return LayersAddEx(ielkImage, x1, y1, 0, 0, part.release(), false, false, false);
}
