// The jump-to window: the show's image list with an incremental search;
// choosing an entry makes the show continue at that image.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

class QLabel;
class QToolButton;
class TEdit;
class TListBox;
class TVeloraWindowHost;

inline const String NoImagesFoundMessage =
    QStringLiteral("No Images Found: Browse to select image directory or load custom show");

// The first entry from Start on that holds Text, the letters A to Z of both
// compared without case and every other character exactly; -1 when none.
// An empty text matches the first non-empty entry.
int32_t FindJumpEntry(const QStringList& Entries, const String& Text, int32_t Start = 0);

// The entry to preselect for the image on screen, given the prepared
// position, the list's length and the direction ("", "Down" or "Up"); -1
// when that falls outside the list.
int32_t JumpPreselection(int32_t Index, int32_t Count, const String& Direction);

class TJumpToForm : public QDialog {
  Q_OBJECT
 public:
  explicit TJumpToForm(TVeloraWindowHost& Host, QWidget* Parent = nullptr);

  QLabel* SearchLabel = nullptr;
  QToolButton* GoButton = nullptr;
  TEdit* SearchEdit1 = nullptr;
  TListBox* PicturesListBox = nullptr;

  // Each change of the search text selects the first matching entry.
  void SearchChange();
  // F3: the next matching entry after the selected one, no wrap-around.
  void FindNext();
  // Continues the show at the selected entry and closes the window.
  void Jump();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void SelectAtTop(int32_t Row);

  TVeloraWindowHost& fHost;
};

// The main window's "Jump To Specific Image": with an empty show list it
// says so and returns false; otherwise it stops the show, fills the list,
// preselects the image on screen and returns true when the window should be
// shown modally (false, with the selection cleared, when the preselection
// falls outside the list).
bool PrepareJumpTo(TVeloraWindowHost& Host, TJumpToForm& Form);

// The one jump-to window, created on first use as a window owned by Owner.
TJumpToForm* GetJumpToForm(TVeloraWindowHost& Host, QWidget* Owner);
