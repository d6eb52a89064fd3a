// What the options do to the main window's views. Every change a user makes
// in the options window (and the reading of Viewer.ini, and "Default
// Settings") lands in ApplyOptionEffects, which copies the state of every
// control onto the views; it is cheap to run again, since each view setter
// does nothing when the value stays. The few options whose effect is an act
// rather than a state have handlers of their own.
#include "viewer/viewer_main.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/colors.h"
#include "platform/widgets/base/styles.h"
#include "platform/widgets/shell/shell_address_box.h"
#include "platform/widgets/shell/shell_toolbar.h"
#include "platform/widgets/shell/shell_views.h"
#include "platform/widgets/storage/app_storage.h"
#include "viewer/fullscreen/big_picture.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/view_colors_style.h"
#include "viewer/viewer_options.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <utility>

namespace {

// A colour option's value as the views take it; clDefault and clNone leave
// the view's own colour (invalid).
QColor OptionColor(const QVariant& Value) {
  const TColor c = TColor(Value.toInt());
  if (c == clDefault || c == clNone) return {};
  return TColorToQColor(c);
}

void SetRole(QWidget* W, QPalette::ColorRole Role, const QColor& Color) {
  if (!Color.isValid()) return;
  QPalette p = W->palette();
  if (p.color(Role) == Color) return;
  p.setColor(Role, Color);
  W->setPalette(p);
}

}  // namespace

namespace {

// The address box's drop-down rows at the height the options give them.
class TRowHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  int RowHeight = 0;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    if (RowHeight > 0) size.setHeight(RowHeight);
    return size;
  }
};

// The kinds of place a folder lies on that the recent folders and the
// history may leave out.
bool OnNetwork(const QStorageInfo& Volume) {
  static const QStringList kinds{"nfs",   "nfs4",  "cifs", "smb3",      "smbfs",     "sshfs", "fuse.sshfs",
                                 "davfs", "fuse.davfs", "9p", "afs", "ceph", "glusterfs", "fuse.glusterfs",
                                 "fuse.rclone", "fuse.gvfsd-fuse"};
  const String type = QString::fromLatin1(Volume.fileSystemType());
  return kinds.contains(type) || Volume.device().startsWith("//");
}

bool OnRemovable(const QStorageInfo& Volume) {
  // Mounted where the desktop mounts sticks and cards, or a disk the kernel
  // calls removable.
  const String root = Volume.rootPath();
  if (root.startsWith(QStringLiteral("/media/")) || root.startsWith(QStringLiteral("/run/media/"))) return true;
  const QString device = QString::fromLocal8Bit(Volume.device());
  if (!device.startsWith(QStringLiteral("/dev/"))) return false;
  String disk = device.mid(5);
  // sdb1 -> sdb, mmcblk0p1 -> mmcblk0
  static const QRegularExpression partition(QStringLiteral("^(sd[a-z]+|mmcblk\\d+|nvme\\d+n\\d+)"));
  const QRegularExpressionMatch m = partition.match(disk);
  if (!m.hasMatch()) return false;
  QFile removable(QStringLiteral("/sys/block/") + m.captured(1) + QStringLiteral("/removable"));
  return removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1";
}

}  // namespace

