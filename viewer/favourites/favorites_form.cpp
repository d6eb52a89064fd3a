// The favourites window.
#include "viewer/favourites/favorites_form.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/file_operations.h"
#include "suite/favourites_file.h"
#include "viewer/core/image_info_export.h"
#include "viewer/core/metadata_value_texts.h"
#include "viewer/core/program_hand_over.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QSet>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const String kCaption = QStringLiteral("Favorites");

void Warn(const String& Text) { MessageDlg(Text, mtWarning, {mbOK}); }

// Long steps show the hourglass; it goes back on every path out.
auto Hourglass() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

}  // namespace

bool IsFavouriteVideoEntry(const String& Entry) {
  const String ext = QFileInfo(Entry).suffix().toLower();
  return ext == QLatin1String("avi") || ext == QLatin1String("mpg") || ext == QLatin1String("mpeg") ||
         ext == QLatin1String("wmv");
}

TFavoritesForm1::TFavoritesForm1(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("FavoritesForm1"));
  setWindowTitle(kCaption);
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  resize(519, 483);
  JvListBox1 = new QListWidget(this);
  JvListBox1->setObjectName(QStringLiteral("JvListBox1"));
  JvListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  JvListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  JvListBox1->installEventFilter(this);
  fFileOps = new TShellFileOperations(this);
  fFileOps->OnFinished = [this](const TFileOpResult& Result) { FileOperationFinished(Result); };
  BuildCommands();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TopToolBar);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->addWidget(JvListBox1);
  VirtualExplorerEasyListview2 = new TVirtualExplorerEasyListview(Splitter1);
  VirtualExplorerEasyListview2->setObjectName(QStringLiteral("VirtualExplorerEasyListview2"));
  VirtualExplorerEasyListview2->SetCellSize(elsThumbnail, QSize(156, 179));
  VirtualExplorerEasyListview2->setContextMenuPolicy(Qt::CustomContextMenu);
  VirtualExplorerEasyListview2->OnItemSelectionChanged = [this](TVirtualExplorerEasyListview*) { ThumbnailSelected(); };
  // The pane shows the list's files: it neither renames, reloads nor deletes
  // them, and changes on disk are the list's business.
  VirtualExplorerEasyListview2->OnKeyAction = [](TVirtualExplorerEasyListview*, int Key, Qt::KeyboardModifiers,
                                                 bool& Handled) {
    if (Key == Qt::Key_F2 || Key == Qt::Key_F5 || Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Delete)
      Handled = true;
  };
  VirtualExplorerEasyListview2->OnShellNotify = [](TVirtualExplorerEasyListview*, bool& Handled) { Handled = true; };
  connect(VirtualExplorerEasyListview2, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    PopupMenu1->popup(VirtualExplorerEasyListview2->viewport()->mapToGlobal(At));
  });
  Splitter1->addWidget(VirtualExplorerEasyListview2);
  VirtualExplorerEasyListview2->hide();
  layout->addWidget(Splitter1, 1);
  layout->addWidget(BottomToolBar);
  connect(JvListBox1, &QListWidget::itemSelectionChanged, this, [this] { AfterSelectionChange(); });
  connect(JvListBox1, &QListWidget::itemClicked, this, [this] { ListClicked(); });
  connect(JvListBox1, &QListWidget::itemDoubleClicked, this, [this] { FullScreenHandOver(); });
  connect(JvListBox1, &QListWidget::currentRowChanged, this, [this] { AfterSelectionChange(); });
  connect(JvListBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(JvListBox1->viewport()->mapToGlobal(At)); });
  setAcceptDrops(true);
  ListMenuEnabled();
  SelectionMenuEnabled();
}

TFavoritesForm1::~TFavoritesForm1() = default;

