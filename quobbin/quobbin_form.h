// Quobbin's main window: one page per program of the suite, each saving,
// loading, resetting and deleting named copies of that program's settings
// files. The profile lists and the "Current Profile" captions are kept in
// Quobbin.ini by the window's form storage.
#pragma once

#include "quobbin/profile_store.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QGroupBox;
class QPushButton;
class QTabWidget;
class TAppIniFileStorage;
class TComboBox;
class TEdit;
class TFormStorage;
class TOptionsForm;
class TSuiteAboutBox;

inline const String QuobbinTitle = QStringLiteral("Orlenta Quobbin");
inline const String QuobbinGuardName = QStringLiteral("{DD6F67A5-BA1B-47C4-BB08-B1AC3A1681A3}+Quobbin_x64");

class TQuobbinForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TQuobbinForm(QWidget* Parent = nullptr);
  ~TQuobbinForm() override;

  struct TPage {
    const TProfileProgram* Program = nullptr;
    QGroupBox* GroupBox = nullptr;
    TComboBox* ComboBox = nullptr;
    TEdit* Edit = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CurrentConfigResetButton = nullptr;
    QPushButton* DeleteButton = nullptr;
  };
  std::vector<TPage> Pages;
  QTabWidget* PageControl = nullptr;
  TOptionsForm* OptionsForm = nullptr;  // borrowed; set by the options window when it is made

  void ComboBoxChange(TPage& Page);
  void EditChange(TPage& Page);
  void LoadButtonClick(TPage& Page);
  void SaveButtonClick(TPage& Page);
  void CurrentConfigResetButtonClick(TPage& Page);
  void DeleteButtonClick(TPage& Page);

  void FormShow();
  void Exit1Click();
  void Options1Click();
  void About1Click();
  // Applies the style chosen in the options window.
  void SetStyle();

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildPage(TPage& Page);
  bool RefuseWhileRunning(TPage& Page);
  std::unique_ptr<TAppIniFileStorage> fStorage;
  // Declared after the INI storage it borrows, so it goes first.
  std::unique_ptr<TFormStorage> fFormStorage;
  TSuiteAboutBox* fAbout = nullptr;
  bool fShown = false;
};
