// The parameters preview dialog ("Parameters Preview") of the I/O
// components: a page of save options per format (JPEG, TIFF, GIF, BMP, PNG,
// JPEG 2000, PDF), the image beside what it becomes when written with the
// options of the page shown and read back, and the size that takes. OK puts
// the options into the record; Cancel leaves it as it was. The result is
// worked out on a copy shrunk to at most kParamsPreviewEdge pixels, so that
// a change shows at once. The start-up installs the dialog
// (IEParamsPreviewDialogInitialization).
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_params_preview.h"
#include "imaging/metadata/io_params.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class TVazuzAdView;

constexpr int32_t kParamsPreviewEdge = 640;

// The file type a page writes, and the page of a file type (-1: none).
TIOFileType IEParamsPreviewPageType(int32_t Page);
int32_t IEParamsPreviewPageOf(TIOFileType FileType);

class TIEParamsPreviewForm : public QDialog {
 public:
  // Request's bitmap and record must outlive the form; neither is changed
  // before Accept.
  explicit TIEParamsPreviewForm(const TIEParamsPreviewRequest& Request, QWidget* Parent = nullptr);
  ~TIEParamsPreviewForm() override;

  // False when none of Pages (TPreviewParams bits) can be shown.
  bool SetPages(uint8_t Pages);
  // The file type of the page shown.
  TIOFileType ShownType() const;
  // The result view shows the shrunk copy written and read back again.
  void RefreshPreview();
  // The page's options written into Params.
  void StoreOptions(TIOParams& Params) const;

  TVazuzAdView* OriginalView = nullptr;
  TVazuzAdView* ResultView = nullptr;
  QTabWidget* PagesTabs = nullptr;
  QLabel* ResultSize = nullptr;
  QCheckBox* LockPreview = nullptr;
  QPushButton* ApplyButton = nullptr;
  QSpinBox* JpegQuality = nullptr;
  QCheckBox* JpegProgressive = nullptr;
  QCheckBox* JpegOptimalHuffman = nullptr;
  QComboBox* TiffCompression = nullptr;
  QSpinBox* TiffJpegQuality = nullptr;
  QCheckBox* GifInterlaced = nullptr;
  QComboBox* BmpCompression = nullptr;
  QSpinBox* PngCompression = nullptr;
  QCheckBox* PngInterlaced = nullptr;
  QSpinBox* J2000Rate = nullptr;  // percent of the uncompressed size
  QComboBox* PdfCompression = nullptr;
  QComboBox* PdfPaperSize = nullptr;

 private:
  void BuildPages(bool Simplified);
  void LoadOptions(const TIOParams& Params);
  // A control changed: the preview follows unless it is locked.
  void OptionsChanged();

  const TIEParamsPreviewRequest& fRequest;
  TIEBitmap fSmall;
  bool fReduced = false;
  QTimer* fRefresh = nullptr;
  bool fLoading = false;
};

class TIEParamsPreviewDialogs : public TIEParamsPreviewDialog {
 public:
  TIEParamsPreviewAnswer Execute(const TIEParamsPreviewRequest& Request) override;
};

void IEParamsPreviewDialogInitialization();
void IEParamsPreviewDialogFinalization();
