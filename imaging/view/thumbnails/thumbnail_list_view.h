// The shell thumbnail list: the objects of one folder (or a list of files
// given by the caller) in one of eight styles, with thumbnails made on a
// small pool of worker threads and kept in an album cache on disk.
//
// Thumbnails are asked for as items are painted, so the first screenful
// comes first; LoadAllThumbnailsAtOnce asks for every item once the folder
// is read. A new folder, a rebuild or a new list cancels the work for the
// old one. Files that give no thumbnail (not an image, unreadable, too
// large, a FIFO or a device) show their file-type icon.
//
// Hooks: OnItemThumbnailDraw draws over a thumbnail once it is painted (the
// rating and label glyphs); OnKeyAction may refuse a key's own action;
// OnShellNotify may mark a change on disk handled. The rows come from the
// shell list model (Model()), whose OnEnumFolder filters them.
#pragma once

#include "imaging/view/thumbnails/thumbnail_maker.h"
#include "platform/widgets/shell/shell_list_model.h"

#include <QHash>
#include <QHeaderView>
#include <QListView>

#include <functional>
#include <memory>

class QPainter;
class TThumbnailPool;
struct TThumbnailAlbum;

enum TEasyListStyle { elsIcon, elsSmallIcon, elsList, elsReport, elsThumbnail, elsTile, elsReportThumb, elsFilmStrip };
inline constexpr int kEasyListStyleCount = 8;

// How thumbnails are made and kept.
struct TThumbsManager {
  bool AutoLoad = false;         // read the folder's album when it is shown
  bool AutoSave = false;         // write it when the folder is left
  bool LoadAllAtOnce = false;    // every item's thumbnail once the folder is read
  bool StoreCompressed = false;  // album thumbnails as JPEG rather than PNG
  String AlbumFileName = QStringLiteral("Thumbnails.album");
  String StorageRepositoryFolder;  // the folder that holds the albums; empty: no album
  bool Stretch = false;
  bool UseExifThumbnail = true;
  bool UseExifOrientation = true;
  bool UseShellExtraction = false;        // no shell thumbnailer here: kept for the options
  bool UseFoldersShellExtraction = false;
  bool UseSubsampling = true;
  bool HideCaption = false;
};

class TVirtualExplorerEasyListview : public QListView {
 public:
  using TItemThumbnailDrawEvent = std::function<void(TVirtualExplorerEasyListview* Sender, const TShellEntry& Item,
                                                     const TThumbnailInfo& Info, QPainter& Canvas,
                                                     const QRect& ThumbRect)>;
  using TNotifyEvent = std::function<void(TVirtualExplorerEasyListview* Sender)>;
  using TItemEvent = std::function<void(TVirtualExplorerEasyListview* Sender, const TShellEntry& Item)>;
  using TKeyActionEvent = std::function<void(TVirtualExplorerEasyListview* Sender, int Key,
                                             Qt::KeyboardModifiers Shift, bool& Handled)>;
  using TShellNotifyEvent = std::function<void(TVirtualExplorerEasyListview* Sender, bool& Handled)>;
  using TEditedEvent = std::function<void(const String& Path, const String& NewName)>;

  explicit TVirtualExplorerEasyListview(QWidget* Parent = nullptr);
  ~TVirtualExplorerEasyListview() override;

  TShellListModel& Model() { return fModel; }
  const TShellListModel& Model() const { return fModel; }
  TThumbsManager& ThumbsManager() { return fThumbsManager; }

  // Shows the objects of Folder.
  void BrowseTo(const String& Folder);
  const String& RootFolder() const { return fModel.Folder(); }
  // Shows exactly these files (those that exist), as custom items.
  void SetCustomItems(const QStringList& Paths);
  void Clear() { SetCustomItems({}); }
  // Reads the folder again; thumbnails of unchanged files stay.
  void RereadAndRefresh(bool KeepSelection = true);
  // Makes every thumbnail again, keeping the top item in view.
  void Rebuild();

