// Flattening layers bottom up into one work bitmap, and the
// windowless owner of a layer list.
#include "imaging/view/layer_flatten.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The merge is cropped to the background, which covers every pixel: the
// background colour never shows.
void IEFlattenLayers(TIELayerList& Layers, int32_t Last, TIEBitmap& Dest, TColor /*Background*/,
                     const TIEBeforeDrawLayerEvent& Hook, TObject* Sender) {
  if (Layers.empty() || Layers.front()->Kind() != ielkImage) throw EIEException("The layers have no background image");
  const int32_t count = int32_t(Layers.size());
  // Merging holds a layer's rendering, its copy and their alpha planes at
  // once: every size is checked before anything is made.
  for (int32_t i = 0; i <= Last && i < count; ++i) IECheckLayerDrawable(Layers[size_t(i)]->Width(), Layers[size_t(i)]->Height());
  const TResampleFilter filter = IEGetGlobalSettings()->DefaultResampleFilter();
  TIELayerStackMerge stack(Layers.front().get(), filter);
  // A mask shapes the layer under it and is not drawn itself.
  const auto maskAbove = [&](int32_t I) {
    return I + 1 < count && Layers[size_t(I) + 1]->IsMask() ? Layers[size_t(I) + 1].get() : nullptr;
  };
  // Without a hook to call on each layer in turn, the layers may be rendered
  // several at a time.
  if (!Hook) {
    std::vector<TIELayerStackMerge::TEntry> entries;
    for (int32_t i = 1; i <= Last && i < count; ++i) {
      TIELayer* upper = Layers[size_t(i)].get();
      if (upper->IsMask()) continue;
      entries.push_back({upper, maskAbove(i)});
    }
    stack.AddAll(entries);
  }
  for (int32_t i = 1; Hook && i <= Last && i < count; ++i) {
    TIELayer* upper = Layers[size_t(i)].get();
    if (upper->IsMask()) continue;
    TIELayer* mask = maskAbove(i);
    // The hook sees the layer's picture: the layer is rendered here, as the
    // merge would, and stands in its place in the list for this merge (so
    // that it keeps its index and its shadow).
    std::unique_ptr<TIELayer> rendered;
    if (Hook && upper->Visible()) {
      std::unique_ptr<TIEImageLayer> image;
      if (upper->Kind() == ielkImage) {
        image = std::make_unique<TIEImageLayer>(upper->Owner());
        image->Assign(*upper);
      } else {
        image = std::make_unique<TIEImageLayer>(upper->Owner(), *upper, 2.0, true);
      }
      Hook(Sender, image->Bitmap(), i);
      rendered = std::move(image);
      std::swap(rendered, Layers[size_t(i)]);
      upper = Layers[size_t(i)].get();
    }
    try {
      stack.Add(upper, mask);
    } catch (...) {
      if (rendered) std::swap(rendered, Layers[size_t(i)]);
      throw;
    }
    if (rendered) std::swap(rendered, Layers[size_t(i)]);
  }
  if (std::unique_ptr<TIEBitmap> merged = stack.Take())
    Dest.Assign(merged.get());
  else
    Dest.Assign(static_cast<TIEImageLayer*>(Layers.front().get())->Bitmap());
}

TIELayer* IELayerAt(const TIELayerList& Layers, int32_t Index) {
  return Index >= 0 && size_t(Index) < Layers.size() ? Layers[size_t(Index)].get() : nullptr;
}

int32_t IEIndexOfLayer(const TIELayerList& Layers, const TIELayer* Layer) {
  for (size_t i = 0; i < Layers.size(); ++i)
    if (Layers[i].get() == Layer) return int32_t(i);
  return -1;
}
