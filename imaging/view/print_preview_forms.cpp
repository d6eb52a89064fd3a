#include "imaging/view/print_preview_forms.h"

#include "imaging/io/ie_printer.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/canvas.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

namespace {

// Preview pages are drawn at this resolution and scaled by the preview.
constexpr int32_t kPreviewDpi = 100;
constexpr double kCmPerInch = 2.54;

QDoubleSpinBox* NumberEdit(const char* Name, double Min, double Max, int Decimals, QWidget* Parent) {
  auto* e = new QDoubleSpinBox(Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setRange(Min, Max);
  e->setDecimals(Decimals);
  e->setSingleStep(Decimals > 1 ? 0.1 : 1.0);
  return e;
}

QSpinBox* CountEdit(const char* Name, int32_t Min, int32_t Max, int32_t Value, QWidget* Parent) {
  auto* e = new QSpinBox(Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setRange(Min, Max);
  e->setValue(Value);
  return e;
}

// The form's default button (Caption, named Name, running Act) and Cancel.
QHBoxLayout* ActionButtons(QDialog* Form, const QString& Caption, const char* Name, const std::function<void()>& Act) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  const TOkCancelButtons b = AddOkCancelButtons(Form, buttons, Caption, QStringLiteral("Cancel"), Name, false);
  QObject::connect(b.Ok, &QPushButton::clicked, Form, Act);
  return buttons;
}

bool ShowsCm(TIEDialogsMeasureUnit Unit) { return Unit == ieduCm || Unit == ieduSelectableDefCm; }
bool Selectable(TIEDialogsMeasureUnit Unit) { return Unit == ieduSelectableDefInches || Unit == ieduSelectableDefCm; }

}  // namespace

String TIEPrintPreviewForm::PdfFileEntry() { return QStringLiteral("PDF file"); }

TIEPrintPreviewForm::TIEPrintPreviewForm(TIEPrintPreviewRequest Job, QWidget* Parent)
    : QDialog(Parent), fJob(std::move(Job)), fPreviewPrinter(QPrinter::ScreenResolution) {
  setObjectName(fJob.Maxi ? QStringLiteral("MaxiPrintPreviewForm")
                          : fJob.Thumbnails ? QStringLiteral("MultiPrintPreviewForm")
                                            : QStringLiteral("PrintPreviewForm"));
  setWindowTitle(fJob.Caption);
  if (const TFont* font = IEGetGlobalSettings()->DefaultDialogFont()) setFont(font->ToQFont());
  auto* layout = new QHBoxLayout(this);
  fPreviewPrinter.setPageLayout(IEPrinter().Printer().pageLayout());
  PreviewWidget = new QPrintPreviewWidget(&fPreviewPrinter, this);
  PreviewWidget->setObjectName(QStringLiteral("PreviewWidget"));
  PreviewWidget->setMinimumSize(360, 420);
  connect(PreviewWidget, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { PaintPreview(p); });
  layout->addWidget(PreviewWidget, 1);

  auto* side = new QVBoxLayout;
  layout->addLayout(side);

  auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
  auto* printerForm = new QFormLayout(printerBox);
  PrinterCombo = new QComboBox(printerBox);
  PrinterCombo->setObjectName(QStringLiteral("PrinterCombo"));
  PrinterCombo->addItems(QPrinterInfo::availablePrinterNames());
  PrinterCombo->addItem(PdfFileEntry());
  PdfFileEdit = new QLineEdit(printerBox);
  PdfFileEdit->setObjectName(QStringLiteral("PdfFileEdit"));
  printerForm->addRow(QStringLiteral("Printer:"), PrinterCombo);
  printerForm->addRow(QStringLiteral("PDF file:"), PdfFileEdit);
  side->addWidget(printerBox);
  const QPrinter& current = IEPrinter().Printer();
  if (current.outputFormat() == QPrinter::PdfFormat || PrinterCombo->count() == 1) {
    PrinterCombo->setCurrentText(PdfFileEntry());
    PdfFileEdit->setText(current.outputFileName());
  } else {
    PrinterCombo->setCurrentText(current.printerName());
  }

  auto* layoutBox = new QGroupBox(QStringLiteral("Layout"), this);
  auto* form = new QFormLayout(layoutBox);
  UnitCombo = new QComboBox(layoutBox);
  UnitCombo->setObjectName(QStringLiteral("UnitCombo"));
  UnitCombo->addItems({QStringLiteral("Inches"), QStringLiteral("Centimeters")});
  const TIEDialogsMeasureUnit unit = IEGetGlobalSettings()->DialogMeasureUnit();
  UnitCombo->setCurrentIndex(ShowsCm(unit) ? 1 : 0);
  UnitCombo->setEnabled(Selectable(unit));
  form->addRow(QStringLiteral("Units:"), UnitCombo);
  MarginLeftEdit = NumberEdit("MarginLeftEdit", 0, 100, 2, layoutBox);
  MarginTopEdit = NumberEdit("MarginTopEdit", 0, 100, 2, layoutBox);
  MarginRightEdit = NumberEdit("MarginRightEdit", 0, 100, 2, layoutBox);
  MarginBottomEdit = NumberEdit("MarginBottomEdit", 0, 100, 2, layoutBox);
  form->addRow(QStringLiteral("Left margin:"), MarginLeftEdit);
  form->addRow(QStringLiteral("Top margin:"), MarginTopEdit);
  form->addRow(QStringLiteral("Right margin:"), MarginRightEdit);
  form->addRow(QStringLiteral("Bottom margin:"), MarginBottomEdit);
  PositionCombo = new QComboBox(layoutBox);
  PositionCombo->setObjectName(QStringLiteral("PositionCombo"));
  PositionCombo->addItems({QStringLiteral("Top left"), QStringLiteral("Top"), QStringLiteral("Top right"),
                           QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
                           QStringLiteral("Bottom left"), QStringLiteral("Bottom"), QStringLiteral("Bottom right")});
  SizeCombo = new QComboBox(layoutBox);
  SizeCombo->setObjectName(QStringLiteral("SizeCombo"));
  SizeCombo->addItems({QStringLiteral("Normal"), QStringLiteral("Fit to page"), QStringLiteral("Stretch to page"),
                       QStringLiteral("Fill page"), QStringLiteral("Specified size"), QStringLiteral("Multiple pages")});
  WidthEdit = NumberEdit("WidthEdit", 0, 1000, 2, layoutBox);
  HeightEdit = NumberEdit("HeightEdit", 0, 1000, 2, layoutBox);
  GammaEdit = NumberEdit("GammaEdit", 0.1, 10, 2, layoutBox);
  if (fJob.Thumbnails) {
    // Several images: a grid of thumbnails, or one image a page laid out
    // as a single one is.
    ThumbnailsCheck = new QCheckBox(QStringLiteral("Print thumbnails"), layoutBox);
    ThumbnailsCheck->setObjectName(QStringLiteral("ThumbnailsCheck"));
    form->addRow(ThumbnailsCheck);
    ColumnsEdit = CountEdit("ColumnsEdit", 1, 100, 1, layoutBox);
    RowsEdit = CountEdit("RowsEdit", 1, 100, 1, layoutBox);
    SpacingEdit = NumberEdit("SpacingEdit", 0, 10, 2, layoutBox);
    form->addRow(QStringLiteral("Columns:"), ColumnsEdit);
    form->addRow(QStringLiteral("Rows:"), RowsEdit);
    form->addRow(QStringLiteral("Spacing:"), SpacingEdit);
  }
  form->addRow(QStringLiteral("Position:"), PositionCombo);
  form->addRow(QStringLiteral("Size:"), SizeCombo);
  form->addRow(QStringLiteral("Width:"), WidthEdit);
  form->addRow(QStringLiteral("Height:"), HeightEdit);
  form->addRow(QStringLiteral("Gamma:"), GammaEdit);
  side->addWidget(layoutBox);
  side->addStretch(1);

  side->addLayout(ActionButtons(this, QStringLiteral("Print"), "PrintButton", [this] { PrintButtonClick(); }));

  ReadParams();
  const auto changed = [this] {
    if (fReading) return;
    WriteParams();
    PreviewWidget->updatePreview();
  };
  for (QDoubleSpinBox* e : findChildren<QDoubleSpinBox*>())
    connect(e, &QDoubleSpinBox::valueChanged, this, changed);
  for (QSpinBox* e : findChildren<QSpinBox*>()) connect(e, &QSpinBox::valueChanged, this, changed);
  for (QComboBox* c : {PositionCombo, SizeCombo}) connect(c, &QComboBox::currentIndexChanged, this, changed);
  if (ThumbnailsCheck) connect(ThumbnailsCheck, &QCheckBox::toggled, this, changed);
  connect(UnitCombo, &QComboBox::currentIndexChanged, this, [this] { ShowUnit(); });
  connect(PrinterCombo, &QComboBox::currentIndexChanged, this, [this] {
    PdfFileEdit->setEnabled(PrinterCombo->currentText() == PdfFileEntry());
    SelectPrinter();
    fPreviewPrinter.setPageLayout(IEPrinter().Printer().pageLayout());
    PreviewWidget->updatePreview();
  });
  PdfFileEdit->setEnabled(PrinterCombo->currentText() == PdfFileEntry());

  const TIOPrintPreviewParams& p = *fJob.Params;
  const int32_t w = fJob.Maxi ? p.MaxiDlgWidth : p.DlgWidth, h = fJob.Maxi ? p.MaxiDlgHeight : p.DlgHeight;
  if (w > 0 && h > 0) resize(w, h);
  if (fJob.Maxi) move(0, 0);
}

TIEPrintPreviewForm::~TIEPrintPreviewForm() = default;

double TIEPrintPreviewForm::UnitFactor() const { return UnitCombo->currentIndex() == 1 ? 1.0 / kCmPerInch : 1.0; }

void TIEPrintPreviewForm::ShowUnit() {
  // The record keeps inches; the edits show the chosen unit.
  if (fReading) return;
  WriteParams();
  ReadParams();
}

void TIEPrintPreviewForm::ReadParams() {
  fReading = true;
  const TIOPrintPreviewParams& p = *fJob.Params;
  fShownFactor = UnitFactor();
  const QString suffix = UnitCombo->currentIndex() == 1 ? QStringLiteral(" cm") : QStringLiteral(" in");
  const auto show = [&](QDoubleSpinBox* e, double Inches) {
    e->setSuffix(suffix);
    e->setValue(Inches / fShownFactor);
  };
  show(MarginLeftEdit, p.MarginLeft);
  show(MarginTopEdit, p.MarginTop);
  show(MarginRightEdit, p.MarginRight);
  show(MarginBottomEdit, p.MarginBottom);
  if (fJob.Thumbnails) {
    ThumbnailsCheck->setChecked(p.PrintThumbnails);
    ColumnsEdit->setValue(p.ThumbnailColumns);
    RowsEdit->setValue(p.ThumbnailRows);
    show(SpacingEdit, p.ThumbnailSpacing);
  }
  PositionCombo->setCurrentIndex(p.Position);
  SizeCombo->setCurrentIndex(p.Size);
  show(WidthEdit, std::max(p.Width, 0.0));
  show(HeightEdit, std::max(p.Height, 0.0));
  GammaEdit->setValue(p.Gamma);
  fReading = false;
}

void TIEPrintPreviewForm::WriteParams() {
  TIOPrintPreviewParams& p = *fJob.Params;
  p.MarginLeft = MarginLeftEdit->value() * fShownFactor;
  p.MarginTop = MarginTopEdit->value() * fShownFactor;
  p.MarginRight = MarginRightEdit->value() * fShownFactor;
  p.MarginBottom = MarginBottomEdit->value() * fShownFactor;
  if (fJob.Thumbnails) {
    p.PrintThumbnails = ThumbnailsCheck->isChecked();
    p.ThumbnailColumns = ColumnsEdit->value();
    p.ThumbnailRows = RowsEdit->value();
    p.ThumbnailSpacing = SpacingEdit->value() * fShownFactor;
  }
  p.Position = TIOPrintPreviewPosition(PositionCombo->currentIndex());
  p.Size = TIOPrintPreviewSize(SizeCombo->currentIndex());
  p.Width = WidthEdit->value() * fShownFactor;
  p.Height = HeightEdit->value() * fShownFactor;
  p.Gamma = GammaEdit->value();
}

void TIEPrintPreviewForm::SelectPrinter() {
  TIEPrinter& printer = IEPrinter();
  if (PrinterCombo->currentText() == PdfFileEntry())
    printer.SelectPdfFile(PdfFileEdit->text());
  else
    printer.SelectQueue(PrinterCombo->currentText());
}

void TIEPrintPreviewForm::PaintPreview(QPrinter* Printer) {
  const QRect area = Printer->pageLayout().paintRectPixels(Printer->resolution());
  const QSizeF inches = Printer->pageLayout().paintRect(QPageLayout::Inch).size();
  QImage page(qMax(1, qRound(inches.width() * kPreviewDpi)), qMax(1, qRound(inches.height() * kPreviewDpi)),
              QImage::Format_RGB32);
  page.fill(Qt::white);
  String failure;
  {
    TCanvas canvas(&page);
    try {
      fJob.Draw(&canvas, kPreviewDpi, double(page.width()) / kPreviewDpi, double(page.height()) / kPreviewDpi);
    } catch (const std::exception& e) {
      // A layout that leaves no room shows as its reason on an empty page.
      failure = QString::fromLocal8Bit(e.what());
    }
  }
  QPainter painter(Printer);
  painter.drawImage(QRect(0, 0, area.width(), area.height()), page);
  const TIOPrintPreviewParams& p = *fJob.Params;
  const double sx = double(area.width()) / page.width() * kPreviewDpi;
  const double sy = double(area.height()) / page.height() * kPreviewDpi;
  painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0, Qt::DotLine));
  painter.drawRect(QRectF(p.MarginLeft * sx, p.MarginTop * sy, area.width() - (p.MarginLeft + p.MarginRight) * sx,
                          area.height() - (p.MarginTop + p.MarginBottom) * sy));
  if (!failure.isEmpty()) {
    painter.setPen(Qt::red);
    painter.drawText(QRect(0, 0, area.width(), area.height()), Qt::AlignCenter | Qt::TextWordWrap, failure);
  }
}

