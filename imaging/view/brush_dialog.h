// The brush settings dialog of the view's retouch and clone tools: the
// brush's size, its strength and the softness of its rim.
#pragma once

#include "imaging/view/vazuzad_view.h"

#include <QDialog>

class QPushButton;
class QSpinBox;

class TIEBrushDialog : public QDialog {
 public:
  TIEBrushDialog(QWidget* Parent, const TIEBrushSettings& Settings);
  // The values as the dialog shows them.
  TIEBrushSettings Settings() const;

  QSpinBox *SizeEdit = nullptr, *StrengthEdit = nullptr, *SoftnessEdit = nullptr;
  QPushButton *OkButton = nullptr, *CancelButton = nullptr;
};
