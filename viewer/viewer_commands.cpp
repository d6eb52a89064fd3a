// The Viewer's file commands: the clipboard, delete and trash, rename, new
// folder, properties, the selection commands, the file manager and the
// folder buttons.
#include "viewer/viewer_main.h"

#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/file_operations.h"
#include "platform/widgets/shell/shell_address_box.h"
#include "platform/widgets/shell/shell_clipboard.h"
#include "platform/widgets/shell/shell_toolbar.h"
#include "platform/widgets/shell/shell_verbs.h"
#include "platform/widgets/shell/shell_views.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

QWidget* TMainForm1::FocusedView() const {
  // At most one of them has the focus; tested in this order.
  if (VirtualExplorerListview1->hasFocus()) return VirtualExplorerListview1;
  if (VirtualExplorerTreeview1->hasFocus()) return VirtualExplorerTreeview1;
  return nullptr;
}

QStringList TMainForm1::FocusedSelection() const {
  QWidget* view = FocusedView();
  if (view == VirtualExplorerListview1) return SelectedPaths();
  if (view == VirtualExplorerTreeview1 && !VirtualExplorerTreeview1->SelectedPath().isEmpty())
    return {VirtualExplorerTreeview1->SelectedPath()};
  return {};
}

namespace {

void ClipboardFailed() { MessageDlg(QStringLiteral("\n\rSorry, the clipboard cannot be reached."), mtError, {mbOK}); }

}  // namespace

void TMainForm1::CutToolButton1Click() {
  const QStringList paths = FocusedSelection();
  if (!paths.isEmpty() && !ShellClipboardSetFiles(paths, true)) ClipboardFailed();
}

void TMainForm1::CopyToolButton2Click() {
  const QStringList paths = FocusedSelection();
  if (!paths.isEmpty() && !ShellClipboardSetFiles(paths, false)) ClipboardFailed();
}

void TMainForm1::PasteToolButton3Click() {
  if (FocusedView() == nullptr) return;
  // Always into the folder selected in the tree, whichever view has the
  // focus.
  String target = VirtualExplorerTreeview1->SelectedPath();
  if (target.isEmpty()) target = VirtualExplorerListview1->RootFolder();
  QStringList paths;
  bool cut = false;
  if (target.isEmpty() || !ShellClipboardGetFiles(paths, cut) || paths.isEmpty()) return;
  if (!fOperations->Start(cut ? TFileOpKind::Move : TFileOpKind::Copy, paths, target))
    MessageDlg(QStringLiteral("\n\rSorry, another file operation is still running."), mtWarning, {mbOK});
}

void TMainForm1::Delete1Click() { DeleteSelection(QApplication::keyboardModifiers() & Qt::ShiftModifier); }

void TMainForm1::DeleteSelection(bool ForGood) {
  const QStringList paths = FocusedSelection();
  if (paths.isEmpty()) return;
  // Deleted for good only after the user said so.
  const bool forGood = ForGood;
  if (forGood) {
    const String what = paths.size() == 1 ? QStringLiteral("\"") + QFileInfo(paths.first()).fileName() + u'"'
                                          : QString::number(paths.size()) + QStringLiteral(" items");
    if (MessageDlg(QStringLiteral("\n\rDelete ") + what + QStringLiteral(" for good? This cannot be undone."),
                   mtConfirmation, {mbYes, mbNo}) != mrYes)
      return;
  }
  if (!fOperations->Start(forGood ? TFileOpKind::Delete : TFileOpKind::Trash, paths))
    MessageDlg(QStringLiteral("\n\rSorry, bad operation: another file operation is still running."), mtError, {mbOK});
}

void TMainForm1::OperationFinished(const TFileOpResult& Result) {
  // Only what really went leaves the list; each failure is named.
  VirtualExplorerListview1->RemoveHandled(Result);
  if (Result.Kind == TFileOpKind::Copy || Result.Kind == TFileOpKind::Move) VirtualExplorerListview1->Refresh();
  UpdateSelectionCommands();
  SelectionChanged();
  if (!Result.Errors.isEmpty())
    MessageDlg(QStringLiteral("\n\rSorry, bad operation\n") + Result.Errors.join(u'\n'), mtError, {mbOK});
}

void TMainForm1::Rename1Click() {
  QWidget* view = FocusedView();
  if (view == VirtualExplorerListview1 && VirtualExplorerListview1->SelectedCount() == 1) {
    const int row = VirtualExplorerListview1->Model().RowOf(SelectedPath());
    if (row >= 0) VirtualExplorerListview1->edit(VirtualExplorerListview1->Model().index(row, 0));
  } else if (view == VirtualExplorerTreeview1 && VirtualExplorerTreeview1->currentIndex().isValid() &&
             !VirtualExplorerTreeview1->SelectedPath().isEmpty()) {
    VirtualExplorerTreeview1->edit(VirtualExplorerTreeview1->currentIndex());
  }
}

void TMainForm1::RenameEdited(const String& Path, const String& NewName) {
  if (NewName == QFileInfo(Path).fileName()) return;
  String error, renamed;
  if (!RenameShellObject(Path, NewName, error, &renamed)) {
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtError, {mbOK});
    return;
  }
  // The list reads its folder again and keeps the renamed object selected;
  // after the editor has closed, not while it hands over its text.
  fPendingSelection = renamed;
  QMetaObject::invokeMethod(this, [this] { VirtualExplorerListview1->Model().Refresh(); }, Qt::QueuedConnection);
}