void TMainForm1::ApplyAlbumOptions() {
  TThumbsManager& album = VirtualExplorerEasyListview1->ThumbsManager();
  // A custom folder not chosen yet leaves the albums where they were kept.
  const String folder = fOptions->AlbumCacheFolder();
  if (!folder.isEmpty() || !OptionChecked(QStringLiteral("CustomFolder"))) album.StorageRepositoryFolder = folder;
  album.AutoLoad = OptionChecked(QStringLiteral("LoadTheThumbnailCache"));
  album.AutoSave = OptionChecked(QStringLiteral("SaveTheThumbnailCache"));
  album.StoreCompressed = OptionChecked(QStringLiteral("Compressed"));
  album.LoadAllAtOnce = OptionChecked(QStringLiteral("LoadAllThumbnailsAtOnce"));
  album.UseShellExtraction = OptionChecked(QStringLiteral("UseShellExtraction"));
  album.UseFoldersShellExtraction = album.UseShellExtraction;
  album.UseSubsampling = OptionChecked(QStringLiteral("UseSubsampling"));
  album.HideCaption = OptionChecked(QStringLiteral("HideCaptions"));
  album.UseExifThumbnail = OptionChecked(QStringLiteral("UseExifExtraction"));
  album.UseExifOrientation = OptionChecked(QStringLiteral("UseExifOrientation"));
  album.Stretch = OptionChecked(QStringLiteral("UseStretch"));
  // A custom cache names its albums by the cache file name kept with the
  // options; a name that is not a plain file name keeps the usual one.
  const String cacheName = fOptions->Value(QStringLiteral("CacheFileName")).toString().trimmed();
  album.AlbumFileName = OptionChecked(QStringLiteral("CustomFolder")) && !cacheName.isEmpty() && !cacheName.contains(u'/') &&
                                cacheName != QStringLiteral(".") && cacheName != QStringLiteral("..")
                            ? cacheName
                            : QStringLiteral("Thumbnails.album");
}

bool TMainForm1::ShowThumbnailHint(QHelpEvent* Event) {
  if (!OptionChecked(QStringLiteral("ShowDetailedHint"))) return false;
  TVirtualExplorerEasyListview* thumbs = VirtualExplorerEasyListview1;
  const QModelIndex at = thumbs->indexAt(Event->pos());
  if (!at.isValid()) return false;
  const TShellListModel& model = thumbs->Model();
  const TShellEntry& entry = model.Entry(at.row());
  auto column = [&](TShellColumn Column) {
    return model.data(model.index(at.row(), int(Column)), Qt::DisplayRole).toString();
  };
  QStringList lines{entry.Name, QStringLiteral("Type: ") + column(TShellColumn::Type)};
  if (const TThumbnailInfo* info = thumbs->Thumbnail(entry.Path); info != nullptr && info->ImageWidth > 0)
    lines << QStringLiteral("Dimensions: %1 x %2").arg(info->ImageWidth).arg(info->ImageHeight);
  if (!entry.IsFolder) lines << QStringLiteral("Size: ") + column(TShellColumn::Size);
  lines << QStringLiteral("Date Modified: ") + column(TShellColumn::Modified);
  QToolTip::showText(Event->globalPos(), lines.join(u'\n'), thumbs->viewport());
  return true;
}

void TMainForm1::ApplyColorOptions() {
  // Under a visual style of its own the colours are the style's.
  if (fStyled) return;
  TVirtualExplorerEasyListview* thumbs = VirtualExplorerEasyListview1;
  const QColor background = OptionColor(fOptions->Value(QStringLiteral("BackgroundColor")));
  const QColor text = OptionColor(fOptions->Value(QStringLiteral("TextColor")));
  const QColor highlight = OptionColor(fOptions->Value(QStringLiteral("HighlightFillColor")));
  const QColor hot = OptionColor(fOptions->Value(QStringLiteral("HotTrackColor")));
  // The file list always carries the tree's colours.
  for (QWidget* w : {static_cast<QWidget*>(VirtualExplorerTreeview1), static_cast<QWidget*>(VirtualExplorerListview1)}) {
    SetRole(w, QPalette::Base, background);
    SetRole(w, QPalette::Text, text);
    SetRole(w, QPalette::Highlight, highlight);
  }
  SetRole(thumbs, QPalette::Base, background);
  if (text.isValid()) thumbs->FontColor = text;
  if (highlight.isValid()) thumbs->SelectionColor = highlight;
  if (hot.isValid()) thumbs->HotTrackColor = hot;
  // The expand marks' colour is the font colour of the tree and the list.
  const QColor mark = OptionColor(fOptions->Value(QStringLiteral("ExpandedMarkTextColor")));
  for (QWidget* w : {static_cast<QWidget*>(VirtualExplorerTreeview1), static_cast<QWidget*>(VirtualExplorerListview1)})
    SetRole(w, QPalette::WindowText, mark);
  // What the desktop's style draws itself, in the chosen colours.
  if (fViewColors == nullptr) {
    fViewColors = new TViewColorsStyle;
    fViewColors->setParent(this);
    for (QWidget* w : {static_cast<QWidget*>(VirtualExplorerTreeview1), static_cast<QWidget*>(VirtualExplorerListview1),
                       static_cast<QWidget*>(thumbs)})
      w->setStyle(fViewColors);
  }
  fViewColors->TreeLines = OptionIndex(QStringLiteral("TreeLineMode")) == 0;
  fViewColors->TreeLine = OptionColor(fOptions->Value(QStringLiteral("TreeLineColor")));
  fViewColors->ExpandMark = mark;
  fViewColors->FocusBorder = OptionColor(fOptions->Value(QStringLiteral("HighlightBorderColor")));
  fViewColors->DropFill = OptionColor(fOptions->Value(QStringLiteral("DropTargetFillColor")));
  fViewColors->DropBorder = OptionColor(fOptions->Value(QStringLiteral("DropTargetBorderColor")));
  fViewColors->SelectFill = OptionColor(fOptions->Value(QStringLiteral("AlphaBlendSelectFillColor")));
  fViewColors->SelectBorder = OptionColor(fOptions->Value(QStringLiteral("AlphaBlendSelectBorderColor")));
  fViewColors->AlphaSelect = OptionChecked(QStringLiteral("AlphaSelectRectDrag"));
  for (QWidget* w : {static_cast<QWidget*>(VirtualExplorerTreeview1), static_cast<QWidget*>(VirtualExplorerListview1),
                     static_cast<QWidget*>(thumbs)})
    w->update();
  Image1->SetBackground(TColor(fOptions->Value(QStringLiteral("PreviewBackgroundColor")).toInt()));
}

