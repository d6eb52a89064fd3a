// The parameters preview dialog: its pages of save options, the result of
// writing the shrunk copy with them and reading it back, and the answer.
#include "imaging/view/params_preview_dialog.h"

#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/preview_pane.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/font.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The pages in the order of the preview-params bits (ppJPEG = 1 ... ppPDF = 7).
struct TPageInfo {
  const char* Title;
  TIOFileType FileType;
};
constexpr TPageInfo kPages[] = {{"JPEG", ioJPEG}, {"TIFF", ioTIFF}, {"GIF", ioGIF},       {"BMP", ioBMP},
                                {"PNG", ioPNG},   {"JPEG 2000", ioJP2}, {"PDF", ioPDF}};
constexpr int32_t kPageCount = int32_t(std::size(kPages));

// TIFF compressions the page offers, as shown.
const std::pair<const char*, TIOTIFFCompression> kTiffCompressions[] = {
    {"None", ioTIFF_UNCOMPRESSED}, {"LZW", ioTIFF_LZW},       {"PackBits", ioTIFF_PACKBITS},
    {"Deflate", ioTIFF_DEFLATE},   {"JPEG", ioTIFF_JPEG},     {"CCITT Group 4 fax", ioTIFF_G4FAX},
    {"CCITT Group 3 fax (2D)", ioTIFF_G3FAX2D},
};
const std::pair<const char*, TIOPDFCompression> kPdfCompressions[] = {
    {"None", ioPDF_UNCOMPRESSED}, {"Run length", ioPDF_RLE}, {"CCITT Group 4 fax", ioPDF_G4FAX},
    {"CCITT Group 3 fax (2D)", ioPDF_G3FAX2D}, {"JPEG", ioPDF_JPEG}, {"LZW", ioPDF_LZW},
};
const std::pair<const char*, TIOPDFPaperSize> kPaperSizes[] = {
    {"A0", iepA0}, {"A1", iepA1}, {"A2", iepA2},         {"A3", iepA3},       {"A4", iepA4},
    {"A5", iepA5}, {"A6", iepA6}, {"B5", iepB5},         {"Letter", iepLetter}, {"Legal", iepLegal},
    {"Ledger", iepLedger},        {"Tabloid", iepTabloid}, {"Fit to the image", iepAuto},
};

template <class T, size_t N>
QComboBox* Combo(QWidget* Parent, const char* Name, const std::pair<const char*, T> (&Items)[N]) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QString::fromLatin1(Name));
  for (const auto& [text, value] : Items) c->addItem(QString::fromLatin1(text), int(value));
  return c;
}

void SelectData(QComboBox* Box, int Value) {
  const int at = Box->findData(Value);
  if (at >= 0) Box->setCurrentIndex(at);
}

QSpinBox* Spin(QWidget* Parent, const char* Name, int Min, int Max) {
  auto* s = new QSpinBox(Parent);
  s->setObjectName(QString::fromLatin1(Name));
  s->setRange(Min, Max);
  return s;
}

QCheckBox* Check(QWidget* Parent, const char* Name, const char* Text) {
  auto* c = new QCheckBox(QString::fromLatin1(Text), Parent);
  c->setObjectName(QString::fromLatin1(Name));
  return c;
}

}  // namespace

TIOFileType IEParamsPreviewPageType(int32_t Page) {
  return Page >= 0 && Page < kPageCount ? kPages[Page].FileType : TIOFileType(0);
}

int32_t IEParamsPreviewPageOf(TIOFileType FileType) {
  if (FileType == ioJ2K) FileType = ioJP2;
  for (int32_t p = 0; p < kPageCount; ++p)
    if (kPages[p].FileType == FileType) return p;
  return -1;
}