void TFavoritesForm1::BuildCommands() {
  auto make = [this](const char* Name, const String& Caption, const String& Hint, const QKeySequence& Keys,
                     void (TFavoritesForm1::*Handler)()) {
    auto* a = new QAction(Caption, this);
    a->setObjectName(QString::fromLatin1(Name));
    if (!Hint.isEmpty()) a->setToolTip(Hint);
    if (!Keys.isEmpty()) {
      a->setShortcut(Keys);
      addAction(a);
    }
    if (Handler != nullptr) connect(a, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
    return a;
  };
  LoadFavoritesButton2 = make("LoadFavoritesButton2", QStringLiteral("Load Favorites"), QStringLiteral("Load VFL-File"), {},
                              &TFavoritesForm1::LoadFavorites1Click);
  SaveFavoritesButton1 = make("SaveFavoritesButton1", QStringLiteral("Save Favorites"), QStringLiteral("Save VFL-File"), {},
                              &TFavoritesForm1::SaveFavorites1Click);
  ClearAllButton1 = make("ClearAllButton1", QStringLiteral("Clear All"), QStringLiteral("Clear List"), {},
                         &TFavoritesForm1::ClearAllButton1Click);
  ClearSelectionButton1 = make("ClearSelectionButton1", QStringLiteral("Clear Selection"),
                               QStringLiteral("Clear Selected Image from the List"), {},
                               &TFavoritesForm1::ClearSelectionButton1Click);
  SpeedButton1 = make("SpeedButton1", QStringLiteral("Up"), QStringLiteral("Move Selected Up"), {},
                      &TFavoritesForm1::SpeedButton1Click);
  SpeedButton2 = make("SpeedButton2", QStringLiteral("Down"), QStringLiteral("Move Selected Down"), {},
                      &TFavoritesForm1::SpeedButton2Click);
  VeloraButton1 = make("VeloraButton1", QStringLiteral("&Velora"), QStringLiteral("Launch Velora"), {},
                       &TFavoritesForm1::VeloraButton1Click);
  EditorButton1 = make("EditorButton1", QStringLiteral("Editor"), QStringLiteral("Launch Editor"), {},
                       &TFavoritesForm1::EditorButton1Click);
  CompareButton1 = make("CompareButton1", QStringLiteral("Compare"), QStringLiteral("Compare two Selected Images"), {},
                        &TFavoritesForm1::CompareButton1Click);
  CopyMoveDeleteButton1 = make("CopyMoveDeleteButton1", QStringLiteral(" Copy / Move / Delete"),
                               QStringLiteral("Copy/ Move / Delete Selected"), {}, nullptr);
  CloseButton1 = make("CloseButton1", QStringLiteral("Clos&e"), QStringLiteral("Close Favorites Window"), {}, nullptr);
  connect(CloseButton1, &QAction::triggered, this, &QWidget::close);
  GotoImagefolder1 = make("GotoImagefolder1", QStringLiteral("Go to Image Folder"), {}, QKeySequence(Qt::CTRL | Qt::Key_G),
                          &TFavoritesForm1::GotoImagefolder1Click);
  RemoveDuplicates1 = make("RemoveDuplicates1", QStringLiteral("Remove Duplicates and Sort"), {}, {},
                           &TFavoritesForm1::RemoveDuplicates1Click);
  RemoveNonExistentImages1 = make("RemoveNonExistentImages1", QStringLiteral("Remove NonExistent Images"), {}, {},
                                  &TFavoritesForm1::RemoveNonExistentImages1Click);
  SelectAll1 = make("SelectAll1", QStringLiteral("Select All"), {}, QKeySequence(Qt::CTRL | Qt::Key_A),
                    &TFavoritesForm1::SelectAll1Click);
  LoadFavorites1 = make("LoadFavorites1", QStringLiteral("&Load Favorites"), {}, {}, &TFavoritesForm1::LoadFavorites1Click);
  SaveFavorites1 = make("SaveFavorites1", QStringLiteral("&Save Favorites"), {}, {}, &TFavoritesForm1::SaveFavorites1Click);
  Velora1 = make("Velora1", QStringLiteral("Velora"), {}, QKeySequence(Qt::CTRL | Qt::Key_S),
                 &TFavoritesForm1::VeloraButton1Click);
  Editor1 = make("Editor1", QStringLiteral("Editor"), {}, QKeySequence(Qt::CTRL | Qt::Key_E),
                 &TFavoritesForm1::EditorButton1Click);
  TesselineViewer1 = make("TesselineViewer1", QStringLiteral("Tesseline Viewer"), {}, QKeySequence(Qt::CTRL | Qt::Key_U),
                          &TFavoritesForm1::TesselineViewer1Click);
  Close1 = make("Close1", QStringLiteral("&Close"), {}, {}, nullptr);
  connect(Close1, &QAction::triggered, this, &QWidget::close);
  CopyAllTo1 = make("CopyAllTo1", QStringLiteral("Copy"), {}, {}, &TFavoritesForm1::CopyAllTo1Click);
  MoveAllTo1 = make("MoveAllTo1", QStringLiteral("Move"), {}, {}, &TFavoritesForm1::MoveAllTo1Click);
  DeleteAll1 = make("DeleteAll1", QStringLiteral("Delete"), {}, {}, &TFavoritesForm1::DeleteAll1Click);

  BrowseAll2 = make("BrowseAll2", QStringLiteral("&Browse All"), QStringLiteral("Show Images as Thumbnails"), {},
                    &TFavoritesForm1::BrowseAll1Click);
  BrowseAll1 = make("BrowseAll1", QStringLiteral("Browse All"), {}, QKeySequence(Qt::CTRL | Qt::Key_B),
                    &TFavoritesForm1::BrowseAll1Click);
  for (QAction* a : {BrowseAll1, BrowseAll2}) a->setCheckable(true);
  Reload1 = make("Reload1", QStringLiteral("Reload"), QStringLiteral("Reload Thumbnail(s)"), {}, &TFavoritesForm1::Reload1Click);
  Reload2 = make("Reload2", QStringLiteral("Reload"), {}, QKeySequence(Qt::CTRL | Qt::Key_R), &TFavoritesForm1::Reload1Click);
  SetImageInfo1 = make("SetImageInfo1", QStringLiteral("Set Image Info"), {}, {}, nullptr);
  connect(SetImageInfo1, &QAction::triggered, this, [this] {
    QStringList files;
    for (const String& entry : SelectedEntries()) files << FavouriteEntryPath(entry);
    if (!files.isEmpty() && OnSetImageInfo) OnSetImageInfo(files);
  });
  GenerateImageInfotoCSV1 = make("GenerateImageInfotoCSV1", QStringLiteral("Generate Image Info to CSV"), {}, {},
                                 &TFavoritesForm1::GenerateImageInfotoCSV1Click);
  QAction* modeSwitch = make("ModeSwitch1", {}, {}, QKeySequence(Qt::Key_F12), nullptr);
  connect(modeSwitch, &QAction::triggered, this, [this] {
    if (OnModeSwitch) OnModeSwitch();
  });
  QAction* help = make("Help1", {}, {}, QKeySequence(Qt::Key_F1), nullptr);
  connect(help, &QAction::triggered, this, [this] {
    if (OnHelp) OnHelp();
  });

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  PopupMenu2->addActions({CopyAllTo1, MoveAllTo1, DeleteAll1});
  connect(CopyMoveDeleteButton1, &QAction::triggered, this, [this] { PopupMenu2->popup(QCursor::pos()); });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addAction(GotoImagefolder1);
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({BrowseAll1, Reload2});
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({SetImageInfo1, GenerateImageInfotoCSV1});
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({RemoveDuplicates1, RemoveNonExistentImages1});
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(SelectAll1);
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({LoadFavorites1, SaveFavorites1});
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({Velora1, Editor1, TesselineViewer1});
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(Close1);

  TopToolBar = new QToolBar(this);
  TopToolBar->setObjectName(QStringLiteral("ToolBar1"));
  TopToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  TopToolBar->addActions({LoadFavoritesButton2, SaveFavoritesButton1});
  TopToolBar->addSeparator();
  TopToolBar->addActions({ClearAllButton1, ClearSelectionButton1});
  TopToolBar->addSeparator();
  TopToolBar->addActions({SpeedButton1, SpeedButton2});
  BottomToolBar = new QToolBar(this);
  BottomToolBar->setObjectName(QStringLiteral("ToolBar2"));
  BottomToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  BottomToolBar->addActions({VeloraButton1, EditorButton1});
  BottomToolBar->addSeparator();
  BottomToolBar->addActions({CompareButton1, CopyMoveDeleteButton1, BrowseAll2, Reload1});
  BottomToolBar->addSeparator();
  BottomToolBar->addAction(CloseButton1);
}

void TFavoritesForm1::AddEntries(const QStringList& Entries) {
  for (const String& entry : Entries)
    if (!IsFavouriteVideoEntry(entry)) JvListBox1->addItem(entry);
  ShowListPosition();
  ListMenuEnabled();
}

QStringList TFavoritesForm1::Entries() const {
  QStringList out;
  out.reserve(JvListBox1->count());
  for (int i = 0; i < JvListBox1->count(); ++i) out << JvListBox1->item(i)->text();
  return out;
}

QStringList TFavoritesForm1::SelectedEntries() const {
  QStringList out;
  for (int i = 0; i < JvListBox1->count(); ++i)
    if (JvListBox1->item(i)->isSelected()) out << JvListBox1->item(i)->text();
  return out;
}

bool TFavoritesForm1::Busy() const { return fFileOps->Busy(); }

void TFavoritesForm1::ShowListPosition() {
  if (JvListBox1->count() == 0) return;
  setWindowTitle(kCaption + QStringLiteral(" - ") + QString::number(JvListBox1->currentRow() + 1) +
                 QStringLiteral(" / ") + QString::number(JvListBox1->count()));
}

void TFavoritesForm1::ListMenuEnabled() {
  const bool any = JvListBox1->count() > 0;
  if (!any) {
    setWindowTitle(kCaption);
    for (QAction* a : {CompareButton1, ClearSelectionButton1, SpeedButton1, SpeedButton2, EditorButton1, Editor1,
                       CopyMoveDeleteButton1, Reload1, Reload2})
      a->setEnabled(false);
    LeaveBrowseAll();
  }
  for (QAction* a : {VeloraButton1, Velora1, TesselineViewer1, ClearAllButton1, GotoImagefolder1, RemoveDuplicates1,
                     RemoveNonExistentImages1, SelectAll1, SaveFavorites1, SaveFavoritesButton1, BrowseAll1, BrowseAll2})
    a->setEnabled(any);
}

void TFavoritesForm1::SelectionMenuEnabled() {
  const bool selected = !JvListBox1->selectedItems().isEmpty();
  if (JvListBox1->count() > 0)
    setWindowTitle(kCaption + QStringLiteral(" - ") + QString::number(selected ? JvListBox1->currentRow() + 1 : 0) +
                   QStringLiteral(" / ") + QString::number(JvListBox1->count()));
  for (QAction* a : {ClearSelectionButton1, SpeedButton1, SpeedButton2, EditorButton1, Editor1, CopyMoveDeleteButton1,
                     GenerateImageInfotoCSV1, SetImageInfo1})
    a->setEnabled(selected);
  for (QAction* a : {Reload1, Reload2}) a->setEnabled(selected && BrowseAllMode());
  for (QAction* a : {RemoveDuplicates1, RemoveNonExistentImages1}) a->setEnabled(JvListBox1->count() > 0);
  if (!selected) CompareButton1->setEnabled(false);
}

void TFavoritesForm1::CompareRule() { CompareButton1->setEnabled(JvListBox1->selectedItems().size() == 2); }

void TFavoritesForm1::AfterSelectionChange() {
  SelectionMenuEnabled();
  CompareRule();
}

void TFavoritesForm1::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  ShowListPosition();
  ListMenuEnabled();
  SelectionMenuEnabled();
  CompareRule();
}