void TMainForm1::ApplyOptionEffects() {
  if (!fOptions) return;
  TVirtualExplorerEasyListview* thumbs = VirtualExplorerEasyListview1;
  TShellFileList* list = VirtualExplorerListview1;
  TShellFolderTree* tree = VirtualExplorerTreeview1;

  // Thumbview: the cells of the three thumbnail styles, the frame, hot
  // tracking, and how thumbnails are made and kept.
  // A size the track bars never gave (a first start) leaves the view's own.
  for (TEasyListStyle style : {elsThumbnail, elsFilmStrip, elsReportThumb}) {
    QSize cell = thumbs->CellSize(style);
    if (fThumbWidthSet) cell.setWidth(OptionIndex(QStringLiteral("ThumbWidth")) * 10);
    if (fThumbHeightSet) cell.setHeight(OptionIndex(QStringLiteral("ThumbHeight")) * 10);
    thumbs->SetCellSize(style, cell);
  }
  ThumbSizeButton->setText(QStringLiteral("%1 X %2")
                               .arg(thumbs->CellSize(elsThumbnail).width())
                               .arg(thumbs->CellSize(elsThumbnail).height()));
  if (fThumbBorderSet) thumbs->SetThumbnailBorder(OptionIndex(QStringLiteral("ThumbBorderSize")));
  thumbs->HotTrack = OptionChecked(QStringLiteral("HotTrackForThumbview"));
  thumbs->SetAlwaysShowHeader(OptionChecked(QStringLiteral("AlwaysShowHeader")));
  thumbs->viewport()->setAttribute(Qt::WA_Hover, thumbs->HotTrack);
  ApplyAlbumOptions();

  // The kinds of objects both lists show; a change reads the folders again.
  const bool hidden = OptionChecked(QStringLiteral("HiddenObject"));
  list->Model().SetShowHidden(hidden);
  thumbs->Model().SetShowHidden(hidden);
  fShowFolders = OptionChecked(QStringLiteral("FolderObject"));
  fShowFiles = OptionChecked(QStringLiteral("NonFolderObject"));
  static const char* const kKinds = "kinds";
  const QString kinds = QStringLiteral("%1%2%3").arg(hidden).arg(fShowFolders).arg(fShowFiles);
  if (property(kKinds).toString() != kinds) {
    const bool first = !property(kKinds).isValid();
    setProperty(kKinds, kinds);
    if (!first && !list->RootFolder().isEmpty()) list->Refresh();
    if (!first && !thumbs->RootFolder().isEmpty()) thumbs->RereadAndRefresh();
  }

  // File list and folder tree.
  tree->setAnimated(OptionChecked(QStringLiteral("AnimateExpandForFileListAndFolder")));
  // Auto expand: a folder held under a dragged item opens.
  tree->setAutoExpandDelay(OptionChecked(QStringLiteral("AutoExpandForFileListAndFolder")) ? 700 : -1);
  const bool hotTrack = OptionChecked(QStringLiteral("HotTrackForFileListAndFolder"));
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(tree), static_cast<QAbstractItemView*>(list)}) {
    v->viewport()->setAttribute(Qt::WA_Hover, hotTrack);
    v->setMouseTracking(hotTrack);
  }
  // Tree line mode "Bands" shades every other row.
  tree->setAlternatingRowColors(OptionIndex(QStringLiteral("TreeLineMode")) == 1);

  // Font page: row heights and the face of the views.
  tree->SetDefaultNodeHeight(OptionIndex(QStringLiteral("FolderNodeHeightEdit")));
  list->SetDefaultNodeHeight(OptionIndex(QStringLiteral("FileListNodeHeightEdit")));
  auto* rows = dynamic_cast<TRowHeightDelegate*>(VirtualExplorerCombobox1->itemDelegate());
  if (rows == nullptr) {
    rows = new TRowHeightDelegate(VirtualExplorerCombobox1);
    VirtualExplorerCombobox1->setItemDelegate(rows);
  }
  rows->RowHeight = OptionIndex(QStringLiteral("FolderDropdownNodeHeightEdit"));
  const String face = fOptions->Value(QStringLiteral("FontName")).toString();
  bool ok = false;
  const int points = fOptions->Value(QStringLiteral("FontSize")).toString().trimmed().toInt(&ok);
  // A size that is no whole number (a hand-edited file) keeps the current one.
  if (!face.isEmpty() && ok && points >= 4 && points <= 72) {
    const QFont font(face, points);
    for (QWidget* w : {static_cast<QWidget*>(tree), static_cast<QWidget*>(list), static_cast<QWidget*>(thumbs),
                       static_cast<QWidget*>(VirtualExplorerCombobox1)})
      if (w->font() != font) w->setFont(font);
  }

  ApplyColorOptions();

  ApplyViewOptions(Image1, QStringLiteral("ForPreview"));
  ApplyFullScreenOptions();

  // Startup && General: the glyphs (the thumbnails draw them at the next
  // paint) and the library's colour management.
  ShowRatingColorLabels1->setChecked(OptionChecked(QStringLiteral("ShowRatingandColorLabels")));
  thumbs->viewport()->update();
  IEGetGlobalSettings()->SetEnableCMS(OptionChecked(QStringLiteral("UseColorManagementSystem")));
}

