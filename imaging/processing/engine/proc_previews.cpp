// The previews dialog commands and the application of stored effects.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "imaging/container/effects_chain.h"
#include "imaging/processing/engine/image_effect_apply.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/widgets/base/cursors.h"

namespace {

// The smallest image the dialog works on: its previews need two pixels a side.
constexpr int32_t kMinPreviewSide = 2;

std::atomic<TIEPreviewsDialog*> gPreviewsDialog{nullptr};

// Operations whose result has another size than their source: they work on
// the whole image, since a changed rectangle could not go back into the
// selection.
bool ChangesSize(TPreviewEffect Operation) {
  return Operation == peRotate || Operation == peResize || Operation == peCrop || Operation == peSoftShadow;
}

}  // namespace

TIEPreviewsDialog* IESetPreviewsDialog(TIEPreviewsDialog* Dialog) { return gPreviewsDialog.exchange(Dialog); }
TIEPreviewsDialog* IEPreviewsDialog() { return gPreviewsDialog.load(); }

bool TVazuzAdProc::DoPreviews(TPreviewEffects pe, bool IsResizeable, int32_t FormWidth, int32_t FormHeight,
                              int32_t FormLeft, int32_t FormTop) {
  return ShowPreviewsDialog(pe, IsResizeable, FormWidth, FormHeight, FormLeft, FormTop, fPreviews.DialogParams, true);
}

bool TVazuzAdProc::DoPreviews(TPreviewEffects pe, TIEImageEffect& Dest) {
  // Unset geometry of the caller's effect comes from the last dialog.
  if (Dest.DialogLeft == -1) Dest.DialogLeft = fPreviews.DialogParams.DialogLeft;
  if (Dest.DialogTop == -1) Dest.DialogTop = fPreviews.DialogParams.DialogTop;
  if (Dest.DialogWidth == -1) Dest.DialogWidth = fPreviews.DialogParams.DialogWidth;
  if (Dest.DialogHeight == -1) Dest.DialogHeight = fPreviews.DialogParams.DialogHeight;
  const bool ok = ShowPreviewsDialog(pe, true, -1, -1, -1, -1, Dest, false);
  fPreviews.DialogParams.DialogLeft = Dest.DialogLeft;
  fPreviews.DialogParams.DialogTop = Dest.DialogTop;
  fPreviews.DialogParams.DialogWidth = Dest.DialogWidth;
  fPreviews.DialogParams.DialogHeight = Dest.DialogHeight;
  return ok;
}

bool TVazuzAdProc::ShowPreviewsDialog(TPreviewEffects pe, bool IsResizeable, int32_t FormWidth, int32_t FormHeight,
                                      int32_t FormLeft, int32_t FormTop, TIEImageEffect& Effect, bool Apply) {
  CheckLayerBitmap();
  if (pe.Bits == 0) pe = TPreviewEffects{peAll};
  TIEProcessingView* const view = fView;
  if (view) view->LockUpdate();
  struct Unlock {
    TIEProcessingView* View;
    ~Unlock() {
      if (View) View->UnlockUpdate();
    }
  } unlock{view};
  if (!PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->Width() < kMinPreviewSide ||
      fIEBitmap->Height() < kMinPreviewSide) {
    DoFinishWork();
    return false;
  }
  TIEPreviewsDialog* dialog = IEPreviewsDialog();
  if (!dialog) {
    DoFinishWork();
    throw EIEException("The previews dialog is not available");
  }
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  GetReSel(x1, y1, x2, y2, mask);

  // The unchanged pixels the dialog previews: the selection's rectangle.
  TIEBitmap original;
  const int32_t w = x2 - x1, h = y2 - y1;
  if (w < 1 || h < 1 || !original.Allocate(w, h, fIEBitmap->PixelFormat())) {
    DoFinishWork();
    return false;
  }
  if (fIEBitmap->PixelFormat() == ie8p) fIEBitmap->CopyPaletteTo(&original);
  fIEBitmap->CopyRectTo(&original, x1, y1, 0, 0, w, h, false);
  original.SetPixelFormat(ie24RGB);

  TIEPreviewsDialogRequest request;
  request.Effects = pe;
  request.Resizeable = IsResizeable;
  request.Width = FormWidth >= 1 ? FormWidth : Effect.DialogWidth >= 1 ? Effect.DialogWidth : -1;
  request.Height = FormHeight >= 1 ? FormHeight : Effect.DialogHeight >= 1 ? Effect.DialogHeight : -1;
  if (FormLeft < 0 && FormTop < 0) {
    request.Centred = Effect.DialogLeft < 0 || Effect.DialogTop < 0;
    request.Left = Effect.DialogLeft;
    request.Top = Effect.DialogTop;
  } else {
    request.Centred = false;
    request.Left = FormLeft;
    request.Top = FormTop;
  }
  request.Params = fPreviews.Params;
  request.Font = fPreviews.FontEnabled ? &fPreviews.Font : nullptr;
  request.FiltersInitialDir = fPreviews.FiltersInitialDir;
  request.Background = fBackground;
  request.EnableAlphaChannel = view && view->EnableAlphaChannel();
  request.Original = &original;
  TIEImageEffect chosen;
  chosen.Assign(Effect);
  request.Effect = &chosen;
  if (OnPreview) request.OnShow = [this](TObject* Form) { OnPreview(this, Form); };

  TIEPreviewsDialogAnswer answer;
  const bool ok = dialog->Execute(request, answer);
  if (ok) {
    fPreviews.Params = answer.Params;
    Effect.Assign(chosen);
    Effect.Enabled = true;
    fPreviews.Log.Clear();
    for (const String& line : answer.Log) fPreviews.Log.Add(line);
    if (Apply) {
      TCursorGuard hourglass;
      const bool whole = ChangesSize(Effect.Operation);
      TIEBitmap* target = nullptr;
      const int32_t undoBefore = UndoCount();
      bool applied = false;
      String refusal;
      if (BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, answer.UndoCaption, target, mask, 0,
                               !whole)) {
        // A refusal that comes as an exception (an image too large for
        // the operation) still closes the bracket and takes its undo step
        // away; its own words reach the user.
        try {
          applied = IEApplyImageEffect(target, Effect, ProgressInit(this, OnProgress, nullptr));
        } catch (const std::exception& x) {
          refusal = QString::fromLocal8Bit(x.what());
        }
        EndImageProcessing(target, whole ? nullptr : mask);
        if (applied && view && (Effect.Operation == peRotate || Effect.Operation == peCrop))
          view->RestoreCurrentLayerAspectRatio();
      }
      // Values the operation refuses (a size past what an image may have):
      // the image is as it was, so its undo step goes and the user is told.
      if (!applied) {
        if (UndoCount() > undoBefore) ClearUndo();
        DoFinishWork();
        if (!refusal.isEmpty()) throw EIEException(refusal);
        throw EIEException("The effect could not be applied to the image");
      }
    }
  }
  // Stored geometry: the size always, the place only when the user chose it.
  Effect.DialogWidth = answer.Width;
  Effect.DialogHeight = answer.Height;
  if (!request.Centred || answer.Moved) {
    Effect.DialogLeft = answer.Left;
    Effect.DialogTop = answer.Top;
  }
  DoFinishWork();
  return ok;
}

