// A main window for the secondary windows' tests: it keeps what the
// windows set and records the commands they run, in order.
#pragma once

#include "velora/windows/velora_window_host.h"

#include <QAction>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>

#include <memory>

class TFakeWindowHost : public TVeloraWindowHost {
 public:
  QStringList PictureList;
  int32_t IndexValue = -1;
  String Direction;
  bool AutoStart = true;
  bool Empty = false;
  String Shown;
  int32_t MouseInteract = 0;
  QStringList Custom;
  String Folder;
  bool ApplyVisible = true;
  String Unit = QStringLiteral("Seconds");
  int32_t Pause = 5;
  // Every command run, with Index at the time for TransitionViewClick.
  QStringList Calls;
  QMap<String, QAction*> Actions;

  QStringList Pictures() const override { return PictureList; }
  int32_t Index() const override { return IndexValue; }
  void SetIndex(int32_t Value) override {
    IndexValue = Value;
    Calls << QStringLiteral("SetIndex %1").arg(Value);
  }
  String ChangeDirection() const override { return Direction; }
  bool AutoStartShow() const override { return AutoStart; }
  bool TransitionIsEmpty() const override { return Empty; }
  void TransitionViewClick() override {
    Calls << QStringLiteral("TransitionViewClick %1").arg(IndexValue);
    Empty = false;
  }
  void StopShow() override { Calls << QStringLiteral("StopShow"); }
  String ShownImage() const override { return Shown; }
  QScreen* MainScreen() const override { return QGuiApplication::primaryScreen(); }
  int32_t ZoomViewMouseInteract() const override { return MouseInteract; }
  QStringList CustomShowList() const override { return Custom; }
  String FolderText() const override { return Folder; }
  void SetCustomApplyVisible(bool Visible) override { ApplyVisible = Visible; }
  void ApplyCustomShow(const QStringList& Lines) override {
    Custom = Lines;
    ApplyVisible = true;
    Calls << QStringLiteral("ApplyCustomShow");
  }
  void ClearCustomShow() override {
    Custom.clear();
    ApplyVisible = false;
    Calls << QStringLiteral("ClearCustomShow");
  }
  String BackgroundCustomColors() const override { return QStringLiteral("ColorA=0000FF"); }
  String FrameCustomColors() const override { return QStringLiteral("ColorA=00FF00"); }
  void Help() override { Calls << QStringLiteral("Help"); }
  QAction* Action(const String& Name) const override { return Actions.value(Name); }
  QMenu* Menu(const String&) const override { return nullptr; }
  void SetSubFolders(bool Checked) override { Calls << QStringLiteral("SetSubFolders %1").arg(Checked); }
  void SetAppendToCurrentFolders(bool Down) override { Calls << QStringLiteral("SetAppend %1").arg(Down); }
  void SelectFolder() override { Calls << QStringLiteral("SelectFolder"); }
  void ReloadFolders() override { Calls << QStringLiteral("ReloadFolders"); }
  void LoadCustomShow() override { Calls << QStringLiteral("LoadCustomShow"); }
  void ShowCursor() override { Calls << QStringLiteral("ShowCursor"); }
  void HideCursor() override { Calls << QStringLiteral("HideCursor"); }
  void ShowDesktop() override { Calls << QStringLiteral("ShowDesktop"); }
  void HideDesktop() override { Calls << QStringLiteral("HideDesktop"); }
  String PauseUnit() const override { return Unit; }
  void SetShowPause(int32_t Value) override { Pause = std::clamp(Value, 1, 600); }
  void ExitProgram() override { Calls << QStringLiteral("ExitProgram"); }
};