void TMainForm1::ApplyViewOptions(TVazuzAdView* View, const String& Page) {
  // Zoom filter (the list follows the filters' order), whether it waits
  // until zooming stops, smooth scrolling and what dragging does.
  const int filter = OptionIndex(QStringLiteral("ZoomFilter") + Page);
  if (filter >= 0 && filter <= int(rfWICCubicHQ)) View->SetZoomFilter(TResampleFilter(filter));
  View->SetDelayZoomFilter(OptionChecked(QStringLiteral("DelayedFiltering") + Page));
  TIEMouseInteract interact = View->MouseInteract();
  const bool smooth = OptionChecked(QStringLiteral("SmoothScroll") + Page);
  if (smooth) interact |= MouseInteractBit(miMovingScroll);
  else interact &= TIEMouseInteract(~MouseInteractBit(miMovingScroll));
  View->SetSmoothScrollValue(smooth ? 10 : 0);
  if (OptionIndex(QStringLiteral("MouseInteract") + Page) == 2) {
    interact &= TIEMouseInteract(~MouseInteractBit(miScroll));
    interact |= MouseInteractBit(miSelectZoom);
  } else {
    interact &= TIEMouseInteract(~MouseInteractBit(miSelectZoom));
    interact |= MouseInteractBit(miScroll);
  }
  View->SetMouseInteract(interact);
}

