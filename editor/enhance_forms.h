// The Editor's enhancement dialogs: tone curves with their presets, the
// automatic enhancement with its three methods, and the colour matching to
// another open document. Each is made on first
// use and kept to the end of the program, keeping its values between uses.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class TIEBitmap;
class TIEColorCurve;
class TVazuzAdView;

class TFormCurves : public QDialog {
 public:
  explicit TFormCurves(QWidget* Parent = nullptr);

  TVazuzAdView* imgPreview = nullptr;
  TIEColorCurve* IEColorCurve1 = nullptr;
  QComboBox *PresetComboBox = nullptr, *ChannelComboBox = nullptr;
  QCheckBox *GuidelinesCheckBox = nullptr, *CursorSightCheckBox = nullptr, *CircularPointsCheckBox = nullptr,
            *SmallPointsCheckBox = nullptr;

  // The names of the "*.acv" files (any case) of the folder "Curves" beside
  // the program, without extension, sorted without regard to case; a
  // missing folder leaves the list as it was.
  void FillPresetList();
  // The folder the presets are read from.
  static String PresetFolder();
};

class TAutoVazuzAdhanceForm : public QDialog {
 public:
  explicit TAutoVazuzAdhanceForm(QWidget* Parent = nullptr);

  QTabWidget* PageControl1 = nullptr;
  TVazuzAdView* VazuzAdView1 = nullptr;
  QLineEdit *SubsampledSizeEdit = nullptr, *SlopeEdit = nullptr, *CutEdit = nullptr, *NeighbourEdit = nullptr,
            *ScaleCountEdit = nullptr, *ScaleCurveEdit = nullptr, *VarianceEdit = nullptr, *ScaleHighEdit = nullptr,
            *GammaEdit = nullptr, *SaturationEdit = nullptr;
  QCheckBox* OnlyLuminanceCheckBox = nullptr;

  // The page's method with the page's values on the processing object of
  // View (the preview, or the document on OK).
  void ApplyPage(int32_t Page, TVazuzAdView& View) const;
  // Takes the preview's snapshot that each Preview button starts from.
  void TakeSnapshot();
  void Preview(int32_t Page);
};

// An integer field's value: 0 when it is empty or no number.
int32_t EnhanceFieldInt(const String& Text);
// A decimal field's value, read with "." or "," as the separator: 0 when it
// is no number.
double EnhanceFieldDouble(const String& Text);

// The dialogs, made on first use with Owner as parent and kept while it lives.
TFormCurves& GetFormCurves(QWidget* Owner);
TAutoVazuzAdhanceForm& GetAutoVazuzAdhanceForm(QWidget* Owner);

class TMatchColorForm : public QDialog {
 public:
  explicit TMatchColorForm(QWidget* Parent = nullptr);

  QLineEdit* TargetEdit = nullptr;
  QComboBox* SourceComboBox = nullptr;
  TVazuzAdView* VazuzAdView1 = nullptr;
  // The documents' images in the order of SourceComboBox, set by the command.
  std::function<TIEBitmap*(int32_t Index)> SourceImage;

  // Target's channels moved to Reference's mean and spread, each channel on
  // its own (both ie24RGB; they may differ in size).
  static void CorrectColor(TIEBitmap* Target, TIEBitmap* Reference);
  void TakeSnapshot();
  void SourceComboBoxSelect(int32_t Index);
};
TMatchColorForm& GetMatchColorForm(QWidget* Owner);
