// What Velora's secondary windows (control box, custom show list editor,
// jump-to window, zoom view) need of the main window. The main window
// implements it; tests give a fake. Every member runs on the GUI thread.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>

class QAction;
class QMenu;
class QScreen;

class TVeloraWindowHost {
 public:
  virtual ~TVeloraWindowHost() = default;

  // ---- The show list and its position ----

  // The show list: full paths or custom show entries, one per line.
  virtual QStringList Pictures() const = 0;
  // The position of the image prepared as the next one (see the show
  // engine: the image on screen is at Index - 1 going forward, Index + 1
  // going backward).
  virtual int32_t Index() const = 0;
  virtual void SetIndex(int32_t Value) = 0;
  // The direction last chosen by hand: "", "Down" (forward) or "Up".
  virtual String ChangeDirection() const = 0;
  // Whether "Auto Start Show" is checked.
  virtual bool AutoStartShow() const = 0;
  // True while the transition control has no picture yet.
  virtual bool TransitionIsEmpty() const = 0;
  // Shows the prepared image at once (restarting the show); does nothing
  // when neither folders nor a custom show are set.
  virtual void TransitionViewClick() = 0;
  // Stops the show: timer off, start items enabled, stop items disabled.
  virtual void StopShow() = 0;
  // Path of the image on screen (empty before the first).
  virtual String ShownImage() const = 0;
  // The monitor that holds the main window (the zoom view opens there).
  virtual QScreen* MainScreen() const = 0;
  // The item index of "Mouse Interact for Zoom View": 0 "Scroll",
  // 1 "Selection Zoom", -1 none chosen.
  virtual int32_t ZoomViewMouseInteract() const = 0;

  // ---- Custom show ----

  // The lines of the custom show list on the tab "Custom Show".
  virtual QStringList CustomShowList() const = 0;
  // The Browse tab's folder text (one folder, or several joined by ";").
  virtual String FolderText() const = 0;
  // Shows or hides the custom show's "&Apply" button.
  virtual void SetCustomApplyVisible(bool Visible) = 0;
  // The editor's Apply with lines: replace the custom show list with them,
  // show "&Apply", enable "Save Custom Show" and both "Clear Custom Show"
  // items, set Index to -1, enable the custom show and build the image
  // list from it, and choose the style mode "Custom". The editor writes
  // CustomShow.txt itself afterwards.
  virtual void ApplyCustomShow(const QStringList& Lines) = 0;
  // The custom show's "Clear Custom Show": empties the list and the show
  // of it, hides "&Apply" and disables the custom show items.
  virtual void ClearCustomShow() = 0;
  // The custom colours of the main window's background and frame colour
  // buttons, in the colour dialog's "ColorA=BBGGRR" lines.
  virtual String BackgroundCustomColors() const = 0;
  virtual String FrameCustomColors() const = 0;
  // The help command (F1).
  virtual void Help() = 0;

  // ---- The control box's commands ----

  // The main window's action by its name ("ChangePreviousImage",
  // "StartShowAction", "StopShowAction", "ChangeNextImage", "Auto2",
  // "TurnChangeSet2", "RandomChangeSet2", "ShuffleChangeSet2",
  // "ReverseChangeSet2", "MarkImage", "RotateZero", "RotateCW2",
  // "RotateCCW2", "RotatebyEXIFOrientation3", "BackToStart2",
  // "BorderOnlyView", "FullScreenView", "NormalView", "ZoomView",
  // "GoTo1stMonitor1", "GoTo2ndMonitor1"), or null when it has none. The
  // control box runs these very actions and shows their states.
  virtual QAction* Action(const String& Name) const = 0;
  // The drop-downs of the Previous and Next buttons ("PreviousImagePopupMenu",
  // "NextImagePopupMenu"), or null.
  virtual QMenu* Menu(const String& Name) const = 0;
  // "Include Subfolders": sets the main window's check box.
  virtual void SetSubFolders(bool Checked) = 0;
  // "Enable Append": sets the speed button down or up.
  virtual void SetAppendToCurrentFolders(bool Down) = 0;
  virtual void SelectFolder() = 0;       // "Select Folder..."
  virtual void ReloadFolders() = 0;      // "Reload"
  virtual void LoadCustomShow() = 0;     // "Load Custom Show"
  virtual void ShowCursor() = 0;         // the main window's cursor "Show"
  virtual void HideCursor() = 0;         // the main window's cursor "Hide"
  virtual void ShowDesktop() = 0;        // the desktop menu's "Show"
  virtual void HideDesktop() = 0;        // the desktop menu's "Hide"
  // The pause unit's caption ("Seconds", "Minutes" or "Hours").
  virtual String PauseUnit() const = 0;
  // Sets the spin edit "Show the Next Image After", which keeps its range
  // of 1 to 600.
  virtual void SetShowPause(int32_t Value) = 0;
  // "E&xit": ends the program.
  virtual void ExitProgram() = 0;
};
