// Undo and redo of the processing object: snapshots within the undo limit,
// and the moves between the two stores when an entry is restored.
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/pixel/temp_files.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>

bool TVazuzAdProc::SaveSnapshot(TIEUndoStore& Store, const String& Caption, TIEUndoSource Source, int32_t Operation,
                                TIEBitmap* UndoBmp) {
  // A negative limit counts as 0: nothing is kept.
  if (fUndoLimit <= 0) return false;
  std::unique_ptr<TObject> snapshot;
  int32_t layer = -1;
  switch (Source) {
    case ieuImage: {
      if (!PrepareBitmap(TIEPixelFormats(), false)) return false;
      TIEBitmap* from = UndoBmp ? UndoBmp : fIEBitmap;
      if (from->Width() < 2 || from->Height() < 2) return false;
      auto copy = std::make_unique<TIEBitmap>();
      // With a zero threshold every snapshot kept at ieFile goes to a
      // private, already unlinked temporary file.
      copy->SetMinFileSize(0);
      copy->SetLocation(fUndoLocation);
      copy->AssignEx(from, false);
      if (copy->Width() != from->Width() || copy->Height() != from->Height())
        throw EIEException("Not enough room to keep the undo copy of the image");
      snapshot = std::move(copy);
      if (fView) {
        layer = fView->CurrentLayerIndex();
        // A current layer without pixels of its own leaves the operations
        // the background, which is what the snapshot then holds.
        if (!UndoBmp && layer > 0 && fView->LayerBitmap(layer) != fIEBitmap) layer = 0;
      }
      break;
    }
    case ieuSelection: {
      // The selection is the view's own state, kept in the view's record.
      if (!fView) return false;
      auto stream = std::make_unique<TMemoryStream>();
      fView->SaveSelectionToStream(stream.get());
      // A view that keeps no selections wrote nothing: nothing to keep.
      if (stream->Size() == 0) return false;
      snapshot = std::move(stream);
      break;
    }
    case ieuLayer:
    case ieuFullLayer:
    case ieuObjectsAndLayers: {
      if (!fView) return false;
      // Records with pixels may be large: they go to a private temporary
      // file when snapshots are kept in files.
      const bool toFile = fUndoLocation == ieFile && Source != ieuLayer;
      std::unique_ptr<TStream> stream;
      if (toFile) {
        // A temporary folder that takes no file costs the edit nothing: the
        // snapshot stays in memory instead.
        try {
          stream = TIETemporaryFileStream::CreateUnique(QStringLiteral("UND"));
        } catch (const EFCreateError&) {
        }
      }
      if (!stream) stream = std::make_unique<TMemoryStream>();
      const bool kept = Source == ieuObjectsAndLayers ? fView->SaveLayersDocument(stream.get())
                                                      : fView->SaveLayerRecords(stream.get(), Source == ieuFullLayer);
      if (!kept) return false;
      snapshot = std::move(stream);
      layer = fView->CurrentLayerIndex();
      break;
    }
    default:
      return false;
  }
  while (Store.Count() >= fUndoLimit) Store.ClearAt(0);
  Store.Add(std::move(snapshot), Source, Operation, fMViewIndex);
  if (!Caption.isEmpty()) Store.SetCaptions(Store.Count() - 1, Caption);
  Store.SetLayerIndexes(Store.Count() - 1, layer);
  return true;
}

bool TVazuzAdProc::SaveUndo(const String& Caption, TIEUndoSource Source, bool ClearRedo, int32_t Operation,
                            TIEBitmap* UndoBmp) {
  if (!SaveSnapshot(fUndoList, Caption, Source, Operation, UndoBmp)) return false;
  if (ClearRedo) fRedoList.ClearAll();
  if (OnSaveUndo) OnSaveUndo(this, Source);
  return true;
}

bool TVazuzAdProc::SaveUndo(TIEUndoSource Source, bool ClearRedo) { return SaveUndo(String(), Source, ClearRedo, 0); }