TIEParamsPreviewForm::TIEParamsPreviewForm(const TIEParamsPreviewRequest& Request, QWidget* Parent)
    : QDialog(Parent), fRequest(Request) {
  setObjectName(QStringLiteral("ParamsPreviewForm"));
  setWindowTitle(QStringLiteral("Parameters Preview"));
  const TFont* font = Request.Font ? Request.Font : IEGetGlobalSettings()->DefaultDialogFont();
  if (font) setFont(font->ToQFont());

  // The copy the result is worked out on.
  TIEBitmap* original = Request.Bitmap;
  const int32_t w = original->Width(), h = original->Height();
  const double scale = std::min(1.0, double(kParamsPreviewEdge) / std::max({w, h, 1}));
  const int32_t sw = std::max(1, int32_t(std::lround(w * scale))), sh = std::max(1, int32_t(std::lround(h * scale)));
  fReduced = sw != w || sh != h;
  if (!fReduced) {
    fSmall.Assign(original);
  } else {
    // Shrunk in colour: the writers convert what their options need.
    TIEBitmap colour;
    colour.Assign(original);
    if (colour.PixelFormat() != ie24RGB) colour.SetPixelFormat(ie24RGB);
    fSmall.Allocate(sw, sh, ie24RGB);
    IEResampleFastLinear24(&colour, &fSmall, {}, nullptr);
  }

  auto* top = new QVBoxLayout(this);
  auto* views = new QHBoxLayout;
  const auto makeView = [&](const char* Name) {
    TVazuzAdView* v = MakePreviewPane(this, Name, QSize(160, 120));
    views->addWidget(v, 1);
    return v;
  };
  OriginalView = makeView("OriginalView");
  ResultView = makeView("ResultView");
  OriginalView->Assign(&fSmall);
  top->addLayout(views, 3);
  ResultSize = new QLabel(this);
  ResultSize->setObjectName(QStringLiteral("ResultSize"));
  ResultSize->setAlignment(Qt::AlignRight);
  top->addWidget(ResultSize);

  PagesTabs = new QTabWidget(this);
  PagesTabs->setObjectName(QStringLiteral("PagesTabs"));
  BuildPages(Request.Simplified);
  top->addWidget(PagesTabs, 2);

  auto* lower = new QHBoxLayout;
  LockPreview = Check(this, "LockPreview", "Lock preview");
  LockPreview->setToolTip(QStringLiteral("The result stays as it is until Apply"));
  LockPreview->setChecked(Request.DefaultLockPreview);
  lower->addWidget(LockPreview);
  lower->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ApplyButton = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
  ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
  ApplyButton->setVisible(Request.ApplyButton);
  lower->addWidget(buttons);
  top->addLayout(lower);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ApplyButton, &QPushButton::clicked, this, [this] { RefreshPreview(); });
  connect(LockPreview, &QCheckBox::toggled, this, [this](bool Locked) {
    if (!Locked) RefreshPreview();
  });
  connect(PagesTabs, &QTabWidget::currentChanged, this, [this] { OptionsChanged(); });

  // Writing a copy takes a moment; a burst of changes waits for the last.
  fRefresh = new QTimer(this);
  fRefresh->setSingleShot(true);
  fRefresh->setInterval(120);
  connect(fRefresh, &QTimer::timeout, this, [this] { RefreshPreview(); });

  LoadOptions(*Request.Params);
  resize(760, 600);
}

TIEParamsPreviewForm::~TIEParamsPreviewForm() = default;