void TMainForm1::Folder1Click() {
  const String parent = VirtualExplorerListview1->RootFolder();
  if (parent.isEmpty()) return;
  String error;
  const String made = CreateNewFolder(parent, error);
  if (made.isEmpty()) {
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtError, {mbOK});
    return;
  }
  fPendingSelection = made;
  VirtualExplorerListview1->Model().Refresh();
}

void TMainForm1::Properties1Click() {
  const QStringList paths = FocusedSelection();
  if (paths.isEmpty()) return;
  String error;
  if (!ShellShowProperties(paths, error)) MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtError, {mbOK});
}

void TMainForm1::SelectAll1Click() {
  if (TabControl1->currentIndex() != 0) {
    StatusBar1->SetPanelText(3, String());
    return;
  }
  VirtualExplorerListview1->selectAll();
  BlankPreview();
  ShowSelectedFileStatus();
  VirtualExplorerListview1->setFocus();
}

void TMainForm1::DeselectAll1Click() {
  if (TabControl1->currentIndex() != 0) {
    StatusBar1->SetPanelText(3, String());
    return;
  }
  VirtualExplorerListview1->clearSelection();
  VirtualExplorerListview1->setFocus();
}

void TMainForm1::InvertSelection1Click() {
  if (TabControl1->currentIndex() != 0) {
    StatusBar1->SetPanelText(3, String());
    return;
  }
  TShellListModel& model = VirtualExplorerListview1->Model();
  if (model.rowCount() > 0) {
    const QItemSelection all(model.index(0, 0), model.index(model.rowCount() - 1, model.columnCount() - 1));
    VirtualExplorerListview1->selectionModel()->select(all, QItemSelectionModel::Toggle);
  }
  VirtualExplorerListview1->setFocus();
}

void TMainForm1::OpenFileExplorerHere1Click() {
  String folder = VirtualExplorerTreeview1->SelectedPath();
  if (folder.isEmpty()) folder = VirtualExplorerListview1->RootFolder();
  String error;
  if (!folder.isEmpty() && !ShellExploreFolder(folder, error)) MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtError, {mbOK});
  if (TabControl1->currentIndex() == 0) {
    BlankPreview();
    ShowSelectedFileStatus();
    ImageMenuEnabled();
  }
}

void TMainForm1::Refresh1Click() {
  if (VirtualExplorerListview1->hasFocus() || FocusedView() == nullptr) VirtualExplorerListview1->Refresh();
  if (VirtualExplorerTreeview1->hasFocus()) VirtualExplorerTreeview1->BrowseTo(VirtualExplorerListview1->RootFolder());
}

// ---- Folder buttons ----------------------------------------------------------------

namespace {

void ResizeShellToolbar(TShellToolbar* Bar) {
  Bar->SetAutoSize(false);
  if (Bar->Count() < 5) Bar->setFixedHeight(28);
  Bar->SetAutoSize(true);
}

}  // namespace

void TMainForm1::AddShellToolBarButtonClick() {
  if (VirtualShellToolbar1->Count() >= 20) return;
  String folder = VirtualExplorerCombobox1->Path();
  if (folder.isEmpty()) folder = VirtualExplorerListview1->RootFolder();
  VirtualShellToolbar1->BeginUpdate();
  VirtualShellToolbar1->Add(folder);
  VirtualShellToolbar1->EndUpdate();
}

void TMainForm1::RemoveShellToolBarButtonsClick() {
  VirtualShellToolbar1->BeginUpdate();
  if (VirtualShellToolbar1->Count() > 0) VirtualShellToolbar1->Delete(VirtualShellToolbar1->Count() - 1);
  VirtualShellToolbar1->EndUpdate();
  ResizeShellToolbar(VirtualShellToolbar1);
  for (size_t i = 0; i < RemoveShellButtons.size(); ++i) RemoveShellButtons[i]->setText(QStringLiteral("%1.").arg(i + 1));
}

void TMainForm1::RemoveShellToolbarButton(int Index) {
  if (Index >= 0 && Index < VirtualShellToolbar1->Count()) {
    VirtualShellToolbar1->BeginUpdate();
    VirtualShellToolbar1->Delete(Index);
    VirtualShellToolbar1->EndUpdate();
    ResizeShellToolbar(VirtualShellToolbar1);
  }
  for (size_t i = 0; i < RemoveShellButtons.size(); ++i) RemoveShellButtons[i]->setText(QStringLiteral("%1.").arg(i + 1));
}

void TMainForm1::RemoveAllButtons1Click() {
  VirtualShellToolbar1->BeginUpdate();
  while (VirtualShellToolbar1->Count() > 0) VirtualShellToolbar1->Delete(VirtualShellToolbar1->Count() - 1);
  VirtualShellToolbar1->EndUpdate();
  VirtualShellToolbar1->SetAutoSize(false);
  VirtualShellToolbar1->setFixedHeight(28);
  VirtualShellToolbar1->SetAutoSize(true);
  for (size_t i = 0; i < RemoveShellButtons.size(); ++i) RemoveShellButtons[i]->setText(QStringLiteral("%1.").arg(i + 1));
}