bool TVazuzAdProc::SaveUndoCaptioned(const String& Caption, TIEUndoSource Source) {
  if (!SaveSnapshot(fUndoList, Caption, Source, 0, nullptr)) return false;
  if (OnSaveUndo) OnSaveUndo(this, Source);
  return true;
}

bool TVazuzAdProc::SaveRedo(TIEUndoSource Source) { return SaveSnapshot(fRedoList, String(), Source, 0, nullptr); }

bool TVazuzAdProc::SaveRedo(const String& Caption, TIEUndoSource Source) {
  return SaveSnapshot(fRedoList, Caption, Source, 0, nullptr);
}

void TVazuzAdProc::UndoAt(int32_t Position, bool AutoUndoRedo) {
  UndoRedo(true, fUndoList, fRedoList, Position, AutoUndoRedo);
}

void TVazuzAdProc::RedoAt(int32_t Position, bool AutoUndoRedo) {
  UndoRedo(false, fRedoList, fUndoList, Position, AutoUndoRedo);
}

TIEBitmap* TVazuzAdProc::ImageUndoTarget(int32_t LayerIndex) {
  if (!fView || LayerIndex < 0) return fIEBitmap;
  TIEBitmap* target = fView->LayerBitmap(LayerIndex);
  if (!target) throw EIEException("The layer of this step does not contain a bitmap");
  return target;
}

void TVazuzAdProc::UndoRedo(bool bIsUndo, TIEUndoStore& From, TIEUndoStore& To, int32_t Position,
                            bool AutoUndoRedo) {
  if (!PrepareBitmap(TIEPixelFormats(), false)) return;
  const int32_t n = From.Count();
  if (n <= 0 || Position < 0 || Position >= n) return;
  const int32_t t = n - Position - 1;
  // An image snapshot goes back into the layer it was taken on, whichever
  // layer is current now; the present state kept for the way back is that
  // layer's too. Both are found before anything moves, so that a layer
  // that lost its pixels since leaves both stores as they were.
  TIEBitmap* const restoreInto = From.UndoSources(t) == ieuImage ? ImageUndoTarget(From.LayerIndexes(t)) : nullptr;
  TIEBitmap* const keepFrom =
      AutoUndoRedo && From.UndoSources(n - 1) == ieuImage ? ImageUndoTarget(From.LayerIndexes(n - 1)) : nullptr;
  if (AutoUndoRedo) {
    for (int32_t idx = n - 1; idx >= t; --idx) {
      bool added = false;
      if (idx == n - 1) {
        added = bIsUndo ? SaveSnapshot(To, String(), From.UndoSources(idx), 0, keepFrom)
                        : SaveUndo(String(), From.UndoSources(idx), false, 0, keepFrom);
      } else {
        // The state after operation idx is the snapshot of entry idx + 1,
        // which moves over instead of being copied again.
        To.Add(From.TakeObject(idx + 1), From.UndoSources(idx), 0, 0);
        while (To.Count() > fUndoLimit) To.ClearAt(0);
        added = true;
      }
      if (added) {
        const int32_t top = To.Count() - 1;
        To.SetCaptions(top, From.Captions(idx));
        // An image snapshot names the layer its bitmap belongs to, the same
        // before and after; a layer snapshot names the layer current in the
        // state it holds, so it keeps its own.
        const bool layerSnapshot = From.UndoSources(idx) != ieuImage;
        if (!layerSnapshot)
          To.SetLayerIndexes(top, From.LayerIndexes(idx));
        else if (idx != n - 1)
          To.SetLayerIndexes(top, From.LayerIndexes(idx + 1));
        To.SetUndoOperations(top, From.UndoOperations(idx));
        To.SetMViewIndexes(top, From.MViewIndexes(idx));
      }
    }
  }
  const TIEUndoSource source = From.UndoSources(t);
  TObject* object = From.UndoObjects(t);
  const int32_t mview = From.MViewIndexes(t);
  const int32_t layerIndex = From.LayerIndexes(t);
  bool handled = false;
  if (OnUndoRedo) OnUndoRedo(this, bIsUndo, source, object, mview, handled);
  if (!handled && source == ieuImage) {
    if (auto* snapshot = dynamic_cast<TIEBitmap*>(object)) {
      restoreInto->AssignEx(snapshot, false);
      UpdateBitmap(restoreInto);
    }
  } else if (!handled && (source == ieuLayer || source == ieuFullLayer || source == ieuObjectsAndLayers)) {
    auto* stream = dynamic_cast<TStream*>(object);
    if (stream && fView) {
      stream->SetPosition(0);
      if (source == ieuObjectsAndLayers)
        fView->RestoreLayersDocument(stream, layerIndex);
      else
        fView->RestoreLayerRecords(stream);
    }
  } else if (!handled && source == ieuSelection) {
    auto* stream = dynamic_cast<TStream*>(object);
    if (stream && fView) {
      stream->SetPosition(0);
      fView->LoadSelectionFromStream(stream, RestoreSelectionBit(iersMoveToAdapt));
    }
  }
  if (AutoUndoRedo) {
    // Entries t .. n-1 go; only entry t still holds its snapshot, the
    // newer ones were handed over.
    while (From.Count() > t) From.ClearAt(From.Count() - 1);
  }
  if (fView) fView->ImageChange(4);
}

