// The image view's layers: the list with its background, the current
// layer, adding, removing, arranging, merging and converting layers, the
// layers document, and the layers' picture over the image with their boxes
// and grips.
#include "imaging/view/vazuzad_view.h"

#include "imaging/layers/image_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/layers/text_layer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/layer_flatten.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/streams.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

TIEImageLayer* AsImageLayer(TIELayer* Layer) {
  return Layer && Layer->Kind() == ielkImage ? static_cast<TIEImageLayer*>(Layer) : nullptr;
}

void Report(const TIEProgressEvent& Progress, TObject* Sender, int32_t Percent) {
  if (Progress) Progress(Sender, Percent);
}

}  // namespace

// ---- The list ------------------------------------------------------------------

TIELayer* TVazuzAdView::GetLayer(int32_t Index) const { return IELayerAt(fLayers, Index); }

int32_t TVazuzAdView::IndexOfLayer(const TIELayer* Layer) const { return IEIndexOfLayer(fLayers, Layer); }

void TVazuzAdView::SetLayersCurrent(int32_t Value) {
  const int32_t v = std::clamp(Value, 0, std::max(0, LayersCount() - 1));
  if (v == fLayersCurrent) return;
  fLayersCurrent = v;
  FollowCurrentLayer();
  Invalidate(false);
  LayerSelectionChange();
}

void TVazuzAdView::SetLayersChanged() {
  fLayersCompositeValid = false;
  if (!fDelayTimer) return;  // still being built
  // The background may have been handed a new bitmap.
  SyncBackgroundBitmap();
  fModified = true;
  Invalidate(false);
}

void TVazuzAdView::LayerSelectionChanged(TIELayer* /*Layer*/) {
  Invalidate(false);
  LayerSelectionChange();
}

void TVazuzAdView::LayerSelectionChange() {
  if (OnLayerSelectionChange) OnLayerSelectionChange(this);
}

void TVazuzAdView::RepointCurrentImage(TIEBitmap* From, TIEBitmap* To) {
  (void)To;
  // The background's bitmap went to another layer: the view shows the one
  // the background holds now.
  if (From == fBitmap) SyncBackgroundBitmap();
}

void TVazuzAdView::SetLayerOptions(TIELayerOptions Value) {
  fLayerOptions = Value;
  Invalidate(false);
}

void TVazuzAdView::SetLayerEditingMode(bool Value) {
  if (fLayerEditing == Value) return;
  fLayerEditing = Value;
  Invalidate(false);
}

void TVazuzAdView::LayersSelectByGroupIndex(int32_t GroupIndex, bool Select, bool UserAction) {
  (void)UserAction;
  if (GroupIndex == 0 || !AllowMultiSelect()) return;
  for (auto& l : fLayers)
    if (l->GroupIndex() == GroupIndex) l->SetSelected(Select);
}

double TVazuzAdView::MeasureDpiX() const { return fIO ? double(fIO->GetParams()->DpiX()) : 0.0; }
double TVazuzAdView::MeasureDpiY() const { return fIO ? double(fIO->GetParams()->DpiY()) : 0.0; }

TRect TVazuzAdView::LayersRect() const {
  TRect r{};
  bool first = true;
  for (const auto& l : fLayers) {
    const TRect lr = l->LayerRect();
    if (first) {
      r = lr;
      first = false;
    } else {
      r.Left = std::min(r.Left, lr.Left), r.Top = std::min(r.Top, lr.Top);
      r.Right = std::max(r.Right, lr.Right), r.Bottom = std::max(r.Bottom, lr.Bottom);
    }
  }
  return r;
}

// ---- Adding and removing -----------------------------------------------------------

int32_t TVazuzAdView::LayersAdd(std::unique_ptr<TIELayer> Layer) {
  if (!Layer) return -1;
  Layer->SetOwner(this);
  fLayers.push_back(std::move(Layer));
  const int32_t index = LayersCount() - 1;
  SyncBackgroundBitmap();
  fLayersCurrent = index;
  SetLayersChanged();
  LayerSelectionChange();
  return index;
}

