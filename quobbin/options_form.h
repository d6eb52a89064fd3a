// Quobbin's options window: the visual style, kept in Quobbin.ini and
// applied at the next start.
#pragma once

#include <QDialog>

#include <memory>

class TAppIniFileStorage;
class TComboBox;
class TQuobbinForm;

class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsForm(TQuobbinForm* Main);
  ~TOptionsForm() override;

  TComboBox* StyleComboBox = nullptr;

  void FormCreate();
  void FormClose();
  void StyleComboBoxChange();

 protected:
  void done(int Result) override;

 private:
  TQuobbinForm* fMain;
  std::unique_ptr<TAppIniFileStorage> fStorage;
};
