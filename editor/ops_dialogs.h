// The small windows the Editor's image commands show before they work:
// rotate, resize, merge, histogram, black-and-white conversion, soft
// shadows and the navigator. Each is made on first use by its accessor and
// kept with the main window, so its controls keep their last values between
// showings; the commands read the controls and do the work
// (ops_commands.cpp).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class THistogramBox;
class TMainForm;
class TVazuzAdView;

// The integer in Edit, 0 when it holds no number.
int32_t EditInteger(const QLineEdit* Edit);

// Two small arrows that step the integer of an edit within Min..Max.
class TEditUpDown : public QWidget {
  Q_OBJECT
 public:
  TEditUpDown(QLineEdit* Edit, int32_t Min, int32_t Max, QWidget* Parent);
  void Step(int32_t By);
  QToolButton *UpButton = nullptr, *DownButton = nullptr;

 private:
  QLineEdit* fEdit;
  int32_t fMin, fMax;
};

// Numeric edits take only digits and backspace (and the minus sign where
// asked); every other printable key is swallowed without a word.
void AcceptOnlyDigits(QLineEdit* Edit, bool AllowMinus = false);

class TfRotate : public QDialog {
  Q_OBJECT
 public:
  explicit TfRotate(QWidget* Parent);
  QGroupBox* AngleGroupBox = nullptr;
  QLineEdit* AngleEdit = nullptr;
  TEditUpDown* AngleUpDown = nullptr;
  QPushButton *OkButton = nullptr, *CancelButton = nullptr;
};

class TfResize : public QDialog {
  Q_OBJECT
 public:
  explicit TfResize(QWidget* Parent);
  QLineEdit *WidthEdit = nullptr, *HeightEdit = nullptr, *DPIEdit = nullptr;
  QComboBox *WidthComboBox = nullptr, *HeightComboBox = nullptr, *FilterComboBox = nullptr,
            *HorizontalComboBox = nullptr, *VerticalComboBox = nullptr;
  QCheckBox *AspectRatioCheckBox = nullptr, *TransparentCheckBox = nullptr;
  QGroupBox *TransparentGroupBox = nullptr, *FilterGroupBox = nullptr, *DPIGroupBox = nullptr;
  QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  // Set by the caller before showing: the image's size and horizontal DPI.
  int32_t OrgWidth = 0, OrgHeight = 0, OrgDPI = 0;
  // Keeps the two edits from updating each other in a loop.
  bool DontChange = false;
  // The resulting size in pixels, as text.
  String PixelsW, PixelsH;

  void FormShow();
  void WidthEditChange();
  void HeightEditChange();
  void OkButtonClick();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // The other edit follows the one typed in while the aspect ratio is kept.
  void Follow(bool FromWidth);
};

class TfMergeDialog : public QDialog {
  Q_OBJECT
 public:
  TfMergeDialog(QWidget* Parent, std::function<QStringList()> DocumentCaptions);
  QListWidget* SourceImageListBox = nullptr;
  QGroupBox* MergeGroupBox = nullptr;
  QSlider* MergeTrackBar = nullptr;
  QPushButton *MergeButton = nullptr, *CancelButton = nullptr;
  void FormActivate();
  void MergeTrackBarChange();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  std::function<QStringList()> fDocumentCaptions;
};

class TfHistogram : public QDialog {
  Q_OBJECT
 public:
  explicit TfHistogram(QWidget* Parent);
  QComboBox *ChannelComboBox = nullptr, *StyleComboBox = nullptr;
  QWidget* HistogramPanel = nullptr;
  THistogramBox* HistogramBox1 = nullptr;
  QPushButton* CloseButton = nullptr;
  void FormShow();
  void ChannelComboBoxChange();
  void StyleComboBoxChange();

 protected:
  void showEvent(QShowEvent* Event) override;
};