int32_t TVazuzAdView::LayersAdd(TIELayerKind Kind, int32_t X, int32_t Y, int32_t W, int32_t H) {
  return LayersAddEx(Kind, X, Y, W, H, nullptr, true, true, false);
}

int32_t TVazuzAdView::LayersAddEx(TIELayerKind Kind, int32_t X, int32_t Y, int32_t W, int32_t H, TIEBitmap* Bitmap,
                                  bool DoCopy, bool SetDefaults, bool Select) {
  std::unique_ptr<TIELayer> layer = IECreateLayerOfKind(Kind, this);
  if (SetDefaults) layer->SetDefaults();
  if (TIEImageLayer* il = AsImageLayer(layer.get()); il && Bitmap) {
    if (DoCopy)
      il->SetBitmapEx(*Bitmap);
    else
      il->SetBitmapEx(std::unique_ptr<TIEBitmap>(Bitmap));
  }
  if (W > 0) layer->SetWidth(W);
  if (H > 0) layer->SetHeight(H);
  // Without a position the layer stands in the middle of the background.
  layer->SetPosX(X == -1 ? kIELayerPosCenter : X);
  layer->SetPosY(Y == -1 ? kIELayerPosCenter : Y);
  TIELayer* raw = layer.get();
  const int32_t index = LayersAdd(std::move(layer));
  if (Select) raw->SetSelected(true);
  return index;
}

int32_t TVazuzAdView::LayersInsert(int32_t Index, TIELayerKind Kind) {
  const int32_t at = std::clamp(Index, 1, LayersCount());
  std::unique_ptr<TIELayer> layer = IECreateLayerOfKind(Kind, this);
  layer->SetPosX(kIELayerPosCenter);
  layer->SetPosY(kIELayerPosCenter);
  fLayers.insert(fLayers.begin() + at, std::move(layer));
  SyncBackgroundBitmap();
  fLayersCurrent = at;
  SetLayersChanged();
  LayerSelectionChange();
  return at;
}

int32_t TVazuzAdView::ResolveLayerIndex(int32_t Index) const {
  if (Index == kIELayersCurrentIndex) return fLayersCurrent;
  return Index >= 0 && Index < LayersCount() ? Index : -1;
}

void TVazuzAdView::RemoveLayerAt(int32_t Index) {
  if (Index <= 0 || Index >= LayersCount()) return;
  fLayers[size_t(Index)]->SetOwner(nullptr);
  fLayers.erase(fLayers.begin() + Index);
  // The current layer keeps its place in the list: one under the removed
  // layer, or the removed one itself, moves down with it.
  if (fLayersCurrent >= Index) fLayersCurrent = std::max(0, fLayersCurrent - 1);
}

void TVazuzAdView::LayersRemove(int32_t Index) {
  const int32_t before = fLayersCurrent;
  if (Index == kIELayersSelectedIndex) {
    for (int32_t i = LayersCount() - 1; i >= 1; --i)
      if (fLayers[size_t(i)]->Selected()) RemoveLayerAt(i);
  } else {
    RemoveLayerAt(ResolveLayerIndex(Index));
  }
  SetLayersChanged();
  Update();
  if (before != fLayersCurrent || LayersCount() == 1) LayerSelectionChange();
}

void TVazuzAdView::LayersClear(bool IncludeLayer0) {
  while (LayersCount() > 1) RemoveLayerAt(LayersCount() - 1);
  fLayersCurrent = 0;
  if (IncludeLayer0) {
    auto fresh = std::make_unique<TIEImageLayer>(this);
    fLayers.front()->SetOwner(nullptr);
    fLayers.front() = std::move(fresh);
  }
  SyncBackgroundBitmap();
  SetLayersChanged();
  Update();
  LayerSelectionChange();
}

