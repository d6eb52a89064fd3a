// The image-information window: everything the Viewer knows about one file
// (a general text, the EXIF thumbnail, the EXIF and GPS values, the IPTC
// record-2 fields, the XMP packet as a tree and as text, PNG text chunks and
// a histogram), the editing of the EXIF and IPTC cells of a JPEG and their
// write-back without recompression, and the exports of the grids.
//
// The window remembers the file it was filled from and every save writes
// into that file, whatever the main window has selected by then.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <vector>

class QComboBox;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class THistogramBox;
class TIOParams;
class TVazuzAdView;
struct TExifTagEdit;

class TImageInfoForm : public QDialog {
  Q_OBJECT

 public:
  explicit TImageInfoForm(QWidget* Parent = nullptr);
  ~TImageInfoForm() override;

  // Reads FileName's parameters and thumbnail into the window and fills
  // every page. False, with the grids emptied, for a file that does not read
  // as an image; the message says why.
  bool FillFromFile(const String& FileName, String* Error = nullptr);
  const String& SourceFile() const { return fSourceFile; }
  TIOParams* Params() const;

  // Grid rows as the window numbers them: the EXIF grid's rows 1 to 95, the
  // IPTC grid's rows 1 to 31 (row 0 is the header of both).
  String ExifCell(int Row) const;
  void SetExifCell(int Row, const String& Text);
  String IptcCell(int Row) const;
  void SetIptcCell(int Row, const String& Text);
  bool ExifRowEditable(int Row) const;

  // The page shown: 0 EXIF, 1 IPTC, 2 XMP, 3 Other, 4 Histogram.
  void SetPage(int Index);

  // The commands.
  void SaveEXIFinfoClick();
  void SaveIPTCinfoClick();
  void ShowInGoogleMapsClick();
  void PickupImageGeoInfoClick();
  void SaveEXIFIPTCtoCSVClick();
  void SaveXMPToFileClick();
  void CopyToClipboardGeneral1Click();
  void CopyToClipboardEXIFIPTCOther1Click();
  // The thumbnail's menu: the EXIF thumbnail saved beside the file as
  // "<name>_thumb.jpg", or made anew from the image (160 pixels wide) and
  // written into the file.
  void SaveEXIFThumbnail1Click();
  void UpdateEXIFThumbnailClick();

  // The web-map address of the position in the EXIF grid's latitude and
  // longitude cells, built from the numbers they hold; an empty address
  // when a cell is not a number or a reference letter is not N, S, E or W.
  QUrl WebMapUrl() const;

  // Called when the GPS picker chose a position: rows 58 to 66 take it.
  void SetGpsPosition(double Latitude, double Longitude);

  QPlainTextEdit* Memo1 = nullptr;
  TVazuzAdView* VazuzAdView1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QTableWidget* StringGrid1 = nullptr;  // EXIF
  QTableWidget* StringGrid2 = nullptr;  // IPTC
  QTreeWidget* TreeView1 = nullptr;
  QPlainTextEdit* XMPRichEdit = nullptr;
  QTableWidget* StringGrid3 = nullptr;  // Other
  QPlainTextEdit* OtherRichEdit = nullptr;
  QComboBox* ComboBox1 = nullptr;  // channel
  QComboBox* ComboBox2 = nullptr;  // style
  THistogramBox* HistogramBox1 = nullptr;
  QToolButton* CopyButton = nullptr;
  QToolButton* SaveButton = nullptr;
  QToolButton* SaveEXIFinfo = nullptr;
  QToolButton* SaveIPTCinfo = nullptr;
  QToolButton* ShowInGoogleMaps = nullptr;
  QToolButton* PickupImageGeoInfo = nullptr;
  QToolButton* CloseButton1 = nullptr;

 signals:
  // A save wrote SourceFile: the views that show it should read it again.
  void FileWritten(const String& FileName);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildPages();
  void ReadParameters();
  void ReadIPTCInfo();
  void ReadXMPInfo();
  void ReadOtherInfo();
  void UpdateHistogram();
  void UpdateEditability();
  void UpdateMapButton();
  void GridEdited(QTableWidget* Grid);
  // The edits of the EXIF cells the user changed since the grid was filled;
  // false (and a message) for a rating or GPS cell that is not a number.
  bool ChangedExifEdits(std::vector<TExifTagEdit>& Edits, String& Error) const;
  bool IsJpeg() const;

  String fSourceFile;
  // The EXIF grid's texts as filled from the file (or last saved into it).
  QStringList fFilledExif;
  bool fFilling = false;
};

// The one window of the program, made at the first call.
TImageInfoForm* GetImageInfoForm(QWidget* Parent = nullptr);
