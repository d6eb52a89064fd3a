// The clipboard commands of the processing object: copying and cutting the
// whole image, the selection or the selected layers, and pasting as the
// whole image, into the selection, at a point or as a new layer. A view
// that shows a PDF document answers the automatic requests itself.
#include "imaging/container/ie_mask.h"
#include "imaging/pixel/geometry.h"
#include "imaging/processing/exchange/clipboard_exchange.h"
#include "imaging/processing/color/flip_negative.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <memory>

namespace {

bool CopyRawFormat() { return IEGetGlobalSettings()->ClipboardCopyFormats().Contains(iefVazuzAd); }
bool CopyPNGFormat() { return IEGetGlobalSettings()->ClipboardCopyFormats().Contains(iefPNG); }

// Closes the clipboard on every way out of the scope that opened it.
struct TOpenClipboard {
  bool Open;
  explicit TOpenClipboard(bool ProcessMessages) : Open(OpenClipboardRetry(ProcessMessages)) {}
  ~TOpenClipboard() {
    if (Open) CloseClipboard();
  }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
};

}  // namespace

bool TVazuzAdProc::HasViewSelection() const { return fView && fView->Selected(); }
bool TVazuzAdProc::HasViewLayers() const { return fView && fView->HasSelectedLayers(); }
bool TVazuzAdProc::PdfEnabled() const { return fView && fView->PdfViewerEnabled(); }

// ---- Asking ----

bool TVazuzAdProc::CanCopyToClipboard(TIECopyPasteType Source) {
  switch (Source) {
    case iecpFullImage:
      return PrepareBitmap(TIEPixelFormats(), false) && fIEBitmap->Width() >= 2 && fIEBitmap->Height() >= 2;
    case iecpSelection: return HasViewSelection();
    case iecpLayer: return HasViewLayers();
    default:
      if (PdfEnabled()) return fView->PdfCanCopy();
      return HasViewSelection() || HasViewLayers() || CanCopyToClipboard(iecpFullImage);
  }
}

bool TVazuzAdProc::CanCutToClipboard(TIECopyPasteType Source) {
  if (Source != iecpAuto) return CanCopyToClipboard(Source);
  if (PdfEnabled()) return fView->PdfCanCut();
  return HasViewSelection() || HasViewLayers();
}

bool TVazuzAdProc::CanPasteFromClipboard(TIECopyPasteType Dest, bool InclImagesAsLayers) {
  bool countImages = true;
  switch (Dest) {
    case iecpSelection:
      if (!HasViewSelection()) return false;
      break;
    case iecpLayer:
      if (!fView) return false;
      countImages = InclImagesAsLayers || fView->CurrentLayerIndex() > 0;
      break;
    case iecpAuto:
      if (PdfEnabled()) return fView->PdfCanPaste();
      break;
    default: break;
  }
  TOpenClipboard clipboard(false);
  if (!clipboard.Open) return false;
  if (Dest == iecpLayer && IsClipboardFormatAvailable(IELayerClipboardFormat())) return true;
  return countImages && IEPasteFromOpenClipboard(nullptr, iepsAll, true);
}

// ---- Copying and cutting ----

bool TVazuzAdProc::CopyToClipboard(TIECopyPasteType Source) {
  switch (Source) {
    case iecpFullImage: return CopyImageToClipboard(false, false);
    case iecpSelection: return CopySelectionToClipboard(false, false, false);
    case iecpLayer: return CopyLayersToClipboard(false, false);
    default:
      if (PdfEnabled()) return fView->PdfCopy();
      if (HasViewSelection()) return CopySelectionToClipboard(false, false, false);
      if (HasViewLayers()) return CopyLayersToClipboard(false, false);
      return CopyImageToClipboard(false, false);
  }
}

bool TVazuzAdProc::CutToClipboard(TIECopyPasteType Source, bool CutAlpha, bool DeleteOnly) {
  switch (Source) {
    case iecpFullImage: return CopyImageToClipboard(true, DeleteOnly);
    case iecpSelection: return CopySelectionToClipboard(true, CutAlpha, DeleteOnly);
    case iecpLayer: return CopyLayersToClipboard(true, DeleteOnly);
    default:
      if (PdfEnabled()) return fView->PdfCut();
      if (CanCutToClipboard(iecpSelection)) return CopySelectionToClipboard(true, CutAlpha, DeleteOnly);
      if (CanCutToClipboard(iecpLayer)) return CopyLayersToClipboard(true, DeleteOnly);
      return false;
  }
}