void TVazuzAdView::LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps) {
  const int32_t n = LayersCount();
  if (CurIndex < 0 || CurIndex >= n || NewIndex < 0 || NewIndex >= n || CurIndex == NewIndex) return;
  // The background must stay an image layer.
  TIELayer* newBackground = CurIndex == 0 ? fLayers[1].get() : NewIndex == 0 ? fLayers[size_t(CurIndex)].get() : nullptr;
  if (newBackground && newBackground->Kind() != ielkImage) return;
  TIELayer* oldBackground = fLayers.front().get();
  TIELayer* current = CurrentLayer();
  auto moved = std::move(fLayers[size_t(CurIndex)]);
  fLayers.erase(fLayers.begin() + CurIndex);
  fLayers.insert(fLayers.begin() + NewIndex, std::move(moved));
  if (newBackground && SwapBackgroundProps) {
    const bool locked = oldBackground->Locked(), selectable = oldBackground->Selectable();
    oldBackground->SetLocked(newBackground->Locked());
    oldBackground->SetSelectable(newBackground->Selectable());
    newBackground->SetLocked(locked);
    newBackground->SetSelectable(selectable);
  }
  fLayersCurrent = std::max(0, IndexOfLayer(current));
  SyncBackgroundBitmap();
  SetLayersChanged();
  Update();
}

// ---- Merging and converting --------------------------------------------------------

void TVazuzAdView::FlattenLayers(int32_t Last, TIEBitmap& Dest, bool ForDisplay) {
  IEFlattenLayers(fLayers, Last, Dest, fBackground, ForDisplay ? OnBeforeDrawLayer : TIEBeforeDrawLayerEvent{}, this);
}

TIEBitmap* TVazuzAdView::DisplaySource() {
  if (LayersCount() <= 1) return fBitmap;
  if (!fLayersComposite || !fLayersCompositeValid) {
    if (!fLayersComposite) fLayersComposite = std::make_unique<TIEBitmap>();
    FlattenLayers(LayersCount() - 1, *fLayersComposite, true);
    fLayersCompositeValid = true;
  }
  return fLayersComposite.get();
}

void TVazuzAdView::LayersMerge(int32_t Index1, int32_t Index2) {
  const int32_t lo = std::min(Index1, Index2), hi = std::max(Index1, Index2);
  if (lo < 0 || hi >= LayersCount() || lo == hi) return;
  TIELayer* lower = fLayers[size_t(lo)].get();
  TIELayer* upper = fLayers[size_t(hi)].get();
  TIELayer* mask = hi + 1 < LayersCount() && fLayers[size_t(hi) + 1]->IsMask() ? fLayers[size_t(hi) + 1].get() : nullptr;
  auto out = std::make_unique<TIEBitmap>();
  // The background keeps its size; other layers grow to hold both.
  IEMergeLayers(lower, upper, mask, *out, IEGetGlobalSettings()->DefaultResampleFilter(), fBackground, lo != 0,
                lo == 0);
  int32_t x = lower->PosX(), y = lower->PosY();
  if (lo != 0) x = std::min(x, upper->PosX()), y = std::min(y, upper->PosY());
  auto result = std::make_unique<TIEImageLayer>(this, std::move(out));
  result->Assign(*lower);
  if (lo != 0) result->RestoreSize();
  result->SetPosX(x);
  result->SetPosY(y);
  // The merge holds the transparency and blending of both layers.
  result->SetTransparency(255);
  result->SetOpacity(1.0);
  result->SetOperation(ielNormal);
  result->SetBorderWidth(0);
  if (lo == 0) {
    // The merged picture becomes the background's own bitmap, so the view's
    // image object stays the same.
    static_cast<TIEImageLayer*>(fLayers.front().get())->SetBitmapEx(*result->Bitmap());
  } else {
    fLayers[size_t(lo)]->SetOwner(nullptr);
    fLayers[size_t(lo)] = std::move(result);
  }
  if (mask) RemoveLayerAt(hi + 1);
  RemoveLayerAt(hi);
  fLayersCurrent = lo;
  SyncBackgroundBitmap();
  SetLayersChanged();
  Update();
  LayerSelectionChange();
}

