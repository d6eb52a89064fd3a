// The Image commands that open the processing object's previews dialog
// (Color Adjust... with the colour pages, Effects... with the effect pages;
// the dialog applies what the user confirms and records its undo step) and
// the Editor's own enhancement dialogs, Curves... and Auto Image Enhance.
#include "editor/editor_main.h"
#include "editor/enhance_forms.h"
#include "editor/mdi_child.h"
#include "imaging/layers/layer.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/color_curve.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/dialogs.h"

#include <algorithm>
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

void TMainForm::Curves1Click() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TVazuzAdView* view = child->VazuzAdView1;
  if (view->IsEmpty()) return;
  TFormCurves& form = GetFormCurves(this);
  form.IEColorCurve1->AssignSource(view->IEBitmap(), form.imgPreview);
  ShowProgress(0);
  for (int32_t i = 0; i < view->LayersCount(); ++i)
    if (TIELayer* l = view->GetLayer(i)) l->SetSelected(false);
  view->SetLayersCurrent(0);
  TVazuzAdProc& proc = *view->Proc();
  if (form.exec() == QDialog::Accepted) {
    proc.SaveUndo(ieuImage, true);
    form.IEColorCurve1->ApplyCurve(view->IEBitmap());
    view->IEBitmap()->Changed();
    view->Update();
    child->Changed = true;
    proc.SetUndoCaptions(0, QStringLiteral("Curves"));
  }
  // The preview's copy of the document goes until the next use.
  form.IEColorCurve1->AssignSource(nullptr, nullptr);
  form.imgPreview->Blank();
  ShowProgress(-1);
  proc.ClearAllRedo();
  UpdateMenu();
  SyncTabs();
}

void TMainForm::AutoVazuzAdhance1Click() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TVazuzAdView* view = child->VazuzAdView1;
  if (view->IsEmpty()) return;
  TAutoVazuzAdhanceForm& form = GetAutoVazuzAdhanceForm(this);
  ShowProgress(0);
  // The preview shows the layers as one picture; the document's layers are
  // merged only when the user confirms.
  TIEBitmap flat;
  if (view->LayersCount() > 1)
    view->LayersSaveMergedTo(flat, true);
  else
    flat.Assign(view->IEBitmap());
  TVazuzAdView* preview = form.VazuzAdView1;
  preview->LockPaint();
  preview->Assign(&flat);
  const int32_t w = std::max(1, preview->width());
  preview->Proc()->Resample(w, -1, rfNone, true);
  preview->UnlockPaint();
  form.TakeSnapshot();
  String failure;
  if (form.exec() == QDialog::Accepted) {
    if (view->LayersCount() > 1) view->LayersMergeAll(true);
    for (int32_t i = 0; i < view->LayersCount(); ++i)
      if (TIELayer* l = view->GetLayer(i)) l->SetSelected(false);
    view->SetLayersCurrent(0);
    TVazuzAdProc& proc = *view->Proc();
    const int32_t page = form.PageControl1->currentIndex();
    const int32_t before = proc.UndoCount();
    view->LockPaint();
    try {
      form.ApplyPage(page, *view);
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
    view->UnlockPaint();
    if (proc.UndoCount() > before) proc.SetUndoCaptions(0, QStringLiteral("Auto Image Enhance %1").arg(page + 1));
    view->Update();
    child->Changed = true;
  }
  preview->Proc()->ClearAllUndo();
  preview->Blank();
  ShowProgress(-1);
  view->Proc()->ClearAllRedo();
  UpdateMenu();
  SyncTabs();
  if (!failure.isEmpty()) MessageDlg(QStringLiteral("The image could not be changed: ") + failure, mtError, {mbOK});
}
