// The print preview forms: a page preview (QPrintPreviewWidget) beside the
// choices of the layout (printer or PDF file, margins, position, size mode,
// specified size, gamma; for several images the grid of thumbnails), which
// the component's printing operations draw. The choices come from and go
// back to the component's print-preview parameters. The start-up installs
// them as the I/O components' print preview dialogs.
#pragma once

#include "imaging/io/io_print_dialogs.h"

#include <QDialog>
#include <QPrinter>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QSpinBox;
class TCanvas;

class TIEPrintPreviewForm : public QDialog {
  Q_OBJECT
 public:
  explicit TIEPrintPreviewForm(TIEPrintPreviewRequest Job, QWidget* Parent = nullptr);
  ~TIEPrintPreviewForm() override;

  // The controls, named for the program's scripted users.
  QPrintPreviewWidget* PreviewWidget = nullptr;
  QComboBox* PrinterCombo = nullptr;
  QLineEdit* PdfFileEdit = nullptr;
  QComboBox* UnitCombo = nullptr;
  QDoubleSpinBox *MarginLeftEdit = nullptr, *MarginTopEdit = nullptr, *MarginRightEdit = nullptr,
                 *MarginBottomEdit = nullptr;
  QComboBox* PositionCombo = nullptr;
  QComboBox* SizeCombo = nullptr;
  QDoubleSpinBox *WidthEdit = nullptr, *HeightEdit = nullptr, *GammaEdit = nullptr;
  QCheckBox* ThumbnailsCheck = nullptr;
  QSpinBox *ColumnsEdit = nullptr, *RowsEdit = nullptr;
  QDoubleSpinBox* SpacingEdit = nullptr;

  // The entry of PrinterCombo that writes a PDF file.
  static String PdfFileEntry();
  // Prints with the choices shown; closes with OK when it printed, else
  // tells why and stays open.
  void PrintButtonClick();

 protected:
  void done(int Result) override;

 private:
  void ReadParams();
  void WriteParams();
  void SelectPrinter();
  void PaintPreview(QPrinter* Printer);
  // Inches per unit shown.
  double UnitFactor() const;
  void ShowUnit();

  TIEPrintPreviewRequest fJob;
  QPrinter fPreviewPrinter;
  double fShownFactor = 1.0;
  bool fReading = false;
};

// The form that saves the frames as contact sheet images: the first sheet
// as it will look beside the sheet's size, margins, spacing, grid and
// heading, and the name of the first file.
class TIESaveSheetsForm : public QDialog {
 public:
  explicit TIESaveSheetsForm(TIEPrintPreviewRequest Job, QWidget* Parent = nullptr);

  QLabel* SheetPreview = nullptr;
  QLineEdit *FileNameEdit = nullptr, *HeadingEdit = nullptr;
  QSpinBox *SheetWidthEdit = nullptr, *SheetHeightEdit = nullptr, *SheetMarginsEdit = nullptr,
           *SheetSpacingEdit = nullptr, *ColumnsEdit = nullptr, *RowsEdit = nullptr;

  // Writes the sheets; closes with OK when they were written, else tells
  // why and stays open.
  void SaveButtonClick();

 private:
  void WriteParams();
  void ShowSheet();

  TIEPrintPreviewRequest fJob;
};

class TIEPrintPreviewForms : public TIEPrintPreviewDialogs {
 public:
  bool Execute(const TIEPrintPreviewRequest& Request) override;
};

void IEPrintPreviewFormsInitialization();
void IEPrintPreviewFormsFinalization();