bool TVazuzAdProc::CopyToClipboard(bool /*IncludeVazuzAdFormat*/) { return CopyImageToClipboard(false, false); }

bool TVazuzAdProc::SelCopyToClip(bool /*IncludeVazuzAdFormat*/) {
  return HasViewSelection() ? CopySelectionToClipboard(false, false, false) : CopyImageToClipboard(false, false);
}

bool TVazuzAdProc::SelCutToClip(bool /*IncludeVazuzAdFormat*/, bool CutAlpha) {
  return CopySelectionToClipboard(true, CutAlpha, false);
}

bool TVazuzAdProc::CopyImageToClipboard(bool Cut, bool DeleteOnly) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return false;
  // A copy that cannot succeed takes no undo entry.
  if (fIEBitmap->Width() < 2 || fIEBitmap->Height() < 2) return false;
  // The copy changes nothing: the undo entry of a cut follows it, so that a
  // clipboard that cannot be had leaves no entry behind.
  const bool result = DeleteOnly || IECopyToClipboard(fIEBitmap, true, CopyRawFormat(), CopyPNGFormat(), 0, 0, 0, 0,
                                                      nullptr, Background(), GetDpiX(), GetDpiY());
  if (Cut && result) {
    if (fAutoUndo) {
      if (DeleteOnly)
        SaveUndo(QStringLiteral("Clear"), ieuImage, true, kOpClear);
      else
        SaveUndo(QStringLiteral("Cut"), ieuImage, true, kOpCut);
    }
    // The background's cut empties the view; a layer's empties that layer.
    if (fView && fIEBitmap == fView->LayerBitmap(0))
      fView->Blank();
    else
      fIEBitmap->Clear();
    Update();
  }
  return result;
}

bool TVazuzAdProc::CopySelectionToClipboard(bool Cut, bool CutAlpha, bool DeleteOnly) {
  if (!PrepareBitmap(TIEPixelFormats(), false)) return false;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  if (!GetReSel(x1, y1, x2, y2, mask)) return false;
  const bool masked = mask && !mask->IsEmpty();
  // An empty rectangle has nothing to copy or cut: no undo entry either.
  if (x2 <= x1 || y2 <= y1) return false;
  if (!DeleteOnly && (fIEBitmap->Width() < 2 || fIEBitmap->Height() < 2)) return false;
  if (fView && fView->EnableAlphaChannel()) fIEBitmap->AlphaChannel();
  const bool result =
      DeleteOnly || IECopyToClipboard(fIEBitmap, true, CopyRawFormat(), CopyPNGFormat(), x1, y1, x2, y2,
                                      masked ? mask : nullptr, Background(), GetDpiX(), GetDpiY());
  if (Cut && result) {
    if (fAutoUndo) {
      if (DeleteOnly)
        SaveUndo(QStringLiteral("Delete Selection"), ieuImage, true, kOpDeleteSelection);
      else
        SaveUndo(QStringLiteral("Cut Selection"), ieuImage, true, kOpCutSelection);
    }
    const bool alpha = CutAlpha && fIEBitmap->HasAlphaChannel(false);
    if (!masked) {
      fIEBitmap->FillRect(x1, y1, x2 - 1, y2 - 1, double(Background()));
      if (alpha) fIEBitmap->AlphaChannel()->FillRect(x1, y1, x2 - 1, y2 - 1, 0);
    } else {
      IEFillMaskedArea(fIEBitmap, mask, double(Background()));
      if (alpha) IEFillMaskedArea(fIEBitmap->AlphaChannel(), mask, 0);
    }
    if (alpha) fIEBitmap->AlphaChannel()->SyncFull();
    Update();
  }
  return result;
}

