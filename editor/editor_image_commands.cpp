// The Editor's one-step image commands and Undo: each runs one operation of
// the active document's processing object, which takes its own undo
// snapshot first, names that snapshot after the command and empties the
// redo list.
#include "editor/editor_main.h"
#include "editor/layer_panel.h"
#include "editor/mdi_child.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/undo_store.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"
#include "imaging/layers/layer.h"
#include "platform/widgets/dialogs.h"

#include <QAction>

#include <exception>

namespace {

// Keeps the present state for the way back: with its layers where the undo
// store can hold them, else the image alone.
void SaveStep(TVazuzAdProc& Proc, const String& Caption, bool ToUndo) {
  for (const TIEUndoSource source : {ieuObjectsAndLayers, ieuImage}) {
    const bool kept = ToUndo ? Proc.SaveUndo(Caption, source, false, 0) : Proc.SaveRedo(Caption, source);
    if (kept) return;
  }
}

}  // namespace

void TMainForm::RunImageCommand(const String& UndoCaption, const std::function<void(TVazuzAdProc&)>& Operation,
                                bool SizeChanges) {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TVazuzAdView* view = child->VazuzAdView1;
  if (view->IsEmpty()) return;
  ShowProgress(0);
  // The command works on the image itself, not on a layer over it.
  for (int32_t i = 0; i < view->LayersCount(); ++i)
    if (TIELayer* l = view->GetLayer(i)) l->SetSelected(false);
  view->SetLayersCurrent(0);
  TVazuzAdProc& proc = *view->Proc();
  const int32_t undoBefore = proc.UndoCount();
  String failure;
  view->LockPaint();
  try {
    Operation(proc);
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  }
  view->UnlockPaint();
  ShowProgress(-1);
  if (!UndoCaption.isEmpty() && proc.UndoCount() > undoBefore) proc.SetUndoCaptions(0, UndoCaption);
  proc.ClearAllRedo();
  if (SizeChanges) child->UpdateDocumentCaption();
  view->Update();
  UpdateMenu();
  SyncTabs();
  if (!failure.isEmpty())
    MessageDlg(QStringLiteral("The image could not be changed: ") + failure, mtError, {mbOK});
}

void TMainForm::Undo1Click() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TVazuzAdView* view = child->VazuzAdView1;
  TVazuzAdProc& proc = *view->Proc();
  if (!proc.CanUndo()) return;
  ShowProgress(0);
  const String caption = proc.UndoCaptions(0);
  SaveStep(proc, caption, false);
  proc.UndoAt(0, false);
  proc.ClearUndo();
  ShowProgress(-1);
  child->UpdateDocumentCaption();
  view->Update();
  UpdateMenu();
  SyncTabs();
}

void TMainForm::Redo1Click() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  TVazuzAdView* view = child->VazuzAdView1;
  TVazuzAdProc& proc = *view->Proc();
  if (!proc.CanRedo()) return;
  ShowProgress(0);
  SaveStep(proc, proc.RedoCaptions(0), true);
  proc.RedoAt(0, false);
  proc.ClearRedo();
  ShowProgress(-1);
  child->UpdateDocumentCaption();
  view->Update();
  UpdateMenu();
  SyncTabs();
}

void TMainForm::UpdateMenu() {
  TMDIChild* child = ActiveChild();
  TVazuzAdProc* proc = child ? child->VazuzAdView1->Proc() : nullptr;
  const auto set = [this](const char* Name, const String& Caption, bool Can, const String& Step) {
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(Name))) {
      a->setText(Step.isEmpty() ? Caption : Caption + u' ' + Step);
      a->setEnabled(Can && !fMenusDisabled);
    }
  };
  const bool undo = proc && proc->CanUndo();
  const bool redo = proc && proc->CanRedo();
  set("Undo1", QStringLiteral("&Undo"), undo, undo ? proc->UndoCaptions(0) : String());
  set("Redo1", QStringLiteral("&Redo"), redo, redo ? proc->RedoCaptions(0) : String());
  // Every edit ends here: the layer panel shows the layers as they are now.
  if (LayerPanel) LayerPanel->RefreshControls();
}

void TMainForm::RotateCW1Click() {
  RunImageCommand(QStringLiteral("Rotate CW"), [](TVazuzAdProc& P) { P.Rotate(-90, ierFast); }, true);
}

void TMainForm::RotateCCW1Click() {
  RunImageCommand(QStringLiteral("Rotate CCW"), [](TVazuzAdProc& P) { P.Rotate(-270, ierFast); }, true);
}

void TMainForm::Verticalflip1Click() {
  RunImageCommand(QStringLiteral("Vertical flip"), [](TVazuzAdProc& P) { P.Flip(fdVertical); });
}

void TMainForm::Horizontalflip1Click() {
  RunImageCommand(QStringLiteral("Horizontal flip"), [](TVazuzAdProc& P) { P.Flip(fdHorizontal); });
}

void TMainForm::Negative1Click() {
  RunImageCommand(String(), [](TVazuzAdProc& P) { P.Negative(); });
}

void TMainForm::Grayscale1Click() {
  RunImageCommand(QStringLiteral("Gray Scale"), [](TVazuzAdProc& P) { P.ConvertToGray(); });
}

void TMainForm::Sepia1Click() {
  RunImageCommand(QStringLiteral("Sepia"), [](TVazuzAdProc& P) { P.ConvertToSepia(20); });
}

void TMainForm::Clear1Click() {
  RunImageCommand(QStringLiteral("Clear"), [](TVazuzAdProc& P) { P.Clear(); });
}

void TMainForm::Autoluminosity1Click() {
  RunImageCommand(QStringLiteral("Auto Luminosity"), [](TVazuzAdProc& P) { P.AdjustGainOffset(); });
}

void TMainForm::Autosharpness1Click() {
  RunImageCommand(QStringLiteral("Auto Sharpness"), [](TVazuzAdProc& P) { P.AutoSharp(68, 0.035); });
}

void TMainForm::AutoWhiteBalance1Click() {
  RunImageCommand(QStringLiteral("Auto White Balance"), [](TVazuzAdProc& P) { P.WhiteBalance_AutoWhite(); });
}

void TMainForm::AutoWhiteBalanceGrayWorld1Click() {
  RunImageCommand(QStringLiteral("Auto White Balance (Gray World)"), [](TVazuzAdProc& P) { P.WhiteBalance_GrayWorld(); });
}
