// The "Image Layout Settings" tab of Velora's main window: the picture
// behind the slides and how it is laid out, where the background colour
// comes from (chosen by hand, or the average or most frequent colour of
// each slide), and the frame round the picture. Every control hands its
// value to the transition control at once; the stored options run the same
// handlers after they are read.
#pragma once

#include "platform/graphics/colors.h"
#include "platform/rtl/rtl_types.h"
#include "velora/slide_preparation.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TOfficeColorButton;
class TTransitionView;

// The hint "Use Background as:" carries until a picture is chosen.
inline const String NoBackgroundHint = QStringLiteral("Enable Background");

class TVeloraLayout {
 public:
  // The tab's controls are children of the returned page, named as the
  // options file names them.
  explicit TVeloraLayout(TTransitionView& View);
  QWidget* Page() const { return fPage; }

  // A reason a user can read when the background picture cannot be shown.
  std::function<void(const String& Message)> OnProblem;

  // After the options were read.
  void ApplyStored();
  TSlideBackground BackgroundRule() const;
  // When a slide comes in: the colour computed for it under the average or
  // dominant rule (clDefault leaves the colour as it is).
  void ApplySlideColor(TColor Color);

  void UseBackgroundClick();
  void BackgroundModeChange();
  void BrowseBackgroundClick();

  QCheckBox* UseBackground = nullptr;
  QComboBox* BackgroundMode = nullptr;
  QPushButton* BrowseBackground = nullptr;
  QRadioButton* UseManualColor = nullptr;
  QRadioButton* UseAverageColor = nullptr;
  QRadioButton* UseDominantColor = nullptr;
  TOfficeColorButton* BackgroundColor = nullptr;
  QSpinBox* FrameWidth = nullptr;
  TOfficeColorButton* FrameColor = nullptr;

 private:
  bool LoadBackground(const String& FileName);
  void SetLayoutFromList();

  TTransitionView& fView;
  QWidget* fPage = nullptr;
};
