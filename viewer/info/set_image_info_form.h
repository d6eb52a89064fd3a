// The set image info window: one set of EXIF texts, an XP rating, a GPS
// position and IPTC fields written into many JPEG files at once, without
// recompressing them. An empty cell leaves that field as each file has it;
// the word "<clear>" in a cell removes the field from every file. IPTC
// datasets and records without a row are kept. A file that cannot be
// written is reported with its name, and the user chooses to go on or stop.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class QToolButton;

// The cell text that empties a field on purpose.
inline const String SetImageInfoClearWord = QStringLiteral("<clear>");
inline constexpr int SetImageInfoExifRows = 19;

// What the grids hold: the 19 EXIF rows and the 31 IPTC rows, in row order.
struct TSetImageInfoValues {
  QStringList Exif;
  QStringList Iptc;
};

// Checks the cells that must be numbers before any file is touched; false
// with a message naming the row.
bool CheckSetImageInfoValues(const TSetImageInfoValues& Values, String& Error);

enum class TSetImageInfoOutcome { Written, Skipped, Failed };

// Writes Values into FileName when its extension is ".jpg", ".jpeg" or ".jpe"
// (any case); other files are skipped unread. Failed comes with the reason.
TSetImageInfoOutcome SetImageInfoOnFile(const String& FileName, const TSetImageInfoValues& Values, String& Error);

class TSetImageInfoForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSetImageInfoForm(QWidget* Parent = nullptr);

  // Readies the window for the files Paths: the list shown, the grids kept
  // from the last use, Go enabled once a cell is edited.
  void Prepare(const QStringList& Paths);
  void GoandSaveEXIFIPTCInfoClick();
  void PickupImageGeoInfoClick();
  void SetGpsPosition(double Latitude, double Longitude);

  // Row numbers as the window shows them: EXIF rows 1 to 19, IPTC 1 to 31.
  void SetExifCell(int Row, const String& Text);
  void SetIptcCell(int Row, const String& Text);
  String ExifCell(int Row) const;
  TSetImageInfoValues Values() const;

  QTabWidget* PageControl1 = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QTableWidget* StringGrid2 = nullptr;
  QLabel* HintLabel = nullptr;
  QProgressBar* Progress1 = nullptr;
  QTableWidget* VST1 = nullptr;
  QToolButton* GoandSaveEXIFIPTCInfo = nullptr;
  QToolButton* PickupImageGeoInfo = nullptr;
  QToolButton* CloseButton1 = nullptr;

 signals:
  void FileWritten(const String& FileName);
  void FileFailed(const String& FileName);

 private:
  void SetRunning(bool Running);
  QStringList fPaths;
  bool fFilling = false;
};

TSetImageInfoForm* GetSetImageInfoForm(QWidget* Parent = nullptr);
