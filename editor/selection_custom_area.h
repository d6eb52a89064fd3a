// The custom selection area dialog: a predefined size, or a position and
// size in pixels, inches or centimetres with the resolution they are based
// on. It only holds the choices; the Select menu's command reads them. It
// lives as long as the main window, so its fields keep their last values.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

class TCustomSelectedAreaForm1 : public QDialog {
  Q_OBJECT
 public:
  explicit TCustomSelectedAreaForm1(QWidget* Parent);

  // The preset sizes of the "Predefined Sizes" list, width x height.
  static const std::vector<QSize>& PresetSizes();

  QButtonGroup* PredefinedSizesRadioGroup = nullptr;  // id = index, -1 when none is chosen
  QLineEdit *XPosEdit = nullptr, *YPosEdit = nullptr, *WidthEdit = nullptr, *HeightEdit = nullptr;
  QRadioButton *PixelsRadioButton = nullptr, *InchesRadioButton = nullptr, *CentimetersRadioButton = nullptr;
  QButtonGroup* BasedOnRadioGroup = nullptr;  // 0 image, 1 print, 2 screen DPI

  // The chosen preset, -1 when none.
  int32_t PresetIndex() const;
  // 0 pixels, 1 inches, 2 centimetres.
  int32_t Unit() const;
  int32_t BasedOn() const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ClearPreset();
};