void TFavoritesForm1::LoadFavorites1Click() {
  TFileDialogOptions options;
  options.Filter = FavouritesFileFilter;
  options.DefaultExt = QStringLiteral("*.VFL");
  QStringList names;
  if (ExecuteOpenDialog(options, names) && !names.isEmpty()) {
    TFavouritesFileContents contents;
    String error;
    bool read = false;
    {
      auto restore = Hourglass();
      read = ReadFavouritesFile(names.first(), contents, &error);
    }
    if (!read) {
      Warn(error);
    } else {
      AddEntries(contents.Entries);
      if (contents.IgnoredLines > 0)
        MessageDlg(IgnoredFavouritesMessage(names.first(), contents.IgnoredLines), mtInformation, {mbOK});
    }
  }
  ShowListPosition();
  ListMenuEnabled();
}

void TFavoritesForm1::SaveFavorites1Click() {
  TFileDialogOptions options;
  options.Filter = FavouritesFileFilter;
  options.DefaultExt = QStringLiteral("*.VFL");
  options.OverwritePrompt = false;
  if (!ExecuteSaveDialog(options)) return;
  String error;
  bool written = false;
  {
    auto restore = Hourglass();
    written = WriteFavouritesFile(options.FileName, Entries(), &error);
  }
  // The list stays as it is either way, so the user can save elsewhere.
  if (!written) Warn(error);
}