void TVazuzAdView::LayersSaveMergedTo(TIEBitmap& Dest, bool FastOutput) {
  (void)FastOutput;
  WaitForImageReady();
  FlattenLayers(LayersCount() - 1, Dest, false);
}

void TVazuzAdView::LayersMergeAll(bool AlphaCompositing) {
  if (LayersCount() <= 1) return;
  TIEBitmap merged;
  FlattenLayers(LayersCount() - 1, merged, false);
  // Without alpha compositing what no layer covers takes the background colour.
  if (!AlphaCompositing && merged.HasAlphaChannel(false)) merged.RemoveAlphaChannel(true, fBackground);
  auto* background = static_cast<TIEImageLayer*>(fLayers.front().get());
  background->SetBitmapEx(merged);
  while (LayersCount() > 1) RemoveLayerAt(LayersCount() - 1);
  fLayersCurrent = 0;
  SyncBackgroundBitmap();
  SetLayersChanged();
  Update();
  ImageChange(2);
  LayerSelectionChange();
}

void TVazuzAdView::LayersDrawTo(TIEBitmap& Dest, bool AdjustSize) {
  if (AdjustSize && (Dest.Width() != fBitmap->Width() || Dest.Height() != fBitmap->Height()))
    Dest.Resize(fBitmap->Width(), fBitmap->Height(), double(fBackground), 255, TIEHAlign::iehLeft, TIEVAlign::ievTop);
  if (LayersCount() <= 1) return;
  // Dest stands for the background for this drawing only.
  auto* background = static_cast<TIEImageLayer*>(fLayers.front().get());
  std::unique_ptr<TIEBitmap> own = background->ReleaseBitmap();
  auto drawn = std::make_unique<TIEBitmap>();
  drawn->Assign(&Dest);
  background->SetBitmapEx(std::move(drawn));
  TIEBitmap merged;
  try {
    FlattenLayers(LayersCount() - 1, merged, false);
  } catch (...) {
    background->SetBitmapEx(std::move(own));
    throw;
  }
  background->SetBitmapEx(std::move(own));
  fBitmap->SetOwner(this);
  fLayersCompositeValid = false;
  Dest.Assign(&merged);
}

void TVazuzAdView::LayersConvertLayersEx(int32_t Index, TIELayerKind NewKind, double QualityFactor, bool CropAlpha,
                                         bool ConvertImages, bool DoSaveUndo, bool SmoothEdges, bool MakePolygons) {
  (void)DoSaveUndo, (void)SmoothEdges;
  std::vector<int32_t> targets;
  if (Index == kIELayersSelectedIndex) {
    for (int32_t i = 1; i < LayersCount(); ++i)
      if (fLayers[size_t(i)]->Selected()) targets.push_back(i);
  } else if (const int32_t i = ResolveLayerIndex(Index); i >= 1) {
    targets.push_back(i);
  }
  if (NewKind != ielkImage && NewKind != ielkPolyline)
    throw EIEException("Layers can only be converted to image or polyline layers");
  for (const int32_t i : targets) {
    TIELayer* l = fLayers[size_t(i)].get();
    if (l->Kind() == ielkImage && !ConvertImages) continue;
    std::unique_ptr<TIELayer> made;
    if (NewKind == ielkImage) {
      made = std::make_unique<TIEImageLayer>(this, *l, QualityFactor, CropAlpha);
    } else {
      // A picture has no outline to follow; a polyline is one already.
      if (l->Kind() == ielkImage || l->Kind() == ielkPolyline) continue;
      auto polyline = std::make_unique<TIEPolylineLayer>(this);
      polyline->Assign(*l);
      if (MakePolygons) polyline->SetPolylineClosed(true);
      polyline->Update(false);
      made = std::move(polyline);
    }
    l->SetOwner(nullptr);
    fLayers[size_t(i)] = std::move(made);
  }
  SyncBackgroundBitmap();
  SetLayersChanged();
  Update();
}

