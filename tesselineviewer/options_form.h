// TesselineViewer's options: the visual style, colour management and what
// dragging does in the image windows.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

inline const char* const TesselineOptionsSection = "Tesseline Viewer Options";

class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsForm(QWidget* Parent = nullptr);

  QGroupBox* StyleGroupBox = nullptr;
  QComboBox* StyleComboBox = nullptr;
  QCheckBox* UseColorManagementSystem = nullptr;
  QLabel* MouseInteractLabel = nullptr;
  QComboBox* MouseInteractForPreview = nullptr;

  void FormCreate();
  void FormClose();
  void StyleComboBoxChange();
  void UseColorManagementSystemClick();

  static const QStringList& StyleNames();
  // Applies the style of item Index; any index but 0 to 10 changes nothing.
  static void SetStyle(int Index);

 protected:
  void done(int Result) override;

 private:
  bool fReading = false;
};