String TVazuzAdProc::ApplyPreviews(TObject* Dest, const TIEImageEffect* SourceParams) {
  const TIEImageEffect* effect = SourceParams ? SourceParams : &fPreviews.DialogParams;
  return ApplyEffects(Dest, {effect}, 0, -1);
}

String TVazuzAdProc::ApplyPreviews(TObject* Dest, TIEImageEffectsList* SourceParamsList, int32_t MinIndex,
                                   int32_t MaxIndex) {
  if (!SourceParamsList) throw EIEException("Invalid Source");
  const int32_t count = SourceParamsList->Count();
  if (MaxIndex < 0 || MaxIndex >= count) MaxIndex = count - 1;
  MinIndex = std::max(MinIndex, 0);
  std::vector<const TIEImageEffect*> effects;
  for (int32_t i = MinIndex; i <= MaxIndex; ++i) effects.push_back(SourceParamsList->GetItem(i));
  return ApplyEffects(Dest, effects, MinIndex, count);
}

String TVazuzAdProc::ApplyEffects(TObject* Dest, const std::vector<const TIEImageEffect*>& Effects, int32_t FirstIndex,
                                  int32_t ListCount) {
  TIEBitmap* target = nullptr;
  if (!Dest) {
    target = fView ? fView->CurrentBitmap() : fIEBitmap;
  } else if (auto* bitmap = dynamic_cast<TIEBitmap*>(Dest)) {
    target = bitmap;
  } else if (auto* view = dynamic_cast<TIEProcessingView*>(Dest)) {
    target = view->CurrentBitmap();
  }
  if (!target) throw EIEException("Invalid Destination");

  const bool own = target == fIEBitmap;
  const bool undo = fAutoUndo && own && SaveUndo(QStringLiteral("Image Effects"), ieuImage, true, 0);
  SetProgressTask(ietProcessing);
  String result;
  // One effect reports its own progress; a list reports once an item.
  const bool list = ListCount >= 0;
  const TProgressRec progress =
      list ? ProgressInitAbortOnlyPtr(nullptr, false) : ProgressInit(this, OnProgress, nullptr);
  for (size_t i = 0; i < Effects.size(); ++i) {
    const TIEImageEffect* e = Effects[i];
    if (list && OnProgress) OnProgress(this, int32_t((FirstIndex + int64_t(i)) * 100 / std::max(ListCount, 1)));
    if (!e || (list && !e->Enabled)) continue;
    if (!IEApplyImageEffect(target, *e, progress)) continue;
    if (!result.isEmpty()) result += QStringLiteral(", ");
    result += e->Description(true);
  }
  if (undo) {
    // Nothing applied: the image is as it was, so the entry goes again.
    if (result.isEmpty())
      ClearUndo();
    else
      SetUndoCaptions(0, result);
  }
  Update();
  DoFinishWork();
  return result;
}