void TFavoritesForm1::RemoveRows(const QList<int>& Rows) {
  QList<int> sorted = Rows;
  std::sort(sorted.begin(), sorted.end(), std::greater<int>());
  for (int row : sorted) delete JvListBox1->takeItem(row);
}

void TFavoritesForm1::ClearSelectionButton1Click() {
  QList<int> rows;
  for (int i = 0; i < JvListBox1->count(); ++i)
    if (JvListBox1->item(i)->isSelected()) rows << i;
  const int current = JvListBox1->currentRow();
  RemoveRows(rows);
  if (JvListBox1->count() > 0) {
    const int row = std::clamp(current - int(std::count_if(rows.begin(), rows.end(), [&](int r) { return r < current; })),
                               0, JvListBox1->count() - 1);
    JvListBox1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
  ShowListPosition();
  ListMenuEnabled();
  SelectionMenuEnabled();
  CompareRule();
  if (OnBlankPreview) OnBlankPreview();
}

void TFavoritesForm1::ClearAllButton1Click() {
  JvListBox1->clear();
  ListMenuEnabled();
  SelectionMenuEnabled();
  if (OnBlankPreview) OnBlankPreview();
}

void TFavoritesForm1::SpeedButton1Click() {
  for (int i = 1; i < JvListBox1->count(); ++i) {
    if (!JvListBox1->item(i)->isSelected() || JvListBox1->item(i - 1)->isSelected()) continue;
    const int current = JvListBox1->currentRow();
    QListWidgetItem* item = JvListBox1->takeItem(i);
    JvListBox1->insertItem(i - 1, item);
    item->setSelected(true);
    if (current == i) JvListBox1->setCurrentItem(item, QItemSelectionModel::NoUpdate);
  }
  ShowListPosition();
}

void TFavoritesForm1::SpeedButton2Click() {
  for (int i = JvListBox1->count() - 2; i >= 0; --i) {
    if (!JvListBox1->item(i)->isSelected() || JvListBox1->item(i + 1)->isSelected()) continue;
    const int current = JvListBox1->currentRow();
    QListWidgetItem* item = JvListBox1->takeItem(i);
    JvListBox1->insertItem(i + 1, item);
    item->setSelected(true);
    if (current == i) JvListBox1->setCurrentItem(item, QItemSelectionModel::NoUpdate);
  }
  ShowListPosition();
}

void TFavoritesForm1::SelectAll1Click() {
  JvListBox1->selectAll();
  SelectionMenuEnabled();
  CompareRule();
  ShowListPosition();
}

void TFavoritesForm1::RemoveDuplicates1Click() {
  const QStringList sorted = SortedFavouritesWithoutDuplicates(Entries());
  JvListBox1->clear();
  JvListBox1->addItems(sorted);
  ListMenuEnabled();
  SelectionMenuEnabled();
}

void TFavoritesForm1::RemoveNonExistentImages1Click() {
  JvListBox1->clearSelection();
  int missing = 0;
  for (int i = 0; i < JvListBox1->count(); ++i) {
    QListWidgetItem* item = JvListBox1->item(i);
    const bool gone = !QFileInfo(FavouriteEntryPath(item->text())).isFile();
    item->setSelected(gone);
    if (gone) ++missing;
  }
  if (missing == 0) return;
  if (MessageDlg(QStringLiteral("Are you sure you want to remove these items?"), mtWarning, {mbYes, mbNo}) == mrYes)
    ClearSelectionButton1Click();
}

void TFavoritesForm1::RunFileOperation(int Kind, const String& Folder) {
  fOperationEntries = SelectedEntries();
  QStringList sources;
  for (const String& entry : fOperationEntries) sources << FavouriteEntryPath(entry);
  if (!fFileOps->Start(TFileOpKind(Kind), sources, Folder))
    Warn(QStringLiteral("\n\rSorry, another copy, move or delete is still running."));
}

void TFavoritesForm1::CopyAllTo1Click() {
  if (SelectedEntries().isEmpty()) return;
  String folder;
  if (!ExecuteFolderDialog(folder, QStringLiteral("Copy To"))) return;
  RunFileOperation(int(TFileOpKind::Copy), folder);
}

void TFavoritesForm1::MoveAllTo1Click() {
  if (SelectedEntries().isEmpty()) return;
  String folder;
  // A cancelled folder question moves nothing, so nothing leaves the list.
  if (!ExecuteFolderDialog(folder, QStringLiteral("Move To"))) return;
  RunFileOperation(int(TFileOpKind::Move), folder);
}

void TFavoritesForm1::DeleteAll1Click() {
  if (SelectedEntries().isEmpty()) return;
  if (MessageDlg(QStringLiteral("Are you sure you want to delete these selected items?"), mtWarning, {mbYes, mbNo}) !=
      mrYes)
    return;
  RunFileOperation(int(TFileOpKind::Trash), {});
}

void TFavoritesForm1::FileOperationFinished(const TFileOpResult& Result) {
  if (Result.Kind == TFileOpKind::Move || Result.Kind == TFileOpKind::Trash) {
    // Only the entries whose file really went leave the list.
    const QSet<String> done(Result.Done.begin(), Result.Done.end());
    QSet<String> gone;
    for (const String& entry : fOperationEntries)
      if (done.contains(FavouriteEntryPath(entry))) gone.insert(entry);
    JvListBox1->clearSelection();
    for (int i = 0; i < JvListBox1->count(); ++i)
      JvListBox1->item(i)->setSelected(gone.contains(JvListBox1->item(i)->text()));
    if (!gone.isEmpty()) ClearSelectionButton1Click();
  }
  fOperationEntries.clear();
  if (!Result.Errors.isEmpty()) Warn(QStringLiteral("\n\r") + Result.Errors.join(QStringLiteral("\n")));
}

void TFavoritesForm1::CompareButton1Click() {
  QList<int> rows;
  for (int i = 0; i < JvListBox1->count(); ++i)
    if (JvListBox1->item(i)->isSelected()) rows << i;
  if (rows.size() != 2) return;
  // The later entry goes left, the earlier right.
  const String file1 = FavouriteEntryPath(JvListBox1->item(rows[1])->text());
  const String file2 = FavouriteEntryPath(JvListBox1->item(rows[0])->text());
  if (OnCompare)
    OnCompare(file1, file2);
  else
    MessageDlg(QStringLiteral("\n\rThe compare window is not available yet."), mtInformation, {mbOK});
}

void TFavoritesForm1::VeloraButton1Click() {
  String error;
  if (HandCustomShowToVelora(Entries(), &error) == THandOverResult::Failed && !error.isEmpty()) Warn(error);
}

void TFavoritesForm1::EditorButton1Click() {
  QStringList paths;
  for (const String& entry : SelectedEntries()) paths << FavouriteEntryPath(entry);
  String error;
  if (HandToEditor(paths, &error) == THandOverResult::Failed && !error.isEmpty()) Warn(error);
}

void TFavoritesForm1::TesselineViewer1Click() {
  SelectAll1Click();
  QStringList paths;
  for (const String& entry : Entries()) paths << FavouriteEntryPath(entry);
  String error;
  if (HandToTesselineViewer(paths, &error) == THandOverResult::Failed && !error.isEmpty()) Warn(error);
}

void TFavoritesForm1::GotoImagefolder1Click() {
  QListWidgetItem* item = JvListBox1->currentItem();
  if (item == nullptr || !OnGoToFolder) return;
  String folder = QFileInfo(FavouriteEntryPath(item->text())).path();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  OnGoToFolder(folder);
}

void TFavoritesForm1::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TFavoritesForm1::dragMoveEvent(QDragMoveEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TFavoritesForm1::dropEvent(QDropEvent* Event) {
  QStringList accepted;
  for (const QUrl& url : Event->mimeData()->urls()) {
    // Only files on this computer: a remote URL names nothing the list can load.
    if (!url.isLocalFile()) continue;
    const String path = url.toLocalFile();
    if (QFileInfo(path).isFile() && IECanReadFile(path, false)) accepted << path;
  }
  AddEntries(accepted);
  Event->acceptProposedAction();
}

bool TFavoritesForm1::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == JvListBox1 && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Delete) {
      ClearSelectionButton1Click();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      FullScreenHandOver();
      return true;
    }
    const int k = key->key();
    const bool moves = k == Qt::Key_Down || k == Qt::Key_End || k == Qt::Key_PageDown || k == Qt::Key_Up ||
                       k == Qt::Key_Home || k == Qt::Key_PageUp;
    if (moves && !JvListBox1->selectedItems().isEmpty() && OnBlankPreview) OnBlankPreview();
    if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && !JvListBox1->horizontalScrollBar()->isVisible())
      return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

