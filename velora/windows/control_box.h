// The control box: a small floating tool window that drives the show while
// the main window hides behind a full-screen or border-only view. It keeps
// no state of its own: its buttons and most menu items are the main
// window's own actions, the rest forward to the main window's commands.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TStatusBar;
class TVeloraWindowHost;

inline const String ShowNextImageAfterPrefix = QStringLiteral("Show the Next Image After: ");

// The pause the prompt's text asks for: an empty text is 5, a text that is
// no whole number 0.
int32_t PausePromptValue(const String& Text);

class TControlBoxForm : public QDialog {
  Q_OBJECT
 public:
  explicit TControlBoxForm(TVeloraWindowHost& Host, QWidget* Parent = nullptr);

  QToolBar* ToolBar1 = nullptr;
  QToolButton* ToolButton1 = nullptr;  // previous image; its caption carries the direction mark
  QToolButton* StartShow2 = nullptr;
  QToolButton* StopShow2 = nullptr;
  QToolButton* ToolButton2 = nullptr;  // next image
  QToolButton* ToolButton4 = nullptr;  // "More"
  TStatusBar* StatusBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;

  // Items the main window keeps in step with the show.
  QAction* ShowtheNextImageAfter1 = nullptr;
  QMenu* Rotate1 = nullptr;
  QMenu* Browse1 = nullptr;
  QAction* SubFolders1 = nullptr;
  QAction* SelectFolder1 = nullptr;
  QAction* ReloadFolders = nullptr;
  QAction* AppendToCurrentFolders = nullptr;
  QAction* LoadCustomShow1 = nullptr;
  QAction* ClearCustomShow1 = nullptr;
  QAction* BorderOnlyView1 = nullptr;
  QAction* FullScreenView1 = nullptr;
  QAction* NormalView1 = nullptr;
  QAction* ZoomView1 = nullptr;
  QMenu* Cursor1 = nullptr;
  QAction* HideCursor1 = nullptr;
  QAction* ShowCursor1 = nullptr;
  QMenu* Desktop1 = nullptr;
  QAction* HideDesktop1 = nullptr;
  QAction* ShowDesktop1 = nullptr;
  QAction* Exit1 = nullptr;

  // The direction marks of the Previous and Next buttons: "<<" and ">> *"
  // going forward, "* <<" and ">>" going backward.
  void SetDirectionMarks(bool Forward);
  // The menu pops up at Where (screen coordinates); with the cursor hidden
  // by the control box's "Hide", the main window shows it first.
  void PopupMenuAt(const QPoint& Where);
  // Where Ctrl+Down opens the menu: under the "More" button.
  QPoint KeyMenuPosition() const;
  // "Show the Next Image After": asks for the pause and sets it.
  void ShowtheNextImageAfter1Click();

 signals:
  // The menu opened (tests and the main window may follow it).
  void MenuOpened(const QPoint& Where);

 protected:
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  QAction* Shared(const char* Name, const String& Caption);

  TVeloraWindowHost& fHost;
};

// The one control box, created on first use as a window owned by Owner.
TControlBoxForm* GetControlBoxForm(TVeloraWindowHost& Host, QWidget* Owner);
