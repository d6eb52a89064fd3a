// The Editor's options window: every user setting is the value of one of its
// controls, kept in Editor.ini (section "Editor Options", one key per control
// named after the control and its property). Other windows read the controls
// when they need a setting.
//
// An Editor.ini that does not parse is never taken for settings nor written
// over behind the user's back: the defaults are used, LoadProblem says why,
// and the file is replaced only when the user closes this window.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTabWidget;
class QLabel;
class QLineEdit;

inline const String EditorIniName = QStringLiteral("Editor.ini");
inline const String EditorOptionsSection = QStringLiteral("Editor Options");

class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsForm(QWidget* Parent = nullptr);

  static const QStringList& StyleNames();
  static String IniFileName();

  QTabWidget* PageControl1 = nullptr;
  QWidget *GeneralSheet = nullptr, *SelectionSheet = nullptr, *ZoomSheet = nullptr, *LayerSheet = nullptr,
          *CaptureSheet = nullptr, *StyleSheet = nullptr;
  QCheckBox *LaunchAsMaximized = nullptr, *OpenImagesAsMaximized = nullptr, *UseColorManagementSystem = nullptr,
            *ShowTrayIcon = nullptr;
  QLabel* TrayNote = nullptr;
  QLineEdit* GripSize1 = nullptr;
  QSpinBox* UpDownSize = nullptr;
  QCheckBox *CheckBoxExtendedSelectionDrawing = nullptr, *CheckBoxMarkOuter = nullptr;
  QComboBox *ColorBoxColor1 = nullptr, *ColorBoxColor2 = nullptr, *ColorBox1 = nullptr, *ColorBox2 = nullptr;
  QComboBox *ZoomFilterBox = nullptr, *MouseInteract = nullptr, *LayerPreviewQuality = nullptr,
            *StyleComboBox = nullptr;
  QCheckBox *DelayedFiltering = nullptr, *ZoomwithScrollWheel = nullptr, *HideScrollBars = nullptr,
            *LayerDrawBoxaroundLayers = nullptr;
  QCheckBox *CaptureMinimize = nullptr, *CaptureAutomatic = nullptr, *CaptureIncludeCursor = nullptr,
            *CaptureDelay = nullptr, *CaptureShowHint = nullptr;
  QSpinBox* CaptureDelayValue = nullptr;

  // The settings file as the window found it at creation: empty when it was
  // read or missing, else why its settings were not used.
  const String& LoadProblem() const { return fLoadProblem; }
  void ReadFromAppStorage();
  // False with Error when the file could not be written (the old one stays).
  bool WriteToAppStorage(String* Error = nullptr);
  // The colour a colour box shows.
  static TColor ColorOf(const QComboBox* Box);
  // Shows or hides the tabs that only mean something with a document open.
  void SetDocumentTabsVisible(bool Visible);
  bool DocumentTabsVisible() const;
  // Called when the style is read: the main window applies it.
  std::function<void(int32_t StyleIndex)> OnStyleRead;
  // Called when the tray option is clicked.
  std::function<void(bool Shown)> OnTrayIconChanged;
  // Called when the style change asks to end the program.
  std::function<void()> OnRestartRequested;

 protected:
  void done(int Result) override;

 private:
  QComboBox* NewColorBox(const String& Name, TColor Value, QWidget* Parent);
  void StyleComboBoxChange();
  String fLoadProblem;
  bool fReading = false;
};
