// The Capture menu with its pop-up twins (tool button, tray icon, Print
// Screen keys), the capture options, and the clipboard commands of the Edit
// menu: every capture and every paste as a new image becomes a document of
// its own. The screen is read through the I/O object's screen capture; the
// area and the fixed square are chosen in a picker of our own that shows the
// desktop as it was grabbed.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QObject>

class QAction;
class QMenu;
class TMainForm;
class TMDIChild;
class TPrintScreenKeys;

class TCaptureCommands : public QObject {
  Q_OBJECT
  // The capture settings as the component holds them.
  Q_PROPERTY(int Delay READ Delay)
  // Which Print Screen combinations this Editor holds, joined by "|"
  // ("PrtSc", "Alt+PrtSc", "Ctrl+PrtSc", "Ctrl+Alt+PrtSc"), or "none".
  Q_PROPERTY(QString HotKeys READ HotKeys)
  // A capture is running (from its blank document to the end).
  Q_PROPERTY(bool Capturing READ Capturing)
 public:
  explicit TCaptureCommands(TMainForm& Main);
  ~TCaptureCommands() override;

  void CaptureDesktop1Click();
  void CaptureSpeedCaptureDesktop1Click();
  void CaptureWholeScreenDualMonitors1Click();
  void CaptureWindow1Click();
  void CaptureArea1Click();
  // A square of Size x Size pixels placed by the user.
  void CaptureIconSizeClick(int32_t Size);
  // Opens the icon sizes at the mouse.
  void CaptureIcon1Click();
  void CaptureOptionsDelay1Click();

  void CutItemClick();
  void CopyItemClick();
  // False when nothing was pasted (the user was told why).
  bool PastetoRect1Click();
  void PasteasNewImage1Click();
  void Crop1Click();
  // The paste items follow whether the clipboard holds an image.
  void CheckClipboard();

  int Delay() const { return fDelay; }
  bool Capturing() const { return fCapturing; }
  QString HotKeys() const;

  // The component's settings.
  bool Minimize = true, Automatic = true, ShowCursor = false, ShowHint = true;

 private:
  enum class TKind { Desktop, SpeedDesktop, WholeScreen, ActiveWindow, Area, Square };
  void RunCapture(TKind Kind, int32_t Size = 0);
  // Hides the Editor when asked, waits, reads the screen into Child's view
  // and lets the user choose the area; the Editor comes back in every case.
  // False with Error empty when the user cancelled.
  bool Grab(TKind Kind, int32_t Size, TMDIChild* Child, String& Error);
  // The document's size, caption and window after its image was replaced.
  void ShowNewImage(TMDIChild* Child, const String& Name);
  // A new document that got its image (Filled) is shown with it and starts
  // unchanged with no undo; one that did not is closed. True when kept.
  bool KeepOrDrop(TMDIChild* Child, const String& Name, bool Filled);
  void HotKey(int32_t Index);

  TMainForm& fMain;
  QMenu* fIconMenu = nullptr;
  QAction *fMinimize = nullptr, *fAutomatic = nullptr, *fCursor = nullptr, *fDelayItem = nullptr, *fHint = nullptr;
  int32_t fDelay = 500;
  bool fCapturing = false;
  TPrintScreenKeys* fKeys = nullptr;
};