void TMainForm1::ApplyFullScreenOptions() {
  // The full-screen window is made on first use; it takes the options then.
  if (!fCompanions) return;
  TBigPicture* big = Companions().GetBigPicture();
  ApplyViewOptions(big->Image1, QStringLiteral("ForFullScreen"));
  big->Image1->SetBackground(fStyled ? TStyleManager::StyleColor(scGenericBackground)
                                     : TColor(fOptions->Value(QStringLiteral("FullScreenBackgroundColor")).toInt()));
  // The window mode, each time the options change it.
  const bool original = OptionChecked(QStringLiteral("OriginalSize"));
  const bool whole = OptionChecked(QStringLiteral("FullScreenView"));
  const int mode = (original ? 1 : 0) | (whole ? 2 : 0);
  if (mode != fFullScreenMode) {
    fFullScreenMode = mode;
    big->SetOptionsMode(original, whole);
  }
}

bool TMainForm1::KeepInFolderLists(const String& Folder) const {
  const bool network = OptionChecked(QStringLiteral("SaveNetworkPaths"));
  const bool removable = OptionChecked(QStringLiteral("SaveRemovableDrivePaths"));
  if (network && removable) return true;
  const QStorageInfo volume(Folder);
  if (!volume.isValid()) return true;
  if (!network && OnNetwork(volume)) return false;
  if (!removable && OnRemovable(volume)) return false;
  return true;
}

void TMainForm1::DisableOptionsWithoutCounterpart() {
  // What these options change does not exist here: shown, but not to be
  // chosen, and the tip says why.
  static const std::pair<const char*, const char*> options[] = {
      {"SaveMappedDrivePaths", "Linux has no drive letters mapped to network shares; see \"Save Network Paths\"."},
      {"CompressedTextColor", "The file systems here do not mark files as compressed, so no file is shown so."},
      {"ExpandableFoldersForFileListAndFolder",
       "The file list shows one folder at a time: a folder opens in its place, it does not unfold in the list."},
  };
  for (const auto& [name, why] : options)
    if (QWidget* w = fOptions->Control(QString::fromLatin1(name))) {
      w->setEnabled(false);
      w->setToolTip(QString::fromLatin1(why));
    }
}

void TMainForm1::ConnectOptionHandlers() {
  DisableOptionsWithoutCounterpart();
  // The track bars size the cells once read from Viewer.ini or moved, and
  // tell the size they set at the mouse.
  auto hint = [this](const char* Name, bool& Set, std::function<int()> Shown) {
    auto* bar = qobject_cast<QSlider*>(fOptions->Control(QString::fromLatin1(Name)));
    if (bar == nullptr) return;
    if (!fViewerIniDamaged && fViewerIni->ValueExists(ViewerOptionsSection, QString::fromLatin1(Name) + QStringLiteral("_Position")))
      Set = true;
    bool* flag = &Set;
    connect(bar, &QSlider::valueChanged, this, [this, bar, flag, Shown] {
      // The options window's own handler ran first, before the flag was up.
      if (!std::exchange(*flag, true)) ApplyOptionEffects();
      bar->setToolTip(QString::number(Shown()));
      if (bar->isVisible()) QToolTip::showText(QCursor::pos(), bar->toolTip(), bar);
    });
  };
  TVirtualExplorerEasyListview* thumbs = VirtualExplorerEasyListview1;
  hint("ThumbWidth", fThumbWidthSet, [thumbs] { return thumbs->CellSize(elsThumbnail).width(); });
  hint("ThumbHeight", fThumbHeightSet, [thumbs] { return thumbs->CellSize(elsThumbnail).height(); });
  hint("ThumbBorderSize", fThumbBorderSet, [thumbs] { return thumbs->ThumbnailBorder(); });
  // "AutoFit Columns", on or off, fits the columns once when the Preview tab
  // is shown.
  if (auto* fit = qobject_cast<QCheckBox*>(fOptions->Control(QStringLiteral("AutoFitColumnsForFileList"))))
    connect(fit, &QCheckBox::clicked, this, [this] {
      if (TabControl1->currentIndex() == 0) VirtualExplorerListview1->header()->resizeSections(QHeaderView::ResizeToContents);
    });
  // "Selection Zoom" starts from no selection.
  if (auto* interact = qobject_cast<QComboBox*>(fOptions->Control(QStringLiteral("MouseInteractForPreview"))))
    connect(interact, &QComboBox::currentIndexChanged, this, [this](int Index) {
      if (Index == 2) Image1->Deselect();
    });
  // Choosing a root: the tree starts at Home and Computer either way, and
  // the up button waits for the next folder shown.
  if (auto* root = qobject_cast<QComboBox*>(fOptions->Control(QStringLiteral("RootFolder"))))
    connect(root, &QComboBox::activated, this, [this](int Index) {
      if (Index == 0 || Index == 1) UpFolder1->setEnabled(false);
    });
  // The folder tree centres the folder it selects, and shows the sub-folders
  // of a folder it opens, when the options ask for it.
  connect(VirtualExplorerTreeview1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& Current) {
            if (Current.isValid() && OptionChecked(QStringLiteral("CenterScrollintoViewForFolder")))
              VirtualExplorerTreeview1->scrollTo(Current, QAbstractItemView::PositionAtCenter);
          });
  connect(VirtualExplorerTreeview1, &QTreeView::expanded, this, [this](const QModelIndex& Index) {
    if (!OptionChecked(QStringLiteral("AutoScrollOnExpand"))) return;
    const int children = VirtualExplorerTreeview1->model()->rowCount(Index);
    if (children > 0) VirtualExplorerTreeview1->scrollTo(VirtualExplorerTreeview1->model()->index(children - 1, 0, Index));
    VirtualExplorerTreeview1->scrollTo(Index);
  });
}

