// The processing object: attachment, selection, the operation bracket, the
// refresh after an edit and the end-of-work notice.
#include "imaging/processing/engine/vazuzad_proc.h"

#include "imaging/container/effects_chain.h"
#include "imaging/container/ie_mask.h"
#include "imaging/processing/engine/processing_view.h"
#include "platform/graphics/bitmap.h"

#include <algorithm>

namespace {

const char* const kNoLayerBitmap = "Active layer does not contain bitmap";

}  // namespace

TVazuzAdProc::TVazuzAdProc(bool WithOwner)
    : fAutoUndo(WithOwner), fOwnBitmap(std::make_unique<TIEBitmap>()) {
  fIEBitmap = fOwnBitmap.get();
}

std::unique_ptr<TVazuzAdProc> TVazuzAdProc::CreateFromBitmap(TIEBitmap* Bitmap) {
  auto proc = std::make_unique<TVazuzAdProc>(false);
  proc->SetAttachedIEBitmap(Bitmap);
  return proc;
}

std::unique_ptr<TVazuzAdProc> TVazuzAdProc::CreateFromBitmap(TBitmap* Bitmap) {
  auto proc = std::make_unique<TVazuzAdProc>(false);
  proc->SetAttachedBitmap(Bitmap);
  return proc;
}

TVazuzAdProc::~TVazuzAdProc() {
  LeaveView();
  fUndoList.ClearAll();
  fRedoList.ClearAll();
}

// ---- Attachment ----

void TVazuzAdProc::LeaveView() {
  if (fView) fView->DetachProcessor(this);
}

void TVazuzAdProc::UseBitmap(TIEBitmap* Bitmap) {
  fBitmap = nullptr;
  fOwnBitmap.reset();
  fIEBitmap = Bitmap;
}

void TVazuzAdProc::SetAttachedIEBitmap(TIEBitmap* Value) {
  if (!Value && fView) return;
  LeaveView();
  UseBitmap(Value);
  if (Value) fView = nullptr;
}

void TVazuzAdProc::SetAttachedBitmap(TBitmap* Value) {
  if (!Value && fView) return;
  LeaveView();
  fBitmap = Value;
  if (Value) {
    if (Value->PixelFormat() == pfDevice) Value->SetPixelFormat(pf24bit);
    if (!fOwnBitmap) {
      fOwnBitmap = std::make_unique<TIEBitmap>();
      fIEBitmap = fOwnBitmap.get();
    }
    fIEBitmap->EncapsulateTBitmap(Value, true);
    fView = nullptr;
  } else if (fOwnBitmap) {
    fOwnBitmap->FreeImage(true);
  }
}

void TVazuzAdProc::SetAttachedVazuzAd(TIEProcessingView* Value) {
  LeaveView();
  fView = Value;
  if (!Value) {
    fBitmap = nullptr;
    fOwnBitmap = std::make_unique<TIEBitmap>();
    fIEBitmap = fOwnBitmap.get();
    return;
  }
  fBitmap = nullptr;
  fOwnBitmap.reset();
  fIEBitmap = Value->CurrentBitmap();
  Value->AttachProcessor(this);
}

void TVazuzAdProc::ViewBitmapChanged(int32_t Kind) {
  if (!fView) return;
  if (Kind == 1) {
    fView = nullptr;
    // Never left pointing at the bitmap of a view that is gone.
    fOwnBitmap = std::make_unique<TIEBitmap>();
    fIEBitmap = fOwnBitmap.get();
    return;
  }
  if (Kind == 0) fIEBitmap = fView->CurrentBitmap();
}

// ---- Properties ----

TColor TVazuzAdProc::Background() const { return fView ? fView->Background() : fBackground; }

void TVazuzAdProc::SetBackground(TColor Value) {
  if (fView)
    fView->SetBackground(Value);
  else
    fBackground = Value;
}

bool TVazuzAdProc::Selected() const {
  if (fView) return fView->Selected();
  return fSelected && fSelectedRect.Right > 0 && fSelectedRect.Bottom > 0;
}

TRect TVazuzAdProc::SelectedRect() {
  CheckLayerBitmap();
  const int32_t w = fIEBitmap->Width(), h = fIEBitmap->Height();
  if (fView) {
    TIEMask* mask = fView->SelectionMask();
    // Right and bottom exclusive, as without a selection and as GetReSel
    // gives them.
    if (fView->Selected() && mask && !mask->IsEmpty())
      return TRect(std::clamp(mask->X1(), 0, w), std::clamp(mask->Y1(), 0, h), std::clamp(mask->X2() + 1, 0, w),
                   std::clamp(mask->Y2() + 1, 0, h));
  } else if (fSelected) {
    return TRect(std::max(fSelectedRect.Left, 0), std::max(fSelectedRect.Top, 0), std::min(fSelectedRect.Right, w),
                 std::min(fSelectedRect.Bottom, h));
  }
  return TRect(0, 0, w, h);
}