void TIEPrintPreviewForm::PrintButtonClick() {
  WriteParams();
  if (PrinterCombo->currentText() == PdfFileEntry() && PdfFileEdit->text().trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("Please give the name of the PDF file to print to."), mtWarning, {mbOK});
    return;
  }
  SelectPrinter();
  TIEPrinter& printer = IEPrinter();
  printer.SetTitle(fJob.TaskName);
  try {
    fJob.Draw(nullptr, -1, -1.0, -1.0);
  } catch (const std::exception& e) {
    if (printer.Printing()) printer.EndDoc();
    MessageDlg(QStringLiteral("The image could not be printed: ") + QString::fromLocal8Bit(e.what()), mtError,
               {mbOK});
    return;
  }
  accept();
}

void TIEPrintPreviewForm::done(int Result) {
  TIOPrintPreviewParams& p = *fJob.Params;
  if (fJob.Maxi) {
    p.MaxiDlgMaximized = isMaximized();
    if (!isMaximized()) p.MaxiDlgWidth = width(), p.MaxiDlgHeight = height();
  } else {
    p.DlgMaximized = isMaximized();
    if (!isMaximized()) p.DlgWidth = width(), p.DlgHeight = height();
  }
  QDialog::done(Result);
}

namespace {

// The preview of a sheet at most this many pixels on its longer side.
constexpr int32_t kSheetPreviewEdge = 360;

}  // namespace