// ---- The layers document -----------------------------------------------------------

void TVazuzAdView::LayersSaveToStream(TStream* Stream, TIOFileType CompressionFormat, bool SelectedOnly,
                                      bool ExcludeLayer0, bool ExcludeImageLayers, bool SaveThumbnail,
                                      const TIEProgressEvent& Progress, int32_t IENVersion) {
  if (!Stream) throw EIEException("No stream to write the layers to");
  WaitForImageReady();
  Report(Progress, this, 0);
  std::vector<TIELayer*> records;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TIELayer* l = fLayers[size_t(i)].get();
    if (SelectedOnly && !l->Selected()) continue;
    if (ExcludeImageLayers && l->Kind() == ielkImage) continue;
    if (ExcludeLayer0 && i == 0) continue;
    records.push_back(l);
  }
  TIELayersSaveOptions options;
  options.Compression = CompressionFormat;
  options.Version = IENVersion;
  options.Description = fIO ? fIO->GetParams()->IEN_Description : String();
  options.FirstIsLayer0 = !ExcludeLayer0;
  TIEBitmap thumbnail;
  const int32_t size = IEGetGlobalSettings()->ThumbnailSize();
  if (SaveThumbnail && size >= 1) {
    if (ExcludeLayer0 && records.size() == 1) {
      TIELayer* first = records.front();
      for (TIELayer* r : records)
        if (r->Selected()) {
          first = r;
          break;
        }
      first->CopyToBitmap(thumbnail, size, size, true, true);
    } else {
      LayersSaveMergedTo(thumbnail, size < 1000);
    }
    options.Thumbnail = &thumbnail;
  }
  IELayersSaveToStream(Stream, records, options);
  Report(Progress, this, 100);
}

bool TVazuzAdView::LayersLoadFromStream(TStream* Stream, bool Append, const TIEProgressEvent& Progress) {
  return LoadLayersDocument(Stream, Append, Progress, true);
}

bool TVazuzAdView::LoadLayersDocument(TStream* Stream, bool Append, const TIEProgressEvent& Progress, bool TakeHead) {
  if (!Stream) throw EIEException("No stream to read the layers from");
  WaitForImageReady();
  Report(Progress, this, 0);
  TIELayerList read;
  TIELayersDocumentInfo info;
  // Everything is read apart first: a damaged document changes nothing.
  if (!IELayersLoadFromStream(Stream, this, read, info)) return false;
  LockPaint();
  if (fIO && TakeHead) {
    TIOParams* p = fIO->GetParams();
    p->IEN_Compression = info.Compression;
    p->SetIENInfo(info.Version, info.LayerCount);
    p->IEN_Description = info.Description;
    p->SetImageCount(1);
  }
  size_t first = 0;
  if (!Append) {
    while (LayersCount() > 1) RemoveLayerAt(LayersCount() - 1);
    // The document's background replaces ours when it has one.
    if (info.FirstIsLayer0 && !read.empty() && read.front()->Kind() == ielkImage) {
      fLayers.front()->SetOwner(nullptr);
      fLayers.front() = std::move(read.front());
      first = 1;
    }
  }
  for (size_t n = first; n < read.size(); ++n) {
    read[n]->SetOwner(this);
    fLayers.push_back(std::move(read[n]));
    Report(Progress, this, int32_t((n + 1) * 100 / (read.size() + 1)));
  }
  // The last layer read becomes current; a document of its background alone
  // leaves the background current.
  fLayersCurrent = read.size() > first ? LayersCount() - 1 : (Append ? fLayersCurrent : 0);
  SyncBackgroundBitmap();
  if (fIO && TakeHead) {
    TIOParams* p = fIO->GetParams();
    const int32_t w = info.Version >= 7000 ? info.Width : fBitmap->Width();
    const int32_t h = info.Version >= 7000 ? info.Height : fBitmap->Height();
    p->SetWidth(w);
    p->SetHeight(h);
    p->OriginalWidth = w;
    p->OriginalHeight = h;
  }
  SetLayersChanged();
  UnlockPaint();
  Update();
  ImageChange(3);
  LayerSelectionChange();
  Report(Progress, this, 100);
  return true;
}