void TIEParamsPreviewForm::BuildPages(bool Simplified) {
  const auto page = [&](int32_t Index) {
    auto* w = new QWidget(PagesTabs);
    w->setObjectName(QString::fromLatin1(kPages[Index].Title).remove(u' ') + QStringLiteral("Page"));
    auto* form = new QFormLayout(w);
    // A quality or a level needs no more than its own width.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    PagesTabs->addTab(w, QString::fromLatin1(kPages[Index].Title));
    return form;
  };
  QFormLayout* f = page(0);
  JpegQuality = Spin(this, "JpegQuality", 1, 100);
  JpegProgressive = Check(this, "JpegProgressive", "Progressive");
  JpegOptimalHuffman = Check(this, "JpegOptimalHuffman", "Optimal Huffman tables");
  f->addRow(QStringLiteral("Quality:"), JpegQuality);
  f->addRow(JpegProgressive);
  f->addRow(JpegOptimalHuffman);
  f = page(1);
  TiffCompression = Combo(this, "TiffCompression", kTiffCompressions);
  TiffJpegQuality = Spin(this, "TiffJpegQuality", 1, 100);
  f->addRow(QStringLiteral("Compression:"), TiffCompression);
  f->addRow(QStringLiteral("JPEG quality:"), TiffJpegQuality);
  f = page(2);
  GifInterlaced = Check(this, "GifInterlaced", "Interlaced");
  f->addRow(GifInterlaced);
  f = page(3);
  BmpCompression = Combo(this, "BmpCompression",
                         {std::pair{"None", ioBMP_UNCOMPRESSED}, std::pair{"Run length (RLE)", ioBMP_RLE}});
  f->addRow(QStringLiteral("Compression:"), BmpCompression);
  f = page(4);
  PngCompression = Spin(this, "PngCompression", 0, 9);
  PngInterlaced = Check(this, "PngInterlaced", "Interlaced");
  f->addRow(QStringLiteral("Compression level:"), PngCompression);
  f->addRow(PngInterlaced);
  f = page(5);
  J2000Rate = Spin(this, "J2000Rate", 1, 100);
  J2000Rate->setSuffix(QStringLiteral(" %"));
  f->addRow(QStringLiteral("Size of the uncompressed:"), J2000Rate);
  f = page(6);
  PdfCompression = Combo(this, "PdfCompression", kPdfCompressions);
  PdfPaperSize = Combo(this, "PdfPaperSize", kPaperSizes);
  f->addRow(QStringLiteral("Compression:"), PdfCompression);
  f->addRow(QStringLiteral("Paper size:"), PdfPaperSize);
  // The simplified pages keep each format's main option.
  if (Simplified) {
    const auto forms = PagesTabs->findChildren<QFormLayout*>();
    for (QWidget* extra : std::initializer_list<QWidget*>{JpegProgressive, JpegOptimalHuffman, TiffJpegQuality,
                                                          PngInterlaced, PdfPaperSize}) {
      extra->setVisible(false);
      for (QFormLayout* form : forms)
        if (QWidget* label = form->labelForField(extra)) label->setVisible(false);
    }
  }
  for (QSpinBox* s : {JpegQuality, TiffJpegQuality, PngCompression, J2000Rate})
    connect(s, &QSpinBox::valueChanged, this, [this] { OptionsChanged(); });
  for (QCheckBox* c : {JpegProgressive, JpegOptimalHuffman, GifInterlaced, PngInterlaced})
    connect(c, &QCheckBox::toggled, this, [this] { OptionsChanged(); });
  for (QComboBox* c : {TiffCompression, BmpCompression, PdfCompression, PdfPaperSize})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { OptionsChanged(); });
}

void TIEParamsPreviewForm::LoadOptions(const TIOParams& P) {
  fLoading = true;
  JpegQuality->setValue(std::clamp(P.JPEG_Quality, 1, 100));
  JpegProgressive->setChecked(P.JPEG_Progressive);
  JpegOptimalHuffman->setChecked(P.JPEG_OptimalHuffman);
  SelectData(TiffCompression, P.TIFF_Compression);
  TiffJpegQuality->setValue(std::clamp(P.TIFF_JPEGQuality, 1, 100));
  GifInterlaced->setChecked(P.GIF_Interlaced);
  SelectData(BmpCompression, P.BMP_Compression);
  PngCompression->setValue(std::clamp(P.PNG_Compression, 0, 9));
  PngInterlaced->setChecked(P.PNG_Interlaced);
  J2000Rate->setValue(std::clamp(int(std::lround(P.J2000_Rate * 100)), 1, 100));
  SelectData(PdfCompression, P.PDF_Compression);
  SelectData(PdfPaperSize, P.PDF_PaperSize());
  fLoading = false;
}

void TIEParamsPreviewForm::StoreOptions(TIOParams& P) const {
  P.JPEG_Quality = JpegQuality->value();
  P.JPEG_Progressive = JpegProgressive->isChecked();
  P.JPEG_OptimalHuffman = JpegOptimalHuffman->isChecked();
  P.TIFF_Compression = TIOTIFFCompression(TiffCompression->currentData().toInt());
  P.TIFF_JPEGQuality = TiffJpegQuality->value();
  P.GIF_Interlaced = GifInterlaced->isChecked();
  P.BMP_Compression = TIOBMPCompression(BmpCompression->currentData().toInt());
  P.PNG_Compression = PngCompression->value();
  P.PNG_Interlaced = PngInterlaced->isChecked();
  P.J2000_Rate = J2000Rate->value() / 100.0;
  P.PDF_Compression = TIOPDFCompression(PdfCompression->currentData().toInt());
  P.SetPDF_PaperSize(TIOPDFPaperSize(PdfPaperSize->currentData().toInt()));
}