TIESaveSheetsForm::TIESaveSheetsForm(TIEPrintPreviewRequest Job, QWidget* Parent)
    : QDialog(Parent), fJob(std::move(Job)) {
  setObjectName(QStringLiteral("SaveSheetsForm"));
  setWindowTitle(fJob.Caption);
  if (const TFont* font = IEGetGlobalSettings()->DefaultDialogFont()) setFont(font->ToQFont());
  auto* layout = new QHBoxLayout(this);
  SheetPreview = new QLabel(this);
  SheetPreview->setObjectName(QStringLiteral("SheetPreview"));
  SheetPreview->setMinimumSize(kSheetPreviewEdge, kSheetPreviewEdge);
  SheetPreview->setAlignment(Qt::AlignCenter);
  layout->addWidget(SheetPreview, 1);
  auto* side = new QVBoxLayout;
  layout->addLayout(side);
  auto* form = new QFormLayout;
  side->addLayout(form);
  const TIOPrintPreviewParams& p = *fJob.Params;
  FileNameEdit = new QLineEdit(this);
  FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
  HeadingEdit = new QLineEdit(fJob.Heading ? *fJob.Heading : String(), this);
  HeadingEdit->setObjectName(QStringLiteral("HeadingEdit"));
  SheetWidthEdit = CountEdit("SheetWidthEdit", 1, 30000, p.ContactSheetWidth, this);
  SheetHeightEdit = CountEdit("SheetHeightEdit", 1, 30000, p.ContactSheetHeight, this);
  SheetMarginsEdit = CountEdit("SheetMarginsEdit", 0, 10000, p.ContactSheetMargins, this);
  SheetSpacingEdit = CountEdit("SheetSpacingEdit", 0, 10000, p.ContactSheetSpacing, this);
  ColumnsEdit = CountEdit("ColumnsEdit", 1, 100, p.ThumbnailColumns, this);
  RowsEdit = CountEdit("RowsEdit", 1, 100, p.ThumbnailRows, this);
  form->addRow(QStringLiteral("File name:"), FileNameEdit);
  form->addRow(QStringLiteral("Heading:"), HeadingEdit);
  form->addRow(QStringLiteral("Width (pixels):"), SheetWidthEdit);
  form->addRow(QStringLiteral("Height (pixels):"), SheetHeightEdit);
  form->addRow(QStringLiteral("Margins (pixels):"), SheetMarginsEdit);
  form->addRow(QStringLiteral("Spacing (pixels):"), SheetSpacingEdit);
  form->addRow(QStringLiteral("Columns:"), ColumnsEdit);
  form->addRow(QStringLiteral("Rows:"), RowsEdit);
  side->addStretch(1);
  side->addLayout(ActionButtons(this, QStringLiteral("Save"), "SaveButton", [this] { SaveButtonClick(); }));
  for (QSpinBox* e : findChildren<QSpinBox*>()) connect(e, &QSpinBox::valueChanged, this, [this] { ShowSheet(); });
  connect(HeadingEdit, &QLineEdit::textChanged, this, [this] { ShowSheet(); });
  ShowSheet();
}