class TfConvBW : public QDialog {
  Q_OBJECT
  // 0 "Threshold", 1 "Ordered".
  Q_PROPERTY(int Dithering READ Dithering)
 public:
  explicit TfConvBW(QWidget* Parent);
  QGroupBox *DitheringRadioGroup = nullptr, *ThresholdParametersGroupBox = nullptr;
  QRadioButton *ThresholdRadioButton = nullptr, *OrderedRadioButton = nullptr;
  QLabel* ThresholdValueLabel = nullptr;
  QLineEdit* ThresholdvalueEdit = nullptr;
  QPushButton* ThresholdvalueButton = nullptr;
  QPushButton *OkButton = nullptr, *CancelButton = nullptr;
  int Dithering() const;
  void DitheringRadioGroupClick();
  void ThresholdvalueButtonClick();
};

class TSoftShadowsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSoftShadowsForm(QWidget* Parent);
  QLineEdit *RadiusEdit = nullptr, *HorizOffSetEdit = nullptr, *VertOffsetEdit = nullptr;
  TEditUpDown *RadiusUpDown = nullptr, *HorizOffsetUpDown = nullptr, *VertOffsetUpDown = nullptr;
  QPushButton* ApplyButton = nullptr;
};

// The transparency colour picker: modeless and on top; the main menu is off
// while it shows. "Set" makes the swatch's colour transparent in the active
// document.
class TPickDialog : public QDialog {
  Q_OBJECT
 public:
  TPickDialog(QWidget* Parent, std::function<void(TColor)> SetTransparent, std::function<void(bool)> MenuEnabled,
              std::function<void()> Closed);
  QLabel* ValueLabel = nullptr;
  QPushButton* PickColor = nullptr;
  QPushButton *SetButton = nullptr, *CloseButton = nullptr;
  TColor Color() const { return fColor; }
  // The colour dialog at the swatch's colour; OK takes its choice.
  void PickColorMouseDown();
  void SetColor(TColor Value);

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  TColor fColor = clBlack;
  String fCustomColors;
  std::function<void(TColor)> fSetTransparent;
  std::function<void(bool)> fMenuEnabled;
  std::function<void()> fClosed;
};

// A selection of a predefined size, or of a position and size in pixels,
// inches or centimetres.
class TCustomSelectedAreaForm1 : public QDialog {
  Q_OBJECT
 public:
  explicit TCustomSelectedAreaForm1(QWidget* Parent);
  QGroupBox *PredefinedSizesRadioGroup = nullptr, *BasedOnRadioGroup = nullptr;
  // The ten predefined sizes in order; none chosen at first.
  std::vector<QRadioButton*> PredefinedSizes;
  QLineEdit *XPosEdit = nullptr, *YPosEdit = nullptr, *WidthEdit = nullptr, *HeightEdit = nullptr;
  QRadioButton *PixelsRadioButton = nullptr, *InchesRadioButton = nullptr, *CentimetersRadioButton = nullptr;
  // "Image DPI", "Print DPI" (chosen), "Screen DPI".
  std::vector<QRadioButton*> BasedOn;
  QPushButton *OkButton = nullptr, *CancelButton = nullptr;
  // The chosen predefined size, -1 for none.
  int PredefinedSize() const;
  void SetPredefinedSize(int Index);
  int BasedOnIndex() const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QButtonGroup* fSizes = nullptr;
};

// The accessors: the one instance of each, made on first use.
TfRotate& fRotate(TMainForm& Main);
TfResize& fResize(TMainForm& Main);
TfMergeDialog& fMergeDialog(TMainForm& Main);
TfHistogram& fHistogram(TMainForm& Main);
TfConvBW& fConvBW(TMainForm& Main);
TSoftShadowsForm& SoftShadowsForm(TMainForm& Main);
TPickDialog& PickDialog(TMainForm& Main);
TCustomSelectedAreaForm1& CustomSelectedAreaForm1(TMainForm& Main);