bool TIEParamsPreviewForm::SetPages(uint8_t Pages) {
  // Nothing or ppAUTO alone: the page of the record's own format.
  if ((Pages & ~1u) == 0) {
    const int32_t own = IEParamsPreviewPageOf(fRequest.Params->FileType);
    if (own < 0) return false;
    Pages = uint8_t(1u << (own + 1));
  }
  int32_t first = -1;
  for (int32_t p = 0; p < kPageCount; ++p) {
    const bool shown = (Pages >> (p + 1)) & 1u;
    PagesTabs->setTabVisible(p, shown);
    if (shown && first < 0) first = p;
  }
  if (first < 0) return false;
  // The record's own format first when it is among them.
  const int32_t own = IEParamsPreviewPageOf(fRequest.Params->FileType);
  PagesTabs->setCurrentIndex(own >= 0 && ((Pages >> (own + 1)) & 1u) ? own : first);
  RefreshPreview();
  return true;
}

TIOFileType TIEParamsPreviewForm::ShownType() const { return IEParamsPreviewPageType(PagesTabs->currentIndex()); }

void TIEParamsPreviewForm::OptionsChanged() {
  if (fLoading || LockPreview->isChecked()) return;
  fRefresh->start();
}

void TIEParamsPreviewForm::RefreshPreview() {
  fRefresh->stop();
  const TIOFileType type = ShownType();
  TIEBitmap copy;
  copy.Assign(&fSmall);
  TMemoryStream written;
  auto writer = TVazuzAdIO::CreateFromBitmap(&copy);
  StoreOptions(*writer->Params());
  writer->SetDefaultDitherMethod(fRequest.DitherMethod);
  String why;
  try {
    writer->SaveToStream(&written, type);
    if (writer->Aborting()) why = writer->LastError();
  } catch (const std::exception& e) {
    why = String::fromUtf8(e.what());
  }
  const TIEFileFormatInfo* info = IEFormatInfoFromType(type);
  const String name = info ? info->FullName : String::fromLatin1(kPages[PagesTabs->currentIndex()].Title);
  if (!why.isEmpty() || written.Size() == 0) {
    ResultView->Assign(&fSmall);
    ResultSize->setText(name + QStringLiteral(": cannot be written (") + (why.isEmpty() ? QStringLiteral("no data") : why) +
                        u')');
    return;
  }
  // What a reader makes of it; a document no reader takes shows the copy.
  TIEBitmap back;
  written.SetPosition(0);
  auto reader = TVazuzAdIO::CreateFromBitmap(&back);
  bool read = false;
  try {
    read = reader->LoadFromStream(&written) && back.Width() > 0;
  } catch (const std::exception&) {
    read = false;
  }
  ResultView->Assign(read ? &back : &fSmall);
  String text = name + QStringLiteral(": ") + QLocale().toString(written.Size()) + QStringLiteral(" bytes");
  if (fReduced)
    text += QStringLiteral(" (a copy of %1 x %2 pixels)").arg(fSmall.Width()).arg(fSmall.Height());
  ResultSize->setText(text);
}

TIEParamsPreviewAnswer TIEParamsPreviewDialogs::Execute(const TIEParamsPreviewRequest& Request) {
  if (!Request.Bitmap || !Request.Params || Request.Bitmap->Width() < 1 || Request.Bitmap->Height() < 1)
    return TIEParamsPreviewAnswer::Refused;
  TIEParamsPreviewForm form(Request, QApplication::activeWindow());
  if (!form.SetPages(Request.Pages)) return TIEParamsPreviewAnswer::Refused;
  if (form.exec() != QDialog::Accepted) return TIEParamsPreviewAnswer::Cancelled;
  form.StoreOptions(*Request.Params);
  return TIEParamsPreviewAnswer::Accepted;
}

namespace {
TIEParamsPreviewDialogs gParamsPreviewDialogs;
}  // namespace

void IEParamsPreviewDialogInitialization() { IESetParamsPreviewDialog(&gParamsPreviewDialogs); }
void IEParamsPreviewDialogFinalization() { IESetParamsPreviewDialog(nullptr); }
