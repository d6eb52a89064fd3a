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
#include "viewer/viewer_options.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QHelpEvent>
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
  Image1->SetBackground(TColor(fOptions->Value(QStringLiteral("PreviewBackgroundColor")).toInt()));
}

void TMainForm1::ApplyOptionEffects() {
  if (!fOptions) return;
  TVirtualExplorerEasyListview* thumbs = VirtualExplorerEasyListview1;
  TShellFileList* list = VirtualExplorerListview1;
  TShellFolderTree* tree = VirtualExplorerTreeview1;

  // Thumbview: the cells of the three thumbnail styles, the frame, hot
  // tracking, and how thumbnails are made and kept.
  // The track bars hold the cell in tens of pixels, from the first start
  // on: what the next start shows is what they showed.
  const QSize cell(OptionIndex(QStringLiteral("ThumbWidth")) * 10, OptionIndex(QStringLiteral("ThumbHeight")) * 10);
  for (TEasyListStyle style : {elsThumbnail, elsFilmStrip, elsReportThumb}) thumbs->SetCellSize(style, cell);
  ThumbSizeButton->setText(QStringLiteral("%1 X %2")
                               .arg(thumbs->CellSize(elsThumbnail).width())
                               .arg(thumbs->CellSize(elsThumbnail).height()));
  thumbs->SetThumbnailBorder(OptionIndex(QStringLiteral("ThumbBorderSize")));
  thumbs->HotTrack = OptionChecked(QStringLiteral("HotTrackForThumbview"));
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

  // The preview: zoom filter (the list follows the filters' order), whether
  // it waits until zooming stops, smooth scrolling and what dragging does.
  const int filter = OptionIndex(QStringLiteral("ZoomFilterForPreview"));
  if (filter >= 0 && filter <= int(rfWICCubicHQ)) Image1->SetZoomFilter(TResampleFilter(filter));
  Image1->SetDelayZoomFilter(OptionChecked(QStringLiteral("DelayedFilteringForPreview")));
  TIEMouseInteract interact = Image1->MouseInteract();
  const bool smooth = OptionChecked(QStringLiteral("SmoothScrollForPreview"));
  if (smooth) interact |= MouseInteractBit(miMovingScroll);
  else interact &= TIEMouseInteract(~MouseInteractBit(miMovingScroll));
  Image1->SetSmoothScrollValue(smooth ? 10 : 0);
  if (OptionIndex(QStringLiteral("MouseInteractForPreview")) == 2) {
    interact &= TIEMouseInteract(~MouseInteractBit(miScroll));
    interact |= MouseInteractBit(miSelectZoom);
  } else {
    interact &= TIEMouseInteract(~MouseInteractBit(miSelectZoom));
    interact |= MouseInteractBit(miScroll);
  }
  Image1->SetMouseInteract(interact);

  // Startup && General: the glyphs (the thumbnails draw them at the next
  // paint) and the library's colour management.
  ShowRatingColorLabels1->setChecked(OptionChecked(QStringLiteral("ShowRatingandColorLabels")));
  thumbs->viewport()->update();
  IEGetGlobalSettings()->SetEnableCMS(OptionChecked(QStringLiteral("UseColorManagementSystem")));
}

void TMainForm1::ConnectOptionHandlers() {
  // The track bars tell the size they set at the mouse.
  auto hint = [this](const char* Name, std::function<int()> Shown) {
    auto* bar = qobject_cast<QSlider*>(fOptions->Control(QString::fromLatin1(Name)));
    if (bar == nullptr) return;
    connect(bar, &QSlider::valueChanged, this, [bar, Shown] {
      bar->setToolTip(QString::number(Shown()));
      if (bar->isVisible()) QToolTip::showText(QCursor::pos(), bar->toolTip(), bar);
    });
  };
  TVirtualExplorerEasyListview* thumbs = VirtualExplorerEasyListview1;
  hint("ThumbWidth", [thumbs] { return thumbs->CellSize(elsThumbnail).width(); });
  hint("ThumbHeight", [thumbs] { return thumbs->CellSize(elsThumbnail).height(); });
  hint("ThumbBorderSize", [thumbs] { return thumbs->ThumbnailBorder(); });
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
  // The colour options have no say under the style.
  fOptions->SetBackgroundColorsEnabled(false);
}
