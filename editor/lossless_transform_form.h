// The Editor's lossless JPEG transform window (Tools > Lossless Transform):
// the document's file rotated, mirrored, transposed or cropped without
// decoding its image data, written beside the source as
// <name>_LosslessTransform<ext> or over the source itself. "Original" shows
// the document, "Result" the file last written.
//
// OK closes the document only when a transform of this showing succeeded,
// so the window behind it never shows a file that changed under it; a
// document with unsaved edits keeps them and is closed through the usual
// question, never marked as saved.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDateTime>
#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TMainForm;
class TVazuzAdView;

// The written file of Source: its folder, its name without the first
// occurrence of its extension, "_LosslessTransform" and the extension.
String LosslessTransformFileName(const String& Source);
// The transform code (0 none .. 8 rotate 270 degrees) that makes a photo of
// EXIF orientation Orientation upright; 0 for 1 and for values outside 1..8.
uint8_t TransformForOrientation(int32_t Orientation);

class TLossLessTransformForm : public QDialog {
  Q_OBJECT
 public:
  explicit TLossLessTransformForm(TMainForm& Main);

  QGroupBox *TransformationRadioGroup = nullptr, *CopyMarkersRadioGroup = nullptr, *ViewRadioGroup = nullptr;
  QButtonGroup *fTransformation = nullptr, *fCopyMarkers = nullptr, *fView = nullptr;
  QCheckBox *CheckBoxGrayScale = nullptr, *CheckBoxUpdateEXIF = nullptr, *CheckBoxKeeporiginalimage = nullptr,
            *CheckBoxKeepmodifieddatetime = nullptr;
  TVazuzAdView *VazuzAdView1 = nullptr, *VazuzAdView2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton *TransformButton = nullptr, *ResetButton = nullptr, *OKButton = nullptr, *CancelButton = nullptr;

  // The copy-markers choice: 0 none, 1 comments, 2 all.
  uint8_t CopyMarkers = 2;
  QDateTime Modifieddatetime;

  // Writes the transformed file; true when it succeeded.
  bool TransformButtonClick();
  void ResetButtonClick();
  void TransformationRadioGroupClick();
  void ViewRadioGroupClick();
  // Whether a transform of the present showing succeeded.
  bool Transformed() const { return fTransformed; }

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TVazuzAdView* MakeView(const String& Name);
  TMainForm& fMain;
  bool fTransformed = false;
  // Where the rectangle of "Zoom && Select" started, in bitmap pixels.
  QPoint fSelectFrom;
  bool fSelecting = false;
};

// Tools > Lossless Transform on the active document.
void RunLosslessTransform(TMainForm& Main);
