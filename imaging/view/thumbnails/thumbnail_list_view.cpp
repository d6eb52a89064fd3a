#include "imaging/view/thumbnails/thumbnail_list_view.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/view/thumbnails/thumbnail_album.h"
#include "imaging/view/thumbnails/thumbnail_delegate.h"
#include "imaging/view/thumbnails/thumbnail_pool.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSet>

// What the list knows of one file's thumbnail: asked for, made or refused,
// for the size and time the file had when it was asked for.
struct TVirtualExplorerEasyListview::TItemState {
  bool Done = false;
  bool Ok = false;
  int64_t Size = 0;
  QDateTime Modified;
  TThumbnailInfo Info;
};

namespace {

// The cells of the eight styles as the list is first shown.
constexpr QSize kDefaultCells[kEasyListStyleCount] = {
    QSize(94, 94),    // icon
    QSize(250, 21),   // small icon
    QSize(250, 21),   // list
    QSize(94, 21),    // report
    QSize(156, 179),  // thumbnail
    QSize(272, 72),   // tile
    QSize(94, 112),   // report thumb
    QSize(156, 179),  // film strip
};

}  // namespace

TVirtualExplorerEasyListview::TVirtualExplorerEasyListview(QWidget* Parent)
    : QListView(Parent), fPool(std::make_unique<TThumbnailPool>()) {
  for (int s = 0; s < kEasyListStyleCount; ++s) fCellSizes[s] = kDefaultCells[s];
  setModel(&fModel);
  setModelColumn(int(TShellColumn::Name));
  setItemDelegate(new TEasyListDelegate(this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The model has detail columns the list does not show: a selection takes
  // whole rows, so that what is selected reads the same in every view of it.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionRectVisible(true);
  setUniformItemSizes(true);
  setMouseTracking(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  fModel.SetKinds(TShellEnumKinds::FoldersAndFiles);

  fHeader = new QHeaderView(Qt::Horizontal, this);
  fHeader->setObjectName(QStringLiteral("ThumbnailHeader"));
  fHeader->setModel(&fModel);
  fHeader->setSectionsMovable(true);
  fHeader->setSectionsClickable(true);
  fHeader->setStretchLastSection(false);
  fHeader->setContextMenuPolicy(Qt::CustomContextMenu);
  static constexpr int kColumnWidths[] = {220, 80, 140, 150, 80};
  for (int c = 0; c < int(TShellColumn::Count); ++c) fHeader->resizeSection(c, kColumnWidths[c]);
  fHeader->setSectionHidden(int(TShellColumn::Attributes), true);
  fHeader->hide();
  // The report rows are painted by the header's columns.
  const auto repaint = [this] { viewport()->update(); };
  connect(fHeader, &QHeaderView::sectionResized, this, repaint);
  connect(fHeader, &QHeaderView::sectionMoved, this, repaint);
  connect(fHeader, &QHeaderView::sectionClicked, this, [this](int Section) {
    // A click sorts by the column; a second one turns the order.
    const Qt::SortOrder order =
        fHeader->sortIndicatorSection() == Section && fHeader->sortIndicatorOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    fHeader->setSortIndicator(Section, order);
    SortBy(TShellColumn(Section), order);
  });

  fPool->OnDone = [this](const String& FileName, bool Ok, const TThumbnailInfo& Info, const String&) {
    ThumbnailDone(FileName, Ok, Info);
  };
  fModel.OnEnumFinished = [this](bool, const String&) {
    // The rows came in unsorted and were painted as they came: what was
    // asked for then may have moved out of sight with the sort, and would
    // keep the screenful now shown waiting behind it.
    ForgetUnseenRequests();
    if (fThumbsManager.LoadAllAtOnce) RequestAll();
    if (OnEnumFinished) OnEnumFinished(this);
  };
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (OnItemSelectionChanged) OnItemSelectionChanged(this);
  });
  connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& Index) {
    if (!Index.isValid()) return;
    const TShellEntry e = fModel.Entry(Index.row());
    if (e.IsFolder)
      BrowseTo(e.Path);
    else if (OnItemDblClick)
      OnItemDblClick(this, e);
  });
  ApplyStyle();
}

TVirtualExplorerEasyListview::~TVirtualExplorerEasyListview() {
  SaveAlbum();
  // The workers go before the items their results would reach.
  fPool.reset();
}

