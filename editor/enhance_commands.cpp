// The Image commands that open the processing object's previews dialog:
// Color Adjust... with the colour pages and Effects... with the effect pages.
// The dialog applies what the user confirms and records its undo step.
#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "imaging/layers/layer.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/dialogs.h"

#include <exception>

void TMainForm::RunPreviewsCommand(TPreviewEffects Pages) {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TVazuzAdView* view = child->VazuzAdView1;
  if (view->IsEmpty()) return;
  SetCaptureMenuEnabled(false);
  // The dialog works on the image itself, not on a layer over it.
  for (int32_t i = 0; i < view->LayersCount(); ++i)
    if (TIELayer* l = view->GetLayer(i)) l->SetSelected(false);
  view->SetLayersCurrent(0);
  TVazuzAdProc& proc = *view->Proc();
  String failure;
  bool applied = false;
  try {
    applied = proc.DoPreviews(Pages, true, -1, -1, -1, -1);
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  }
  ShowProgress(-1);
  proc.ClearAllRedo();
  // Rotation, resizing, crops and shadows change the size the caption shows.
  if (applied) child->UpdateDocumentCaption();
  UpdateMenu();
  SyncTabs();
  SetCaptureMenuEnabled(true);
  if (!failure.isEmpty()) MessageDlg(QStringLiteral("The image could not be changed: ") + failure, mtError, {mbOK});
}

void TMainForm::ColorAdjust1Click() {
  RunPreviewsCommand(
      TPreviewEffects{peContrast, peHSV, peHSL, peRGB, peEqualize, peFFT, peGamma, peSharpen, peAutoEnhance});
}

void TMainForm::Effects1Click() {
  RunPreviewsCommand(
      TPreviewEffects{peUserFilt, peBumpMap, peLens, peMorph, peRotate, peResize, peSoftShadow, peCrop, peOtherEffects});
}