// ---- The processing object's layer side ------------------------------------------

void TVazuzAdView::LayersSelectAll(bool Select) {
  for (const auto& layer : fLayers) layer->SetSelected(Select);
}

bool TVazuzAdView::HasSelectedLayers() const {
  for (int32_t i = 1; i < LayersCount(); ++i)
    if (fLayers[size_t(i)]->Selected()) return true;
  return false;
}

bool TVazuzAdView::LayersSaveSelectedToStream(TStream* Stream) {
  if (!HasSelectedLayers()) return false;
  LayersSaveToStream(Stream, -2, true, false, false, false, {}, kIELayersVersion);
  return true;
}

bool TVazuzAdView::LayersAppendFromStream(TStream* Stream) { return LayersLoadFromStream(Stream, true); }

bool TVazuzAdView::CurrentLayerToBitmap(TIEBitmap* Dest) {
  TIELayer* l = CurrentLayer();
  if (!l || !Dest) return false;
  l->CopyToBitmap(*Dest, -1, -1, true, true);
  return true;
}

bool TVazuzAdView::CurrentLayerText(String& Text) {
  TIELayer* l = CurrentLayer();
  if (!l || l->Kind() != ielkText) return false;
  Text = static_cast<TIETextLayer*>(l)->Text();
  return true;
}

int32_t TVazuzAdView::AddImageLayer() {
  auto empty = std::make_unique<TIEBitmap>();
  return LayersAddEx(ielkImage, -1, -1, 0, 0, empty.release(), false, false, true);
}

void TVazuzAdView::RemoveSelectedLayers(bool SaveUndo) {
  (void)SaveUndo;
  LayersRemove(kIELayersSelectedIndex);
}

// ---- Boxes and grips -----------------------------------------------------------------

void TVazuzAdView::DrawLayerBoxes(TBitmap& Dest) {
  if (!fLayerEditing || LayersCount() <= 1) return;
  QImage canvas = Dest.AsQImage();
  QPainter p(&canvas);
  const QColor boxColour = TColorToQColor(LayersSelectionColor);
  const QColor gripColour = TColorToQColor(LayersGripColor);
  for (int32_t i = 1; i < LayersCount(); ++i) {
    TIELayer* l = fLayers[size_t(i)].get();
    const bool selected = l->Selected();
    if (!l->Visible() || (!selected && !l->VisibleBox())) continue;
    const std::array<TPoint, 4> corners = l->GetRotatedCorners();
    QPolygon box;
    for (const TPoint& c : corners) box << QPoint(XBmp2Scr(c.X), YBmp2Scr(c.Y));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(boxColour, 1, selected ? Qt::SolidLine : Qt::DotLine));
    p.drawPolygon(box);
    if (!selected) continue;
    // A grip on every corner and in the middle of every side.
    const int32_t g = std::max(3, LayersGripSize);
    p.setBrush(gripColour);
    p.setPen(QPen(boxColour, 1));
    for (int32_t k = 0; k < 4; ++k) {
      const QPoint a = box[k], b = box[(k + 1) % 4];
      for (const QPoint& c : {a, (a + b) / 2}) p.drawRect(c.x() - g / 2, c.y() - g / 2, g - 1, g - 1);
    }
  }
}

void TVazuzAdView::RestoreCurrentLayerAspectRatio() {
  if (LayersCount() < 2) return;
  if (TIELayer* layer = GetLayer(LayersCurrent())) layer->RestoreAspectRatio(false);
}
