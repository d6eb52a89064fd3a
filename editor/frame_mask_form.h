// The Editor's frame mask window (Image > Effects > Frame Mask): a grey
// picture from the "Mask" folder beside the program, or from a folder the
// user chooses, is stretched over the document as a soft frame. The light
// parts of the mask cover the picture in the mask's own colour, the dark
// parts let it show through; a mask whose corner is black is turned over
// first, so that the frame's edge is the light side unless "Invert Mask"
// asks for the other.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class TIEBitmap;
class TVazuzAdMView;
class TVazuzAdView;

// The resampling filters of the filter list, in the order of TResampleFilter.
const QStringList& FrameMaskFilterNames();

// Lays Mask (any size, stretched to Image's size with Filter) over Image.
// Invert turns the mask over; a mask whose top-left pixel is black is also
// turned over when Invert is off. Image becomes 24-bit RGB.
void ApplyFrameMask(TIEBitmap& Image, TIEBitmap& Mask, int32_t Filter, bool Invert);

class TFrameForm1 : public QDialog {
  Q_OBJECT
  // The file names of the masks listed, joined by "|".
  Q_PROPERTY(QString Masks READ MaskNames)
  // Whether a mask is laid over the preview.
  Q_PROPERTY(bool Applied READ MaskApplied)
 public:
  explicit TFrameForm1(QWidget* Parent);
  ~TFrameForm1() override;

  TVazuzAdMView* VazuzAdMView1 = nullptr;
  TVazuzAdView* VazuzAdView1 = nullptr;
  QComboBox* FilterComboBox = nullptr;
  QCheckBox* InvertCheckBox = nullptr;
  QPushButton *BrowseButton = nullptr, *OkButton = nullptr, *CancelButton = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  // The document's image the masks are laid over.
  void SetImage(TIEBitmap* Image);
  // Lists the pictures of Folder; the files that do not read as pictures
  // are named in one message.
  void FillFromFolder(const String& Folder);
  void BrowseButtonClick();
  // Shows the document with mask Index laid over it.
  void VazuzAdMView1ImageSelect(int32_t Index);
  // Whether a mask is laid over the preview.
  bool MaskApplied() const { return fApplied; }
  String MaskNames() const;

 private:
  std::unique_ptr<TIEBitmap> fImage;
  std::vector<String> fFiles;
  String fFolder;
  bool fApplied = false;
};
