#include "platform/widgets/shell/shell_toolbar.h"

#include "platform/widgets/shell/folder_history.h"
#include "platform/widgets/shell/shell_views.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace {

// The width a button asks for; the columns follow from the bar's width.
constexpr int kButtonWidth = 140;

}  // namespace

TShellToolbar::TShellToolbar(QWidget* Parent) : QWidget(Parent), fGrid(new QGridLayout(this)) {
  fGrid->setContentsMargins(2, 2, 2, 2);
  fGrid->setSpacing(2);
  // The bar takes the width it is given and asks only for the height its
  // rows need: a width asked for by the column count would move the bar,
  // and the move would change the count again.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAcceptDrops(true);
  setToolTip(QStringLiteral("Drag Here"));
}

String TShellToolbar::Caption(int Index) const {
  if (Index < 0 || Index >= Count()) return {};
  const String name = QFileInfo(fFolders[Index]).fileName();
  return name.isEmpty() ? fFolders[Index] : name;
}

bool TShellToolbar::Add(const String& Folder) {
  if (Count() >= fMax || !QFileInfo(Folder).isDir()) return false;
  fFolders << QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
  Changed();
  return true;
}

bool TShellToolbar::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return false;
  fFolders.removeAt(Index);
  Changed();
  return true;
}

void TShellToolbar::Clear() {
  fFolders.clear();
  Changed();
}

void TShellToolbar::SetMaxButtons(int Max) {
  fMax = Max > 0 ? Max : 1;
  if (Count() > fMax) {
    fFolders = fFolders.mid(0, fMax);
    Changed();
  }
}

void TShellToolbar::EndUpdate() {
  if (fUpdating > 0 && --fUpdating == 0 && fDirty) Rebuild();
}

void TShellToolbar::Changed() {
  fDirty = true;
  if (fUpdating == 0) Rebuild();
}

void TShellToolbar::SetAutoSize(bool On) {
  fAutoSize = On;
  if (On) {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    updateGeometry();
  }
}

QSize TShellToolbar::sizeHint() const { return {kButtonWidth, QWidget::sizeHint().height()}; }

QSize TShellToolbar::minimumSizeHint() const { return {kButtonWidth, QWidget::minimumSizeHint().height()}; }

QToolButton* TShellToolbar::Button(int Index) const {
  return Index >= 0 && Index < int(fButtons.size()) ? fButtons[size_t(Index)] : nullptr;
}

void TShellToolbar::Rebuild() {
  fDirty = false;
  // Later, not now: a click handler may be what changed the buttons.
  for (QToolButton* b : fButtons) {
    fGrid->removeWidget(b);
    b->hide();
    b->deleteLater();
  }
  fButtons.clear();
  for (int i = 0; i < Count(); ++i) {
    auto* b = new QToolButton(this);
    b->setText(Caption(i));
    b->setToolTip(fFolders[i]);
    b->setAutoRaise(true);  // flat until the mouse is over it
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const String folder = fFolders[i];
    connect(b, &QToolButton::clicked, this, [this, folder] {
      if (fTree) fTree->BrowseTo(folder);
      if (OnClick) OnClick(this, folder);
    });
    fButtons.push_back(b);
  }
  fColumns = 0;
  Arrange();
  if (OnCreateButtons) OnCreateButtons(this);
}

void TShellToolbar::Arrange() {
  const int columns = std::max(1, width() / kButtonWidth);
  if (columns == fColumns) return;
  // The same buttons in new rows: nothing is made or freed, so a resize
  // costs one layout.
  for (QToolButton* b : fButtons) fGrid->removeWidget(b);
  for (int c = 0; c < std::max(columns, fColumns); ++c) fGrid->setColumnStretch(c, c < columns ? 1 : 0);
  fColumns = columns;
  for (int i = 0; i < int(fButtons.size()); ++i) fGrid->addWidget(fButtons[size_t(i)], i / columns, i % columns);
  if (fAutoSize) updateGeometry();
}

void TShellToolbar::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (fUpdating == 0) Arrange();
}

QStringList TShellToolbar::DroppedFolders(const QMimeData* Data) const {
  QStringList folders;
  if (!Data || !Data->hasUrls()) return folders;
  for (const QUrl& u : Data->urls())
    if (u.isLocalFile() && QFileInfo(u.toLocalFile()).isDir()) folders << u.toLocalFile();
  return folders;
}

void TShellToolbar::dragEnterEvent(QDragEnterEvent* Event) {
  if (!DroppedFolders(Event->mimeData()).isEmpty()) Event->acceptProposedAction();
}

void TShellToolbar::dropEvent(QDropEvent* Event) {
  const QStringList folders = DroppedFolders(Event->mimeData());
  if (folders.isEmpty()) return;
  BeginUpdate();
  for (const String& f : folders) Add(f);
  EndUpdate();
  Event->acceptProposedAction();
}

bool TShellToolbar::SaveToFile(const String& FileName, String& Error) const {
  return SaveFolderList(FileName, QStringLiteral("folder buttons"), fFolders, Error);
}

bool TShellToolbar::LoadFromFile(const String& FileName, String& Error) {
  QStringList folders;
  if (!LoadFolderList(FileName, QStringLiteral("folder buttons"), folders, Error)) return false;
  // Folders that are gone keep their buttons: a drive may come back.
  fFolders = folders.mid(0, fMax);
  Changed();
  return true;
}