  TEasyListStyle View() const { return fStyle; }
  void SetView(TEasyListStyle Style);
  // The cell of a style, in pixels.
  QSize CellSize(TEasyListStyle Style) const { return fCellSizes[Style]; }
  void SetCellSize(TEasyListStyle Style, QSize Size);
  // The frame around a thumbnail, 2 to 10 pixels.
  int ThumbnailBorder() const { return fBorder; }
  void SetThumbnailBorder(int Value);

  // The column header of the report styles (name, size, type, date modified
  // and attributes, the last hidden at first): its columns are shown or
  // hidden, moved and sized by the user, and the report rows follow it.
  QHeaderView* Header() const { return fHeader; }
  // The header shows in every style, not only in the report styles.
  bool AlwaysShowHeader() const { return fAlwaysShowHeader; }
  void SetAlwaysShowHeader(bool Value);

  // Sorts by Column (0 name, 1 size, 3 date modified) in Order.
  void SortBy(TShellColumn Column, Qt::SortOrder Order) { fModel.sort(int(Column), Order); }

  // The first selected item's path, or empty.
  String SelectedPath() const;
  QStringList SelectedPaths() const;
  int SelectedCount() const;
  // Makes Path the current and only selected item and scrolls to it.
  bool SelectPath(const String& Path);
  // The thumbnail made for Path, or null while there is none.
  const TThumbnailInfo* Thumbnail(const String& Path) const;

  // Colours and hot tracking of the items.
  QColor SelectionColor = QColor(0x33, 0x99, 0xff);
  QColor FontColor = QColor(Qt::black);
  bool HotTrack = false;
  QColor HotTrackColor = QColor(0x33, 0x99, 0xff);

  TItemThumbnailDrawEvent OnItemThumbnailDraw;
  TNotifyEvent OnItemSelectionChanged;
  TNotifyEvent OnEnumFinished;
  TItemEvent OnItemDblClick;
  TKeyActionEvent OnKeyAction;
  TShellNotifyEvent OnShellNotify;
  TEditedEvent OnEdited;

  // A change on disk in the shown folder: OnShellNotify may mark it
  // handled, else the folder is read again.
  void ShellNotify();

  // The album file of the folder shown (empty without a folder or a
  // repository), the last album failure (a damaged album, a failed save),
  // and the removal of this folder's album (only the file the list writes).
  String AlbumPath() const;
  const String& AlbumError() const { return fAlbumError; }
  bool ClearAlbum(String& Error);
  // Writes the album of the folder shown now (done also when it is left).
  void SaveAlbum();

  // The workers (to wait for them, or to see what is still to come).
  TThumbnailPool& ThumbnailPool() { return *fPool; }

  // ---- For the delegate ----
  // The thumbnail state of Entry; asks for it when it is still missing.
  const TThumbnailInfo* ThumbnailFor(const TShellEntry& Entry);
  // Whether Entry should have a thumbnail at all.
  static bool WantsThumbnail(const TShellEntry& Entry);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void updateGeometries() override;

 private:
  struct TItemState;
  void ApplyStyle();
  void PlaceHeader();
  void RequestAll();
  // Forgets the thumbnails asked for but not begun whose items are out of
  // sight (asked again when painted).
  void ForgetUnseenRequests();
  void ThumbnailDone(const String& FileName, bool Ok, const TThumbnailInfo& Info);
  TThumbnailOptions Options() const;
  void ResetThumbnails();
  void LoadAlbum();
  bool AlbumWanted(bool Flag) const;

  TShellListModel fModel;
  TThumbsManager fThumbsManager;
  std::unique_ptr<TThumbnailPool> fPool;
  QHash<String, std::shared_ptr<TItemState>> fItems;
  TEasyListStyle fStyle = elsThumbnail;
  QSize fCellSizes[kEasyListStyleCount];
  int fBorder = 4;
  QHeaderView* fHeader = nullptr;
  bool fAlwaysShowHeader = false;
  bool fAlbumDirty = false;
  String fAlbumFolder;  // the folder whose album fItems came from
  String fAlbumError;
};