TThumbnailOptions TVirtualExplorerEasyListview::Options() const {
  TThumbnailOptions o;
  const QSize cell = fCellSizes[fStyle == elsReportThumb ? elsReportThumb : elsThumbnail];
  const int caption = fThumbsManager.HideCaption ? 0 : fontMetrics().height() * 2 + 2;
  o.Width = std::max(16, cell.width() - 2 * fBorder);
  o.Height = std::max(16, cell.height() - 2 * fBorder - (fStyle == elsReportThumb ? 0 : caption));
  o.UseExifThumbnail = fThumbsManager.UseExifThumbnail;
  o.UseExifOrientation = fThumbsManager.UseExifOrientation;
  o.Stretch = fThumbsManager.Stretch;
  o.Subsampling = fThumbsManager.UseSubsampling;
  o.KeepEncoded = AlbumWanted(fThumbsManager.AutoSave);
  o.EncodeCompressed = fThumbsManager.StoreCompressed;
  return o;
}

void TVirtualExplorerEasyListview::ResetThumbnails() {
  fPool->NewGeneration();
  fItems.clear();
  fAlbumDirty = false;
}

void TVirtualExplorerEasyListview::BrowseTo(const String& Folder) {
  SaveAlbum();
  ResetThumbnails();
  fModel.SetFolder(Folder);
  LoadAlbum();
}

void TVirtualExplorerEasyListview::SetCustomItems(const QStringList& Paths) {
  SaveAlbum();
  ResetThumbnails();
  fModel.SetItems(Paths);
}

void TVirtualExplorerEasyListview::RereadAndRefresh(bool KeepSelection) {
  const QStringList selected = KeepSelection ? SelectedPaths() : QStringList();
  const String current = currentIndex().isValid() ? fModel.Entry(currentIndex().row()).Path : String();
  fModel.Refresh();
  if (selected.isEmpty() && current.isEmpty()) return;
  // Put the selection back once the folder is read again.
  const TShellListModel::TEnumFinishedEvent before = fModel.OnEnumFinished;
  fModel.OnEnumFinished = [this, before, selected, current](bool Ok, const String& Error) {
    fModel.OnEnumFinished = before;
    for (const String& path : selected) {
      const int row = fModel.RowOf(path);
      if (row >= 0) selectionModel()->select(fModel.index(row, 0), QItemSelectionModel::Select);
    }
    const int row = fModel.RowOf(current);
    if (row >= 0) selectionModel()->setCurrentIndex(fModel.index(row, 0), QItemSelectionModel::NoUpdate);
    if (before) before(Ok, Error);
  };
  if (!fModel.Enumerating()) fModel.OnEnumFinished(true, String());
}

void TVirtualExplorerEasyListview::Rebuild() {
  const QModelIndex top = indexAt(QPoint(4, 4));
  const String topPath = top.isValid() ? fModel.Entry(top.row()).Path : String();
  ResetThumbnails();
  viewport()->update();
  if (fThumbsManager.LoadAllAtOnce) RequestAll();
  const int row = fModel.RowOf(topPath);
  if (row >= 0) scrollTo(fModel.index(row, 0), QAbstractItemView::PositionAtTop);
}

void TVirtualExplorerEasyListview::ShellNotify() {
  bool handled = false;
  if (OnShellNotify) OnShellNotify(this, handled);
  if (!handled) RereadAndRefresh(true);
}

void TVirtualExplorerEasyListview::SetView(TEasyListStyle Style) {
  if (int(Style) < 0 || int(Style) >= kEasyListStyleCount) return;
  const bool thumbsChange = (Style == elsReportThumb) != (fStyle == elsReportThumb);
  fStyle = Style;
  // Report thumbnails are smaller than grid ones: made again for their cell.
  if (thumbsChange) Rebuild();
  ApplyStyle();
}

void TVirtualExplorerEasyListview::SetCellSize(TEasyListStyle Style, QSize Size) {
  if (int(Style) < 0 || int(Style) >= kEasyListStyleCount || Size.width() < 1 || Size.height() < 1) return;
  if (fCellSizes[Style] == Size) return;
  fCellSizes[Style] = Size;
  if (Style == fStyle) ApplyStyle();
}

void TVirtualExplorerEasyListview::SetThumbnailBorder(int Value) {
  Value = std::clamp(Value, 2, 10);
  if (Value == fBorder) return;
  fBorder = Value;
  ApplyStyle();
}