bool TVazuzAdProc::CopyLayersToClipboard(bool Cut, bool DeleteOnly) {
  if (!HasViewLayers()) return false;
  bool result = DeleteOnly;
  if (!DeleteOnly) {
    TOpenClipboard clipboard(false);
    if (!clipboard.Open) return false;
    EmptyClipboard();
    TMemoryStream layers;
    if (fView->LayersSaveSelectedToStream(&layers) && layers.Size() > 0) {
      TIEGlobalMemory block = TIEGlobalMemory::FromBytes(layers.Memory(), size_t(layers.Size()));
      SetClipboardData(IELayerClipboardFormat(), block);
    }
    result = true;
    // The current layer as a picture, for programs that know no layers.
    TIEBitmap picture;
    if (fView->CurrentLayerToBitmap(&picture))
      IECopyToClipboard(&picture, false, true, CopyPNGFormat(), 0, 0, 0, 0, nullptr, Background(), GetDpiX(),
                        GetDpiY());
    String text;
    if (fView->CurrentLayerText(text)) CopyTextToClipboard(text, false);
  }
  if (Cut && result && !fView->PreventLayerDelete()) {
    if (fAutoUndo && fView->AutoUndoLayerChanges() && !DeleteOnly)
      SaveUndo(QStringLiteral("Cut"), ieuObjectsAndLayers, true, kOpCutLayers);
    fView->RemoveSelectedLayers(DeleteOnly);
    Update();
  }
  return result;
}

// ---- Pasting ----

bool TVazuzAdProc::PasteFromClipboard(TIECopyPasteType Dest, bool MergeAlpha, bool MaintainAspectRatio,
                                      bool CanStretch) {
  switch (Dest) {
    case iecpFullImage: return PasteImageFromClipboard(false, false);
    case iecpSelection: return PasteIntoSelection(MergeAlpha, MaintainAspectRatio, CanStretch);
    case iecpLayer: return PasteAsLayer() >= 0;
    default:
      if (PdfEnabled()) return fView->PdfPaste();
      if (CanPasteFromClipboard(iecpLayer, false)) return PasteAsLayer() >= 0;
      if (CanPasteFromClipboard(iecpSelection, true))
        return PasteIntoSelection(MergeAlpha, MaintainAspectRatio, CanStretch);
      return PasteImageFromClipboard(false, false);
  }
}

bool TVazuzAdProc::SelPasteFromClip(bool MergeAlpha, bool MaintainAspectRatio, bool CanStretch) {
  if (HasViewSelection()) return PasteIntoSelection(MergeAlpha, MaintainAspectRatio, CanStretch);
  return PasteImageFromClipboard(false, false);
}

bool TVazuzAdProc::PasteImageFromClipboard(bool ProcessMessages, bool EmptyAfterwards) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return false;
  TOpenClipboard clipboard(ProcessMessages);
  if (!clipboard.Open) return false;
  // Loaded first, so that a block that does not load takes no undo entry.
  TIEBitmap pasted;
  if (!IEPasteFromOpenClipboard(&pasted, iepsAll, false)) return false;
  if (fAutoUndo) SaveUndo(QStringLiteral("Paste"), ieuImage, true, kOpPaste);
  fIEBitmap->AssignEx(&pasted, false);
  Update();
  if (EmptyAfterwards) EmptyClipboard();
  return true;
}

bool TVazuzAdProc::PasteIntoSelection(bool MergeAlpha, bool MaintainAspectRatio, bool CanStretch) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return false;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  if (!GetReSel(x1, y1, x2, y2, mask) || !mask || mask->IsEmpty()) return false;
  TOpenClipboard clipboard(false);
  if (!clipboard.Open) return false;
  TIEBitmap source;
  if (!IEPasteFromOpenClipboard(&source, iepsRaw | iepsPNG | iepsDIB, false) || source.Width() <= 0 ||
      source.Height() <= 0)
    return false;
  if (fAutoUndo)
    SaveUndo(QStringLiteral("Paste"), ieuImage, true,
             (CanStretch || !MaintainAspectRatio) ? kOpPasteIntoSelectionStretched : kOpPasteIntoSelection);
  const int32_t boxW = mask->X2() - mask->X1() + 1, boxH = mask->Y2() - mask->Y1() + 1;
  int32_t w = boxW, h = boxH;
  if (MaintainAspectRatio) {
    const TPoint fitted = FitSizeKeepAspect(source.Width(), source.Height(), boxW, boxH, CanStretch, false);
    w = fitted.X;
    h = fitted.Y;
  }
  if (w <= 0 || h <= 0) return false;
  TIEBitmap stretched;
  if (!stretched.Allocate(w, h, source.PixelFormat(), -1, 255)) return false;
  if (source.PixelFormat() == ie8p) source.CopyPaletteTo(&stretched);
  IEStretchNearest(&source, &stretched, TIEProgressEvent(), nullptr);
  if (source.HasAlphaChannel(false)) {
    TIEBitmap* alpha = stretched.AlphaChannel();
    IEStretchNearest(source.AlphaChannel(), alpha, TIEProgressEvent(), nullptr);
    if (MergeAlpha) mask->CombineWithAlpha(alpha, mask->X1(), mask->Y1(), false);
  }
  if (stretched.PixelFormat() != fIEBitmap->PixelFormat()) stretched.SetPixelFormat(fIEBitmap->PixelFormat());
  stretched.CopyWithMask2(fIEBitmap, mask);
  Update();
  return true;
}

