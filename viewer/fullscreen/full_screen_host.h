// What the full-screen, multi-page and video windows need of the window that
// opens them: its options, the list the image came from (to step through
// and to hand the last entry back), its status bar, and the commands it
// carries out itself. The Viewer's main window implements it; tests may give
// their own.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>
#include <QVariant>

class QWidget;
class TIEBitmap;
struct TPhotoMarkResult;

// One entry of the list the full-screen window steps through.
struct TFullScreenEntry {
  String Path;
  bool IsFolder = false;
};

class TFullScreenHost {
 public:
  virtual ~TFullScreenHost() = default;

  // An option of the Viewer's options window by its control name: a bool,
  // an int (a combo's item index) or a text.
  virtual QVariant Option(const String& Name) const = 0;
  virtual void SetOption(const String& Name, const QVariant& Value) = 0;

  // The active list: 0 the file list, 1 the thumbnail view, anything else
  // a tab with no list (the windows then step nowhere).
  virtual int ActiveTab() const = 0;
  // Its entries in display order.
  virtual int EntryCount() const = 0;
  virtual TFullScreenEntry Entry(int Row) const = 0;
  // The entry a step starts from (the first selected one), -1 when none.
  virtual int CurrentRow() const = 0;
  // Makes Row the one selected (and focused, and scrolled to) entry.
  virtual void SelectRow(int Row) = 0;
  // Every selected path of the active list, in the list's order.
  virtual QStringList SelectedPaths() const = 0;

  // The text of the main window's status panel Index.
  virtual void SetStatusText(int Index, const String& Text) = 0;
  // The full-screen window closed on Row (-1: no entry): the main window
  // shows that entry again as its own selection.
  virtual void FullScreenClosed(int Row) = 0;
  // The program was started on one image to be shown full screen, and ends
  // when that window closes.
  virtual bool ExitWhenFullScreenCloses() const = 0;
  virtual void ExitProgram() = 0;

  // The rating and label commands wrote these photos (the main window shows
  // what failed and redraws its own marks).
  virtual void MarksWritten(const TPhotoMarkResult& Result) = 0;
  // Commands carried out by the main window on its selection.
  virtual void ShowWallpaperForm(const String& Mode) = 0;
  virtual void ShowImageInfo() = 0;
  virtual void AddToFavorites() = 0;
  virtual void Help() = 0;
  // A frame of the multi-page view chosen while no full-screen window
  // shows: the main window's preview shows it (Width x Height as the view
  // reports the frame).
  virtual void PreviewFrame(TIEBitmap* Frame, int Width, int Height) = 0;
  // The multi-page view closed (its commands in the main window are released).
  virtual void MultipageViewClosed() = 0;
  // The favourites list is the one stepped through: adding to it from the
  // full-screen window is refused while so.
  virtual bool FavouritesShowing() const { return false; }
  // The window the full-screen window first opens over (centred on it, on
  // its monitor); none leaves the placing to the window system.
  virtual QWidget* OpenerWindow() const { return nullptr; }
};