// ---- Bracket ----

void TVazuzAdProc::FollowView() {
  if (!fView) return;
  if (TIEBitmap* current = fView->CurrentBitmap()) fIEBitmap = current;
}

void TVazuzAdProc::CheckLayerBitmap() {
  if (fView) fView->WaitForImageReady();
  FollowView();
  const bool valid = fIEBitmap && (!fView || fView->IsIEBitmapValid());
  if (!valid) throw EIEException(kNoLayerBitmap);
}

bool TVazuzAdProc::FormatAcceptable(TIEPixelFormats AllowedFormats) const {
  if (!fIEBitmap) return false;
  return AllowedFormats == TIEPixelFormats() || AllowedFormats.Contains(fIEBitmap->PixelFormat()) ||
         fAutoConvertFormat;
}

bool TVazuzAdProc::BeginWholeImageIn24Bit(const String& UndoCaption, int32_t OpID) {
  FollowView();
  if (!FormatAcceptable(TIEPixelFormats{ie24RGB})) return false;
  const bool undo = fAutoUndo && SaveUndo(UndoCaption, ieuImage, true, OpID);
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) {
    if (undo) ClearUndo();
    return false;
  }
  SetProgressTask(ietProcessing);
  return true;
}

bool TVazuzAdProc::PrepareBitmap(TIEPixelFormats AllowedFormats, bool CheckLayer) {
  if (fView) fView->WaitForImageReady();
  FollowView();
  if (CheckLayer) CheckLayerBitmap();
  if (!fIEBitmap) return false;
  // Changes made to the platform bitmap since the last call must be seen.
  if (fBitmap) fIEBitmap->EncapsulateTBitmap(fBitmap, false);
  return fIEBitmap->CheckFormat(AllowedFormats, fAutoConvertFormat);
}

bool TVazuzAdProc::GetReSel(int32_t& SelX1, int32_t& SelY1, int32_t& SelX2, int32_t& SelY2, TIEMask*& Mask) {
  if (fBitmap) fIEBitmap->EncapsulateTBitmap(fBitmap, false);
  Mask = nullptr;
  const int32_t w = fIEBitmap ? fIEBitmap->Width() : 0;
  const int32_t h = fIEBitmap ? fIEBitmap->Height() : 0;
  SelX1 = 0;
  SelY1 = 0;
  SelX2 = w;
  SelY2 = h;
  if (fView) {
    Mask = fView->SelectionMask();
    if (!fView->Selected()) return false;
    if (!Mask || Mask->IsEmpty()) return true;
    // The mask's rectangle may reach past an image that shrank since.
    SelX1 = std::clamp(Mask->X1(), 0, w);
    SelY1 = std::clamp(Mask->Y1(), 0, h);
    SelX2 = std::clamp(Mask->X2() + 1, SelX1, w);
    SelY2 = std::clamp(Mask->Y2() + 1, SelY1, h);
    return true;
  }
  if (!fSelected || fSelectedRect.Right <= 0 || fSelectedRect.Bottom <= 0) return false;
  SelX1 = std::clamp(fSelectedRect.Left, 0, w);
  SelY1 = std::clamp(fSelectedRect.Top, 0, h);
  SelX2 = std::clamp(fSelectedRect.Right, SelX1, w);
  SelY2 = std::clamp(fSelectedRect.Bottom, SelY1, h);
  return true;
}