int32_t TVazuzAdProc::PasteAsLayer() {
  if (!fView) return -1;
  TOpenClipboard clipboard(false);
  if (!clipboard.Open) return -1;
  int32_t result = -1;
  if (IsClipboardFormatAvailable(IELayerClipboardFormat())) {
    fView->LockUpdate();
    if (fAutoUndo && fView->AutoUndoLayerChanges())
      SaveUndo(QStringLiteral("Paste"), ieuObjectsAndLayers, true, kOpPasteLayers);
    TIEGlobalMemory data = GetClipboardData(IELayerClipboardFormat());
    // Another program may have put anything there: a block larger than one
    // image may be is refused unread, and the images it holds are bounded.
    if (IEClipboardBlockFits(data)) {
      TReadOnlyMemoryStream stream(data.Lock(), int64_t(data.Size()));
      TIELoadScope bounded;
      if (fView->LayersAppendFromStream(&stream)) result = fView->CurrentLayerIndex();
    }
    fView->UnlockUpdate();
    fView->LayerSelectionChange();
    fView->ImageChange(3);
    return result;
  }
  if (IEPasteFromOpenClipboard(nullptr, iepsAll, true)) {
    result = fView->AddImageLayer();
    // The processing object follows the view's new current layer.
    if (result >= 0) {
      ViewBitmapChanged(0);
      PasteImageFromClipboard(false, false);
    }
  }
  return result;
}

bool TVazuzAdProc::PointPasteFromClip(int32_t XDest, int32_t YDest, bool MergeAlpha) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return false;
  TOpenClipboard clipboard(false);
  if (!clipboard.Open) return false;
  if (fView && fView->SelectionInClientArea()) {
    XDest = fView->XScr2Bmp(XDest);
    YDest = fView->YScr2Bmp(YDest);
  }
  TIEBitmap pasted;
  if (IsClipboardFormatAvailable(IERawClipboardFormat())) {
    if (!IEPasteFromOpenClipboard(&pasted, iepsRaw, false)) return false;
    if (fAutoUndo) SaveUndo(QStringLiteral("Paste"), ieuImage, true, kOpPointPaste);
    TIEMask mask;
    mask.AllocateBits(fIEBitmap->Width(), fIEBitmap->Height(), 1, 255, false);
    mask.SetX1(XDest);
    mask.SetY1(YDest);
    mask.SetX2(XDest + pasted.Width() - 1);
    mask.SetY2(YDest + pasted.Height() - 1);
    if (MergeAlpha && pasted.HasAlphaChannel(false)) mask.CombineWithAlpha(pasted.AlphaChannel(), XDest, YDest, false);
    if (pasted.PixelFormat() != fIEBitmap->PixelFormat()) pasted.SetPixelFormat(fIEBitmap->PixelFormat());
    pasted.CopyWithMask2(fIEBitmap, &mask);
    Update();
    return true;
  }
  if (IsClipboardFormatAvailable(CF_DIB)) {
    if (!IEPasteFromOpenClipboard(&pasted, iepsDIB, false)) return false;
    if (fAutoUndo) SaveUndo(QStringLiteral("Paste"), ieuImage, true, kOpPointPaste);
    if (pasted.PixelFormat() != fIEBitmap->PixelFormat()) pasted.SetPixelFormat(fIEBitmap->PixelFormat());
    pasted.CopyRectTo(fIEBitmap, 0, 0, XDest, YDest, pasted.Width(), pasted.Height(), false);
    Update();
    return true;
  }
  return false;
}