void TVirtualExplorerEasyListview::ApplyStyle() {
  setViewMode(QListView::ListMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setSpacing(0);
  switch (fStyle) {
    case elsList:
      setFlow(QListView::TopToBottom);
      setWrapping(true);
      break;
    case elsReport:
    case elsReportThumb:
      setFlow(QListView::TopToBottom);
      setWrapping(false);
      break;
    case elsFilmStrip:
      setFlow(QListView::LeftToRight);
      setWrapping(false);
      break;
    default:
      setFlow(QListView::LeftToRight);
      setWrapping(true);
      break;
  }
  setGridSize(QSize());
  PlaceHeader();
  // The uniform cell is measured again for the new style.
  doItemsLayout();
  viewport()->update();
}

void TVirtualExplorerEasyListview::SetAlwaysShowHeader(bool Value) {
  if (Value == fAlwaysShowHeader) return;
  fAlwaysShowHeader = Value;
  PlaceHeader();
}

void TVirtualExplorerEasyListview::PlaceHeader() {
  if (fHeader == nullptr) return;
  const bool shown = fAlwaysShowHeader || fStyle == elsReport || fStyle == elsReportThumb;
  const int height = shown ? fHeader->sizeHint().height() : 0;
  setViewportMargins(0, height, 0, 0);
  fHeader->setVisible(shown);
  if (shown) {
    const QRect r = viewport()->geometry();
    fHeader->setGeometry(r.left(), r.top() - height, r.width(), height);
  }
}

void TVirtualExplorerEasyListview::updateGeometries() {
  QListView::updateGeometries();
  PlaceHeader();
}

void TVirtualExplorerEasyListview::resizeEvent(QResizeEvent* Event) {
  QListView::resizeEvent(Event);
  // Report rows follow the view's width.
  if (fStyle == elsReport || fStyle == elsReportThumb) doItemsLayout();
}

void TVirtualExplorerEasyListview::keyPressEvent(QKeyEvent* Event) {
  bool handled = false;
  if (OnKeyAction) OnKeyAction(this, Event->key(), Event->modifiers(), handled);
  if (handled) {
    Event->accept();
    return;
  }
  QListView::keyPressEvent(Event);
}

String TVirtualExplorerEasyListview::SelectedPath() const {
  const QStringList paths = SelectedPaths();
  return paths.isEmpty() ? String() : paths.first();
}

QStringList TVirtualExplorerEasyListview::SelectedPaths() const {
  QModelIndexList rows;
  for (const QModelIndex& i : selectionModel()->selectedIndexes())
    if (i.column() == int(TShellColumn::Name)) rows.push_back(i);
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
  QStringList paths;
  for (const QModelIndex& i : rows) paths.push_back(fModel.Entry(i.row()).Path);
  return paths;
}

int TVirtualExplorerEasyListview::SelectedCount() const { return int(SelectedPaths().size()); }

bool TVirtualExplorerEasyListview::SelectPath(const String& Path) {
  const int row = fModel.RowOf(Path);
  if (row < 0) return false;
  const QModelIndex index = fModel.index(row, int(TShellColumn::Name));
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
  return true;
}

bool TVirtualExplorerEasyListview::WantsThumbnail(const TShellEntry& Entry) {
  return !Entry.IsFolder && IECanReadFile(Entry.Path, false);
}

const TThumbnailInfo* TVirtualExplorerEasyListview::Thumbnail(const String& Path) const {
  const auto it = fItems.constFind(Path);
  if (it == fItems.constEnd() || !(*it)->Done || !(*it)->Ok) return nullptr;
  return &(*it)->Info;
}

const TThumbnailInfo* TVirtualExplorerEasyListview::ThumbnailFor(const TShellEntry& Entry) {
  if (!WantsThumbnail(Entry)) return nullptr;
  auto it = fItems.find(Entry.Path);
  if (it != fItems.end() && ((*it)->Size != Entry.Size || (*it)->Modified != Entry.Modified)) {
    // The file changed since: its thumbnail is made again.
    fItems.erase(it);
    it = fItems.end();
  }
  if (it == fItems.end()) {
    auto state = std::make_shared<TItemState>();
    state->Size = Entry.Size;
    state->Modified = Entry.Modified;
    fItems.insert(Entry.Path, state);
    fPool->Request(Entry.Path, Options());
    return nullptr;
  }
  TItemState& state = **it;
  if (state.Done && state.Ok && state.Info.Image.isNull()) {
    // From the album: decoded when first shown, so a large album opens at once.
    state.Info.Image = IEDecodeThumbnail(state.Info.Encoded);
    if (state.Info.Image.isNull()) {
      fItems.erase(it);
      return ThumbnailFor(Entry);
    }
  }
  return state.Done && state.Ok ? &state.Info : nullptr;
}

void TVirtualExplorerEasyListview::ForgetUnseenRequests() {
  QSet<String> seen;
  const QRect shown = viewport()->rect();
  for (int row = 0; row < fModel.rowCount(); ++row) {
    const QRect r = visualRect(fModel.index(row, 0));
    // The items in sight follow one another in every style.
    if (r.intersects(shown)) seen.insert(fModel.Entry(row).Path);
    else if (!seen.isEmpty()) break;
  }
  fPool->DropWaiting([&seen](const String& FileName) { return seen.contains(FileName); });
  // A dropped item is asked for again once it is painted; a result of one
  // already running finds no item and is let go.
  for (auto it = fItems.begin(); it != fItems.end();) {
    if (!(*it)->Done && !seen.contains(it.key())) it = fItems.erase(it);
    else ++it;
  }
  viewport()->update();
}

void TVirtualExplorerEasyListview::RequestAll() {
  for (int row = 0; row < fModel.rowCount(); ++row) ThumbnailFor(fModel.Entry(row));
}

void TVirtualExplorerEasyListview::ThumbnailDone(const String& FileName, bool Ok, const TThumbnailInfo& Info) {
  const auto it = fItems.find(FileName);
  if (it == fItems.end()) return;
  (*it)->Done = true;
  (*it)->Ok = Ok;
  (*it)->Info = Info;
  fAlbumDirty = true;
  // Paint events coalesce: many results in a row cost one repaint of what shows.
  viewport()->update();
}

bool TVirtualExplorerEasyListview::AlbumWanted(bool Flag) const {
  return Flag && !fThumbsManager.StorageRepositoryFolder.isEmpty() && !fThumbsManager.AlbumFileName.isEmpty() &&
         !fModel.Folder().isEmpty();
}

String TVirtualExplorerEasyListview::AlbumPath() const {
  if (fModel.Folder().isEmpty() || fThumbsManager.StorageRepositoryFolder.isEmpty()) return String();
  return IEThumbnailAlbumPath(fThumbsManager.StorageRepositoryFolder, fModel.Folder(), fThumbsManager.AlbumFileName);
}

void TVirtualExplorerEasyListview::LoadAlbum() {
  fAlbumFolder = fModel.Folder();
  if (!AlbumWanted(fThumbsManager.AutoLoad)) return;
  TThumbnailAlbum album;
  String error;
  if (!IELoadThumbnailAlbum(AlbumPath(), album, error)) {
    // A damaged album is written afresh by the next save.
    fAlbumError = error;
    fAlbumDirty = true;
    return;
  }
  const TThumbnailOptions o = Options();
  if (album.Box != QSize(o.Width, o.Height) || album.Options != IEThumbnailOptionBits(o)) return;
  for (TThumbnailAlbumEntry& e : album.Entries) {
    auto state = std::make_shared<TItemState>();
    state->Done = true;
    state->Ok = e.Ok;
    state->Size = e.Size;
    state->Modified = QDateTime::fromMSecsSinceEpoch(e.ModifiedMs);
    state->Info.ImageWidth = e.ImageWidth;
    state->Info.ImageHeight = e.ImageHeight;
    state->Info.Rating = e.Rating;
    state->Info.UserComment = e.UserComment;
    state->Info.Encoded = std::move(e.Encoded);
    fItems.insert(e.Path, state);
  }
}

void TVirtualExplorerEasyListview::SaveAlbum() {
  if (!fAlbumDirty || fAlbumFolder.isEmpty() || fAlbumFolder != fModel.Folder() || !AlbumWanted(fThumbsManager.AutoSave))
    return;
  fAlbumDirty = false;
  const TThumbnailOptions o = Options();
  TThumbnailAlbum album;
  album.Box = QSize(o.Width, o.Height);
  album.Options = IEThumbnailOptionBits(o);
  for (int row = 0; row < fModel.rowCount(); ++row) {
    const TShellEntry& entry = fModel.Entry(row);
    const auto it = fItems.constFind(entry.Path);
    if (it == fItems.constEnd() || !(*it)->Done) continue;
    TItemState& state = **it;
    if (state.Size != entry.Size || state.Modified != entry.Modified) continue;
    TThumbnailAlbumEntry e;
    e.Path = entry.Path;
    e.Size = state.Size;
    e.ModifiedMs = state.Modified.toMSecsSinceEpoch();
    e.Ok = state.Ok;
    e.ImageWidth = state.Info.ImageWidth;
    e.ImageHeight = state.Info.ImageHeight;
    e.Rating = state.Info.Rating;
    e.UserComment = state.Info.UserComment;
    if (state.Ok) {
      if (state.Info.Encoded.isEmpty()) state.Info.Encoded = IEEncodeThumbnail(state.Info.Image, o.EncodeCompressed);
      if (state.Info.Encoded.isEmpty()) continue;
      e.Encoded = state.Info.Encoded;
    }
    album.Entries.push_back(std::move(e));
  }
  String error;
  if (!IESaveThumbnailAlbum(AlbumPath(), album, error)) fAlbumError = error;
}

bool TVirtualExplorerEasyListview::ClearAlbum(String& Error) {
  Error.clear();
  const String path = AlbumPath();
  fAlbumDirty = false;
  if (path.isEmpty() || !QFileInfo::exists(path)) return true;
  QFile f(path);
  if (f.remove()) return true;
  Error = QStringLiteral("Cannot remove thumbnail album \"%1\": %2").arg(path, f.errorString());
  return false;
}