namespace {

// The part of Image under the mask's rectangle, as a bitmap of its own.
std::unique_ptr<TIEBitmap> CopyMaskRect(TIEBitmap* Image, TIEMask* Mask, bool WithAlpha) {
  const int32_t w = Mask->X2() - Mask->X1() + 1, h = Mask->Y2() - Mask->Y1() + 1;
  auto roi = std::make_unique<TIEBitmap>();
  if (!roi->Allocate(w, h, Image->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory for the selected area");
  if (Image->PixelFormat() == ie8p) Image->CopyPaletteTo(roi.get());
  Image->CopyRectTo(roi.get(), Mask->X1(), Mask->Y1(), 0, 0, w, h, WithAlpha);
  return roi;
}

bool UsableMask(TIEMask* Mask) { return Mask && !Mask->IsEmpty() && Mask->X2() >= Mask->X1() && Mask->Y2() >= Mask->Y1(); }

}  // namespace

bool TVazuzAdProc::BeginImageProcessing(TIEPixelFormats AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2,
                                        int32_t& y2, const String& OpName, TIEBitmap*& ProcBitmap, TIEMask*& Mask,
                                        int32_t OpID, bool ExtractROI) {
  CheckLayerBitmap();
  // The snapshot is taken only for an operation that will run, yet before
  // an automatic conversion, so that undo brings back the original format.
  if (!FormatAcceptable(AllowedFormats)) return false;
  if (fAutoUndo && OpID != -1) SaveUndo(OpName, ieuImage, true, OpID);
  if (!PrepareBitmap(AllowedFormats, true)) {
    // A conversion that failed after the snapshot: the snapshot goes again.
    if (fAutoUndo && OpID != -1) ClearUndo();
    return false;
  }
  GetReSel(x1, y1, x2, y2, Mask);
  ProcBitmap = fIEBitmap;
  if (ExtractROI && UsableMask(Mask)) {
    ProcBitmap = CopyMaskRect(fIEBitmap, Mask, true).release();
    x1 = 0;
    y1 = 0;
    x2 = ProcBitmap->Width();
    y2 = ProcBitmap->Height();
  }
  SetProgressTask(ietProcessing);
  return true;
}

void TVazuzAdProc::EndImageProcessing(TIEBitmap* ProcBitmap, TIEMask* Mask) {
  if (ProcBitmap && ProcBitmap != fIEBitmap) {
    std::unique_ptr<TIEBitmap> roi(ProcBitmap);
    if (Mask) {
      Mask->CopyIEBitmap(fIEBitmap, roi.get(), false, true, false);
      TIEBitmap* roiAlpha = roi->AlphaChannelOpt();
      // A region whose alpha became opaque all over still goes back when the
      // image has transparency of its own to be overwritten.
      if (roiAlpha && (!roiAlpha->Full() || fIEBitmap->AlphaChannelOpt())) {
        fIEBitmap->EnsureAlphaChannel();
        Mask->CopyIEBitmap(fIEBitmap->AlphaChannelOpt(), roiAlpha, false, true, false);
        fIEBitmap->AlphaChannelOpt()->SetFull(false);
      }
    }
  }
  Update();
}

bool TVazuzAdProc::BeginImageAnalysis(TIEPixelFormats AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2,
                                      int32_t& y2, TIEBitmap*& ProcBitmap, TIEMask*& Mask) {
  if (!PrepareBitmap(AllowedFormats, true)) return false;
  GetReSel(x1, y1, x2, y2, Mask);
  ProcBitmap = fIEBitmap;
  if (UsableMask(Mask)) {
    ProcBitmap = CopyMaskRect(fIEBitmap, Mask, false).release();
    x1 = 0;
    y1 = 0;
    x2 = ProcBitmap->Width();
    y2 = ProcBitmap->Height();
  }
  SetProgressTask(ietAnalysis);
  return true;
}

void TVazuzAdProc::EndImageAnalysis(TIEBitmap* ProcBitmap) {
  if (ProcBitmap && ProcBitmap != fIEBitmap) delete ProcBitmap;
}

void TVazuzAdProc::RunPointOperation(TIEPixelFormats Formats, const String& Caption, int32_t OpID,
                                     const TRectWorker& Work) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(Formats, x1, y1, x2, y2, Caption, bitmap, mask, OpID)) return;
  try {
    Work(bitmap, x1, y1, x2, y2, ProgressInit(this, OnProgress, nullptr));
  } catch (...) {
    // The image stays as it was; only the region copy goes.
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::Update() { UpdateBitmap(fIEBitmap); }

void TVazuzAdProc::UpdateBitmap(TIEBitmap* Changed) {
  if (!Changed) return;
  // A platform bitmap cannot keep an alpha channel.
  if (fBitmap) Changed->RemoveAlphaChannel(false);
  Changed->Changed();
  if (fView) {
    // The edit is part of the image now: the effects become the chain's new
    // starting point, not something to apply again over it.
    if (Changed->EffectsChain_Enabled()) Changed->EffectsChain()->ResetChain(false);
    fView->SetUpdateReason(ieurImageEdited);
    fView->Update();
    fView->ImageChange(1);
  } else if (fBitmap) {
    fBitmap->SetModified(true);
  }
}

void TVazuzAdProc::DoFinishWork() {
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
  SetProgressTask(ietUnknown);
}
