// The Viewer's exports and the wallpaper commands: the main window asks for
// the file and the options, takes the selection of the list the user sees
// and hands both to the window-less work, whose message it shows.
#include "viewer/viewer_main.h"

#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_views.h"
#include "viewer/core/file_listing_export.h"
#include "viewer/core/image_info_export.h"
#include "viewer/core/metadata_value_texts.h"
#include "viewer/core/wallpaper_commands.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>

QStringList TMainForm1::ActiveSelection() const {
  if (TabControl1->currentIndex() == 1) return VirtualExplorerEasyListview1->SelectedPaths();
  return SelectedPaths();
}

namespace {

// The hourglass for as long as the export runs, also when it fails.
struct TBusyCursor {
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

void ExportFailed(const String& Error) { MessageDlg(QStringLiteral("\n\rSorry, ") + Error, mtError, {mbOK}); }

}  // namespace

void TMainForm1::GenerateImageInfotoCSV1Click() {
  TFileDialogOptions options;
  options.Filter = QStringLiteral("Comma separated values (*.txt)|*.txt");
  options.DefaultExt = QStringLiteral("txt");
  options.InitialDir = VirtualExplorerListview1->RootFolder();
  if (!ExecuteSaveDialog(options) || options.FileName.isEmpty()) return;
  const QStringList files = ActiveSelection();
  if (files.isEmpty()) return;
  TBusyCursor busy;
  // The EXIF, GPS and IPTC columns as the information window shows them.
  const TImageInfoRows rows = [](const String&, const TIOParams& Params) {
    return ExifGridTexts(Params) + IptcGridTexts(Params);
  };
  String error;
  if (!ExportImageInfo(files, options.FileName, rows, &error) && !error.isEmpty()) ExportFailed(error);
}

TFileListing TMainForm1::VisibleListing() const {
  // What the list shows: its visible columns in their shown order, its
  // visible rows top to bottom, the texts as drawn.
  TFileListing listing;
  const QHeaderView* header = VirtualExplorerListview1->header();
  const QAbstractItemModel* model = VirtualExplorerListview1->model();
  QList<int> columns;
  for (int v = 0; v < header->count(); ++v) {
    const int c = header->logicalIndex(v);
    if (c < 0 || header->isSectionHidden(c)) continue;
    columns << c;
    listing.Columns << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  for (int r = 0; r < model->rowCount(); ++r) {
    if (VirtualExplorerListview1->isRowHidden(r, QModelIndex())) continue;
    QStringList texts;
    for (int c : columns) texts << model->data(model->index(r, c), Qt::DisplayRole).toString();
    listing.Rows.push_back(texts);
  }
  return listing;
}

void TMainForm1::SaveContent1Click() {
  TFileDialogOptions options;
  options.Filter = FileListingFilter();
  options.FilterIndex = 1;
  options.OverwritePrompt = true;
  options.InitialDir = VirtualExplorerListview1->RootFolder();
  if (!ExecuteSaveDialog(options) || options.FileName.isEmpty()) return;
  const TListingFormat format = ListingFormatOfFilter(options.FilterIndex);
  TBusyCursor busy;
  String error;
  if (!ExportFileListing(VisibleListing(), options.FileName, format, ListSeparator(), nullptr, &error))
    ExportFailed(error);
}

void TMainForm1::ShowWallpaperForm(const String& Mode) {
  const QStringList files = ActiveSelection();
  if (files.isEmpty()) return;
  String error;
  if (!::ShowWallpaperForm(this, files.first(), Mode, &error)) ExportFailed(error);
}

QMenu* TMainForm1::MakeWallpaperMenu(const char* Name, const char* Suffix) {
  QMenu* menu = new QMenu(QStringLiteral("&Set Wallpaper"), this);
  menu->setObjectName(QString::fromLatin1(Name));
  for (const String& mode : WallpaperModes) {
    QAction* a = menu->addAction(mode);
    a->setObjectName(QStringLiteral("Wallpaper") + mode + QString::fromLatin1(Suffix));
    connect(a, &QAction::triggered, this, [this, mode] { ShowWallpaperForm(mode); });
  }
  return menu;
}