void TFavoritesForm1::hideEvent(QHideEvent* Event) {
  LeaveBrowseAll();
  QDialog::hideEvent(Event);
  if (OnClosed) OnClosed();
}

void TFavoritesForm1::ListClicked() {
  AfterSelectionChange();
  // One entry chosen: the main window's preview shows it.
  const QList<QListWidgetItem*> selected = JvListBox1->selectedItems();
  if (selected.size() == 1 && JvListBox1->currentItem() != nullptr && OnPreview)
    OnPreview(FavouriteEntryPath(JvListBox1->currentItem()->text()));
}

// ---- Full screen ----------------------------------------------------------------

int TFavoritesForm1::EntryCount() const { return JvListBox1->count(); }

String TFavoritesForm1::EntryPath(int Row) const {
  return Row >= 0 && Row < JvListBox1->count() ? FavouriteEntryPath(JvListBox1->item(Row)->text()) : String();
}

int TFavoritesForm1::CurrentEntryRow() const {
  QListWidgetItem* item = JvListBox1->currentItem();
  return item != nullptr && item->isSelected() ? JvListBox1->row(item) : -1;
}

void TFavoritesForm1::SelectEntry(int Row) {
  if (Row < 0 || Row >= JvListBox1->count()) return;
  JvListBox1->setCurrentRow(Row, QItemSelectionModel::ClearAndSelect);
  JvListBox1->scrollToItem(JvListBox1->item(Row));
  ShowListPosition();
}