void TIESaveSheetsForm::WriteParams() {
  TIOPrintPreviewParams& p = *fJob.Params;
  p.ContactSheetWidth = SheetWidthEdit->value();
  p.ContactSheetHeight = SheetHeightEdit->value();
  p.ContactSheetMargins = SheetMarginsEdit->value();
  p.ContactSheetSpacing = SheetSpacingEdit->value();
  p.ThumbnailColumns = ColumnsEdit->value();
  p.ThumbnailRows = RowsEdit->value();
  if (fJob.Heading) *fJob.Heading = HeadingEdit->text();
}

void TIESaveSheetsForm::ShowSheet() {
  WriteParams();
  const TIOPrintPreviewParams& p = *fJob.Params;
  const double scale = double(kSheetPreviewEdge) / std::max(p.ContactSheetWidth, p.ContactSheetHeight);
  QImage sheet(std::max(1, int(p.ContactSheetWidth * scale)), std::max(1, int(p.ContactSheetHeight * scale)),
               QImage::Format_RGB32);
  sheet.fill(Qt::white);
  String failure;
  {
    TCanvas canvas(&sheet);
    try {
      fJob.Draw(&canvas, 1, sheet.width(), sheet.height());
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
  }
  if (!failure.isEmpty()) {
    QPainter painter(&sheet);
    painter.setPen(Qt::red);
    painter.drawText(sheet.rect(), Qt::AlignCenter | Qt::TextWordWrap, failure);
  }
  SheetPreview->setPixmap(QPixmap::fromImage(sheet));
}

void TIESaveSheetsForm::SaveButtonClick() {
  WriteParams();
  const String name = FileNameEdit->text().trimmed();
  if (name.isEmpty()) {
    MessageDlg(QStringLiteral("Please give the name of the first image file."), mtWarning, {mbOK});
    return;
  }
  try {
    fJob.Save(name);
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("The contact sheets could not be saved: ") + QString::fromLocal8Bit(e.what()), mtError,
               {mbOK});
    return;
  }
  accept();
}

bool TIEPrintPreviewForms::Execute(const TIEPrintPreviewRequest& Request) {
  if (Request.SaveSheets) {
    TIESaveSheetsForm form(Request);
    if (Request.Params->DlgMaximized) form.setWindowState(Qt::WindowMaximized);
    return form.exec() == QDialog::Accepted;
  }
  TIEPrintPreviewForm form(Request);
  if (Request.Maxi ? Request.Params->MaxiDlgMaximized : Request.Params->DlgMaximized) {
    if (!Request.Maxi && !Request.Thumbnails)
      form.setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    form.setWindowState(Qt::WindowMaximized);
  }
  return form.exec() == QDialog::Accepted;
}

namespace {
TIEPrintPreviewForms gForms;
}

void IEPrintPreviewFormsInitialization() { IESetPrintPreviewDialogs(&gForms); }

void IEPrintPreviewFormsFinalization() { IESetPrintPreviewDialogs(nullptr); }
