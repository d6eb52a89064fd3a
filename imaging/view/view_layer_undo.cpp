// The image view's side of layer undo snapshots: the layers' own records,
// given back to the layers of the same identity, and the whole layer set as
// a layers document.
#include <algorithm>

#include "imaging/layers/layer_stream.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/streams.h"

namespace {

// Raw pixels: a snapshot is taken before every layer edit and must not wait
// for a coder.
constexpr TIOFileType kRawRecords = -2;

}  // namespace

bool TVazuzAdView::SaveLayerRecords(TStream* Stream, bool WithCurrentPixels) {
  if (!Stream) return false;
  WaitForImageReady();
  for (int32_t i = 0; i < LayersCount(); ++i)
    fLayers[size_t(i)]->SaveToStream(Stream, !(WithCurrentPixels && i == fLayersCurrent), kRawRecords, -1);
  return true;
}

void TVazuzAdView::RestoreLayerRecords(TStream* Stream) {
  if (!Stream) return;
  WaitForImageReady();
  const int64_t size = Stream->Size();
  while (Stream->Position() < size) {
    const int64_t start = Stream->Position();
    int32_t recordSize = 0;
    TIELayerKind kind{};
    std::array<uint8_t, 16> guid{};
    IEPeekLayerHeader(Stream, true, recordSize, kind, guid);
    // A record that cannot be stepped over ends the walk: nothing after it
    // could be found again.
    if (recordSize <= 0 || recordSize > size - start) throw EIEException("The layer undo record is damaged");
    const auto same = std::find_if(fLayers.begin(), fLayers.end(), [&](const auto& l) { return l->Guid() == guid; });
    if (same != fLayers.end() && (*same)->Kind() == kind) (*same)->LoadFromStream(Stream);
    Stream->SetPosition(start + recordSize);
  }
  SyncBackgroundBitmap();
  SetLayersChanged();
  Update();
  LayerSelectionChange();
}

bool TVazuzAdView::SaveLayersDocument(TStream* Stream) {
  if (!Stream) return false;
  LayersSaveToStream(Stream, kRawRecords, false, false, false, false, {}, kIELayersVersion);
  return true;
}

void TVazuzAdView::RestoreLayersDocument(TStream* Stream, int32_t Current) {
  if (!Stream) return;
  if (!LoadLayersDocument(Stream, false, {}, false)) throw EIEException("The layer undo record is damaged");
  // The layer that was current when the snapshot was taken is current again.
  if (Current >= 0) SetLayersCurrent(Current);
}