void TFavoritesForm1::FullScreenHandOver() {
  const int row = JvListBox1->currentRow();
  if (row < 0 || !OnFullScreen) return;
  JvListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  SelectEntry(row);
  OnFullScreen(EntryPath(row));
}

void TFavoritesForm1::FullScreenClosed(int Row) {
  JvListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SelectEntry(Row);
  AfterSelectionChange();
}

// ---- Browse-all mode ----------------------------------------------------------------

bool TFavoritesForm1::BrowseAllMode() const { return VirtualExplorerEasyListview2->isVisibleTo(this); }

void TFavoritesForm1::BrowseAll1Click() {
  if (BrowseAllMode()) {
    LeaveBrowseAll();
    return;
  }
  SelectAll1Click();
  fOriginalSize = size();
  // As large as the main window's client area.
  if (QWidget* main = parentWidget(); main != nullptr) resize(main->width(), std::max(200, main->height() - 8));
  VirtualExplorerEasyListview2->show();
  Splitter1->setSizes({width() - width() / 2, width() / 2});
  FillThumbnails();
  for (QAction* a : {BrowseAll1, BrowseAll2}) a->setChecked(true);
  for (QAction* a : {Reload1, Reload2}) a->setEnabled(true);
}

void TFavoritesForm1::LeaveBrowseAll() {
  for (QAction* a : {BrowseAll1, BrowseAll2}) a->setChecked(false);
  if (!BrowseAllMode()) return;
  VirtualExplorerEasyListview2->hide();
  VirtualExplorerEasyListview2->Clear();
  if (fOriginalSize.isValid()) resize(fOriginalSize);
  for (QAction* a : {Reload1, Reload2}) a->setEnabled(false);
}