void TMainForm1::AutoFitFileListColumns() {
  if (!OptionChecked(QStringLiteral("AutoFitColumnsForFileList")) || TabControl1->currentIndex() != 0) return;
  if (fObjects == QStringLiteral("0")) return;
  VirtualExplorerListview1->header()->resizeSections(QHeaderView::ResizeToContents);
}

void TMainForm1::ThumbSizeButtonClick() { ThumbSizeMenu->popup(QCursor::pos()); }

void TMainForm1::ShowRatingColorLabels1Click() {
  // The options box is the one state; its change repaints the thumbnails.
  fOptions->SetValue(QStringLiteral("ShowRatingandColorLabels"), ShowRatingColorLabels1->isChecked());
}

void TMainForm1::SetStyle(int Index) {
  const QStringList& names = TStyleManager::StyleNames();
  if (Index < 0 || Index >= names.size()) return;
  // "Windows" is the system's own look and needs nothing.
  if (Index == 0 && TStyleManager::ActiveStyleName() == names[0]) {
    fStyled = false;
    return;
  }
  if (!TStyleManager::TrySetStyle(names[Index], true)) return;
  fStyled = Index != 0;
  if (!fStyled) {
    ApplyOptionEffects();
    return;
  }
  // The views that paint their own colours take the style's.
  const QColor text = TColorToQColor(TStyleManager::StyleFontColor(sfTreeItemTextNormal));
  const QColor treeBack = TColorToQColor(TStyleManager::StyleColor(scTreeView));
  for (QWidget* w : {static_cast<QWidget*>(VirtualExplorerTreeview1), static_cast<QWidget*>(VirtualExplorerListview1)}) {
    w->setPalette(QPalette());
    SetRole(w, QPalette::Text, text);
  }
  VirtualExplorerEasyListview1->setPalette(QPalette());
  VirtualExplorerEasyListview1->FontColor = text;
  SetRole(VirtualExplorerEasyListview1, QPalette::Base, treeBack);
  SetRole(VirtualShellToolbar1, QPalette::Button, TColorToQColor(TStyleManager::StyleColor(scToolBarGradientBase)));
  Image1->SetBackground(TStyleManager::StyleColor(scGenericBackground));
  ApplyFullScreenOptions();
  // The colour options have no say under the style.
  fOptions->SetBackgroundColorsEnabled(false);
}