void TVazuzAdProc::UndoRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!PrepareBitmap(TIEPixelFormats(), false) || fUndoList.Count() == 0) return;
  const int32_t top = fUndoList.Count() - 1;
  if (fUndoList.UndoSources(top) != ieuImage) return;
  auto* snapshot = dynamic_cast<TIEBitmap*>(fUndoList.UndoObjects(top));
  if (!snapshot) return;
  TIEBitmap* const image = ImageUndoTarget(fUndoList.LayerIndexes(top));
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Limited to both images, so that nothing is read or written outside.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min({x2, snapshot->Width() - 1, image->Width() - 1});
  y2 = std::min({y2, snapshot->Height() - 1, image->Height() - 1});
  if (x2 < x1 || y2 < y1) return;
  snapshot->CopyRectTo(image, x1, y1, x1, y1, x2 - x1 + 1, y2 - y1 + 1, true);
  UpdateBitmap(image);
}

void TVazuzAdProc::ClearUndoOfLayer(int32_t LayerIdx) {
  for (TIEUndoStore* store : {&fUndoList, &fRedoList})
    for (int32_t i = store->Count() - 1; i >= 0; --i)
      if (store->UndoSources(i) == ieuImage && store->LayerIndexes(i) == LayerIdx) store->ClearAt(i);
}

void TVazuzAdProc::SetUndoLocation(TIELocation Value) {
  if (Value == fUndoLocation) return;
  ClearUndo();
  fUndoLocation = Value;
}

String TVazuzAdProc::UndoCaptions(int32_t Position) const {
  return fUndoList.Captions(fUndoList.Count() - Position - 1);
}

void TVazuzAdProc::SetUndoCaptions(int32_t Position, const String& Value) {
  fUndoList.SetCaptions(fUndoList.Count() - Position - 1, Value);
}

String TVazuzAdProc::RedoCaptions(int32_t Position) const {
  return fRedoList.Captions(fRedoList.Count() - Position - 1);
}

void TVazuzAdProc::GetUndoInfo(int32_t Position, TIEUndoSource& Source, int32_t& Operation, String& Caption,
                               int32_t& Index) const {
  fUndoList.GetInfo(fUndoList.Count() - Position - 1, Source, Operation, Caption, Index);
}

void TVazuzAdProc::GetRedoInfo(int32_t Position, TIEUndoSource& Source, int32_t& Operation, String& Caption,
                               int32_t& Index) const {
  fRedoList.GetInfo(fRedoList.Count() - Position - 1, Source, Operation, Caption, Index);
}