void TFavoritesForm1::FillThumbnails() {
  auto restore = Hourglass();
  QStringList paths;
  for (const String& entry : SelectedEntries()) paths << FavouriteEntryPath(entry);
  VirtualExplorerEasyListview2->SetCustomItems(paths);
  VirtualExplorerEasyListview2->SetView(elsThumbnail);
}

void TFavoritesForm1::Reload1Click() {
  if (!BrowseAllMode() || JvListBox1->selectedItems().isEmpty()) return;
  SelectAll1Click();
  FillThumbnails();
}

void TFavoritesForm1::ThumbnailSelected() {
  const String path = VirtualExplorerEasyListview2->SelectedPath();
  if (path.isEmpty() || !IECanReadFile(path, false)) return;
  // The first entry that starts with the thumbnail's path (a custom-show
  // entry carries its fields after it).
  for (int i = 0; i < JvListBox1->count(); ++i) {
    if (!JvListBox1->item(i)->text().startsWith(path, Qt::CaseSensitive)) continue;
    JvListBox1->clearSelection();
    JvListBox1->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
    JvListBox1->scrollToItem(JvListBox1->item(i), QAbstractItemView::PositionAtTop);
    ListClicked();
    return;
  }
}

// ---- Image information export -----------------------------------------------------

void TFavoritesForm1::GenerateImageInfotoCSV1Click() {
  if (JvListBox1->count() > 0) SelectAll1Click();
  QStringList files;
  for (const String& entry : SelectedEntries()) files << FavouriteEntryPath(entry);
  if (files.isEmpty()) return;
  TFileDialogOptions options;
  options.Filter = QStringLiteral("Comma separated values (*.txt)|*.txt");
  options.DefaultExt = QStringLiteral("txt");
  if (!ExecuteSaveDialog(options) || options.FileName.isEmpty()) return;
  String error;
  bool written = false;
  {
    auto restore = Hourglass();
    // The EXIF, GPS and IPTC columns as the information window shows them.
    const TImageInfoRows rows = [](const String&, const TIOParams& Params) {
      return ExifGridTexts(Params) + IptcGridTexts(Params);
    };
    written = ExportImageInfo(files, options.FileName, rows, &error);
  }
  if (!written && !error.isEmpty()) Warn(QStringLiteral("\n\rSorry, ") + error);
}

namespace {
QPointer<TFavoritesForm1> gFavoritesForm;
}  // namespace

TFavoritesForm1* GetFavoritesForm1(QWidget* Parent) {
  if (gFavoritesForm.isNull()) gFavoritesForm = new TFavoritesForm1(Parent);
  return gFavoritesForm.data();
}

TFavoritesForm1* ShowingFavoritesForm1() {
  return !gFavoritesForm.isNull() && gFavoritesForm->isVisible() ? gFavoritesForm.data() : nullptr;
}
