// The previews dialog commands and the application of stored effects.
#include <algorithm>

#include "imaging/container/effects_chain.h"
#include "imaging/processing/engine/image_effect_apply.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// The smallest image the dialog works on: its previews need two pixels a side.
constexpr int32_t kMinPreviewSide = 2;

}  // namespace

bool TVazuzAdProc::DoPreviews(TPreviewEffects pe, bool IsResizeable, int32_t FormWidth, int32_t FormHeight,
                              int32_t FormLeft, int32_t FormTop) {
  (void)pe;
  (void)IsResizeable;
  (void)FormWidth;
  (void)FormHeight;
  (void)FormLeft;
  (void)FormTop;
  CheckLayerBitmap();
  if (!PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->Width() < kMinPreviewSide ||
      fIEBitmap->Height() < kMinPreviewSide) {
    DoFinishWork();
    return false;
  }
  DoFinishWork();
  throw EIEException("The previews dialog is not available");
}

bool TVazuzAdProc::DoPreviews(TPreviewEffects pe, TIEImageEffect& Dest) {
  // Unset geometry of the caller's effect comes from the last dialog.
  if (Dest.DialogLeft == -1) Dest.DialogLeft = fPreviews.DialogParams.DialogLeft;
  if (Dest.DialogTop == -1) Dest.DialogTop = fPreviews.DialogParams.DialogTop;
  if (Dest.DialogWidth == -1) Dest.DialogWidth = fPreviews.DialogParams.DialogWidth;
  if (Dest.DialogHeight == -1) Dest.DialogHeight = fPreviews.DialogParams.DialogHeight;
  return DoPreviews(pe, true, -1, -1, -1, -1);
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
