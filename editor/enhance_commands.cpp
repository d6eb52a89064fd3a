// The Image commands that open the processing object's previews dialog
// (Color Adjust... with the colour pages, Effects... with the effect pages;
// the dialog applies what the user confirms and records its undo step) and
// the Editor's own enhancement dialogs, Curves..., Auto Image Enhance and
// Match Color....
#include "editor/editor_main.h"
#include "editor/enhance_forms.h"
#include "editor/layer_commands.h"
#include "editor/mdi_child.h"
#include "imaging/container/ie_mask.h"
#include "imaging/layers/layer.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/color_curve.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/dialogs.h"

#include <QFileInfo>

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
  // The control is not laid out before its first showing: its least width then.
  const int32_t w = std::max({1, preview->width(), preview->minimumWidth()});
  preview->Proc()->Resample(w, -1, rfNone, true);
  preview->UnlockPaint();
  preview->Fit();
  form.TakeSnapshot();
  String failure;
  if (form.exec() == QDialog::Accepted) {
    // The layer command, so that undo gives the layers back too.
    if (view->LayersCount() > 1) LayerCommands::MergeAll(*this);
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

void TMainForm::MatchColor1Click() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TVazuzAdView* view = child->VazuzAdView1;
  for (int32_t i = 0; i < view->LayersCount(); ++i)
    if (TIELayer* l = view->GetLayer(i)) l->SetSelected(false);
  view->SetLayersCurrent(0);
  const std::vector<TMDIChild*> documents = Children();
  if (documents.size() < 2) {
    MessageDlg(QStringLiteral("Match Color needs two or more images."), mtInformation, {mbOK});
    return;
  }
  TMatchColorForm& form = GetMatchColorForm(this);
  TVazuzAdProc& proc = *view->Proc();
  // The preview: the selected area, or the whole document.
  const bool selected = view->Selected();
  TIEBitmap part;
  if (selected) {
    int32_t x1, y1, x2, y2;
    TIEMask* mask = nullptr;
    proc.GetReSel(x1, y1, x2, y2, mask);
    part.Allocate(std::max(1, x2 - x1), std::max(1, y2 - y1), ie24RGB);
    TIEBitmap rgb;
    rgb.Assign(view->IEBitmap());
    rgb.SetPixelFormat(ie24RGB);
    rgb.CopyRectTo(&part, x1, y1, 0, 0, part.Width(), part.Height(), false);
  } else {
    part.Assign(view->IEBitmap());
    part.SetPixelFormat(ie24RGB);
  }
  form.VazuzAdView1->Assign(&part);
  ShowProgress(0);
  form.TargetEdit->setText(QFileInfo(child->DocumentName()).fileName());
  form.SourceComboBox->clear();
  for (TMDIChild* d : documents) form.SourceComboBox->addItem(QFileInfo(d->DocumentName()).fileName());
  form.SourceComboBox->setCurrentIndex(-1);
  form.SourceImage = [documents](int32_t Index) -> TIEBitmap* {
    if (Index < 0 || Index >= int32_t(documents.size())) return nullptr;
    return documents[size_t(Index)]->VazuzAdView1->IEBitmap();
  };
  form.TakeSnapshot();
  if (form.exec() == QDialog::Accepted) {
    proc.SaveUndo(ieuImage, true);
    const bool autoUndo = proc.AutoUndo();
    proc.SetAutoUndo(false);
    if (selected) {
      // The corrected area goes in through the clipboard, which keeps it.
      form.VazuzAdView1->Proc()->CopyToClipboard(iecpFullImage);
      proc.PasteFromClipboard(iecpSelection, true, true, true);
    } else {
      const int32_t chosen = std::max(0, form.SourceComboBox->currentIndex());
      TMatchColorForm::CorrectColor(view->IEBitmap(), form.SourceImage(chosen));
      view->IEBitmap()->Changed();
    }
    proc.SetAutoUndo(autoUndo);
    view->Update();
    child->Changed = true;
    proc.SetUndoCaptions(0, QStringLiteral("Match Color"));
  }
  form.SourceImage = nullptr;
  form.VazuzAdView1->Proc()->ClearAllUndo();
  form.VazuzAdView1->Blank();
  ShowProgress(-1);
  proc.ClearAllRedo();
  UpdateMenu();
  SyncTabs();
}
