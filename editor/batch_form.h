// The batch set-up window: where the images come from, which actions run on
// them, whether and how they are converted and where the results go. It
// changes no image itself; the batch runner (batch_runner.h) shows it, reads
// its controls while it runs and keeps it until the program ends, so its
// settings last between showings (they are not stored).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QStringList>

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
class QSpinBox;
class QToolButton;
class QAction;
class TMainForm;

// A column of radio buttons with an item index, each button named "Item"
// and its index so that tests can click it.
class TBatchRadioGroup : public QWidget {
 public:
  TBatchRadioGroup(const char* Name, const String& Caption, const QStringList& Items, int32_t Columns,
                   QWidget* Parent);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t Index);
  String Text() const;
  QGroupBox* Box = nullptr;
  QButtonGroup* Buttons = nullptr;
};

class TBatchForm : public QDialog {
  Q_OBJECT
  // The files the chosen source lists, joined by "|".
  Q_PROPERTY(QString Pictures READ PicturesText)
 public:
  enum TSource { sOpenedFiles = 0, sFolder = 1, sFavorites = 2 };
  enum TGoWith { gwActions = 0, gwActionsConverting = 1, gwConverting = 2 };

  // The one window, made on first use as a child of Main.
  static TBatchForm& Instance(TMainForm& Main);

  TBatchRadioGroup* GoWithRadioGroup = nullptr;
  QComboBox* SourceComboBox1 = nullptr;
  QToolButton* BrowseButton1 = nullptr;
  QAction* ReloadFolder1 = nullptr;
  QLineEdit* SourceEdit = nullptr;
  QGroupBox* ActionsGroupBox = nullptr;
  QComboBox* ActionComboBox1 = nullptr;
  QPushButton *AddToListButton = nullptr, *RemoveFromListButton = nullptr;
  QListWidget* ActionListJvListBox = nullptr;
  QGroupBox* DestinationGroupBox = nullptr;
  QLineEdit* edtOutputFolder = nullptr;
  QToolButton* BrowseButton2 = nullptr;
  QComboBox* cmbOutputTypeFilter = nullptr;
  QComboBox *cmbTIFF_Compression = nullptr, *cmbPNG_Compression = nullptr, *cmbJPEG_Quality = nullptr,
            *cmbBMP_Compression = nullptr, *cmbPCX_Compression = nullptr, *cmbPDF_Compression = nullptr;
  QCheckBox* KeepOriginalFile = nullptr;
  QPushButton *OkButton = nullptr, *CancelButton = nullptr;
  // Resize.
  QGroupBox* ResizeImageGroupBox = nullptr;
  QSpinBox *edtWidth = nullptr, *edtHeight = nullptr;
  QComboBox *ComboBox2 = nullptr, *ComboBox3 = nullptr, *cmbFilter = nullptr;
  QCheckBox *CheckBoxWidth = nullptr, *CheckBoxHeight = nullptr, *cbAspectRatio = nullptr;
  // Brightness and contrast.
  QGroupBox* BrightnessContrastGroupBox = nullptr;
  TBatchRadioGroup *BrightnessRadioGroup = nullptr, *ContrastRadioGroup = nullptr;
  QSpinBox* Edit1 = nullptr;
  // Gamma.
  QGroupBox* GammaCorrectionGroupBox = nullptr;
  QSlider* TrackBar1 = nullptr;
  QLineEdit* GammaValue = nullptr;
  QCheckBox *GammaRedChannel = nullptr, *GammaGreenChannel = nullptr, *GammaBlueChannel = nullptr;
  // Blur and sharpen.
  QGroupBox* BlurSharpenGroupBox = nullptr;
  QRadioButton *BlurRadioButton = nullptr, *SharpenRadioButton = nullptr;
  QSpinBox *BlurValue = nullptr, *WindowSizeValue = nullptr;
  QSlider* TrackBar2 = nullptr;
  QLineEdit* SharpendAmplitudeValue = nullptr;
  // HSL.
  QGroupBox* HSLGroupBox = nullptr;
  QSlider *TrackBar3 = nullptr, *TrackBar4 = nullptr, *TrackBar5 = nullptr;
  QLabel *HueValue = nullptr, *SaturationValue = nullptr, *LuminosityValue = nullptr;
  // Colours.
  QGroupBox* ImageColorsGroupBox = nullptr;
  QComboBox* cmbOutputColor = nullptr;
  // Metadata.
  TBatchRadioGroup* MetadataRadioGroup = nullptr;
  // Lossless transform.
  QWidget* LosslessPanel = nullptr;
  TBatchRadioGroup *TransformationRadioGroup = nullptr, *CopyMarkersRadioGroup = nullptr;
  QCheckBox *CheckBoxGrayScale = nullptr, *CheckBoxUpdateEXIF = nullptr, *CheckBoxKeeporiginalimage = nullptr,
            *CheckBoxCloseafterTransform = nullptr, *CheckBoxKeepmodifieddatetime = nullptr;

  // Target size as text, written by the batch's resize.
  String PixelsW, PixelsH;
  // The files of the chosen folder or favourites list, for one showing.
  QStringList Pictures;
  // The run counter for the numbered names of results that would overwrite:
  // +1 on every confirmed run, 0 again when the source changes.
  int32_t BatchIncNumbering = 0;

  void OkButtonStatus();
  // Lists a folder's image files into Pictures.
  void CreateImageList(const String& Folder);
  // Reads a favourites list into Pictures.
  void CreateImageList2(const String& FileName);
  // The output extension with its dot, from the chosen type's mask.
  String OutputExtension() const;
  QStringList ActionList() const;
  // Selects Action in the action box and shows its panel.
  void SelectAction(const String& Action);
  QString PicturesText() const { return Pictures.join(u'|'); }

  void GoWithRadioGroupClick();
  void SourceComboBox1Change();
  void BrowseButton1Click();
  void ReloadFolder1Click();
  void BrowseButton2Click();
  void SameasSource1Click();
  void AddToListButtonClick();
  void RemoveFromListButtonClick();
  void ActionListJvListBoxDblClick();
  void ActionComboBox1Change();
  void cbAspectRatioClick();
  void CheckBoxWidthClick();
  void CheckBoxHeightClick();
  void GammaChannelClick();
  void TransformationRadioGroupClick();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  explicit TBatchForm(TMainForm& Main);
  void BuildSource(class QVBoxLayout* Column);
  void BuildActions(class QVBoxLayout* Column);
  void BuildPanels(class QVBoxLayout* Panels);
  void BuildDestination(class QVBoxLayout* Column);
  TMainForm& fMain;
};

// The names of the batch's actions in the action box's order.
const QStringList& BatchActions();
