// The document frame of TIEPDFBuilder: the fixed objects, pages, the
// one-pass save with its cross-reference table and trailer, and the unit's
// paper, point and date helpers.
#include "imaging/documents/pdf_builder.h"

#include "imaging/documents/pdf_objects.h"
#include "imaging/pixel/buffered_streams.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

#include <QDateTime>
#include <QUuid>

#include <cmath>
#include <cstdio>

namespace {

// Output is gathered in blocks of this size, so the many short pieces of the
// frame do not each reach the file.
constexpr int32_t kSaveBufferSize = 256 * 1024;

std::string Num(int64_t V) { return std::to_string(V); }

// A text string of the document: plain ASCII as it is, anything else as
// UTF-16BE behind its byte-order mark, the form PDF readers take for text
// that 8 bits cannot hold ("??" would stand for a Japanese author otherwise).
TIEPDFStringObject* PDFString(const String& Text) {
  bool ascii = true;
  for (QChar c : Text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) return new TIEPDFStringObject(StringToAnsi(Text));
  std::string utf16("\xFE\xFF", 2);
  for (QChar c : Text) {
    utf16.push_back(char(c.unicode() >> 8));
    utf16.push_back(char(c.unicode() & 0xFF));
  }
  return new TIEPDFStringObject(utf16);
}

std::string TenDigits(int64_t Offset) {
  if (Offset < 0 || Offset > kPDFMaxOffset) throw EIEException("PDF document too large");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%010lld", static_cast<long long>(Offset));
  return buf;
}

// The file identifier: 32 lower-case hexadecimal digits of a new GUID.
std::string NewDocumentId() {
  return QUuid::createUuid().toRfc4122().toHex().toStdString();
}

}  // namespace

TIEPDFBuilder::TIEPDFBuilder() {
  fCatalog = std::make_unique<TIEPDFDictionaryObject>();
  fCatalog->Add("Type", new TIEPDFNameObject("Catalog"));
  AddIndirectObject(fCatalog.get());

  fResources = std::make_unique<TIEPDFDictionaryObject>();
  fResources->DontFree = true;
  auto* procSet = new TIEPDFArrayObject();
  procSet->Add(new TIEPDFNameObject("PDF"));
  procSet->Add(new TIEPDFNameObject("ImageB"));
  fResources->Add("ProcSet", procSet);
  fResources->Add("XObject", new TIEPDFDictionaryObject());
  fResources->Add("Font", new TIEPDFDictionaryObject());
  fResources->Add("ExtGState", new TIEPDFDictionaryObject());
  AddIndirectObject(fResources.get());

  fInfo = std::make_unique<TIEPDFDictionaryObject>();
  AddIndirectObject(fInfo.get());
}

TIEPDFBuilder::~TIEPDFBuilder() = default;

int32_t TIEPDFBuilder::AddIndirectObject(TIEPDFObject* Object) {
  fIndirectObjects.push_back(Object);
  Object->Index = int32_t(fIndirectObjects.size());
  return Object->Index;
}

TIEPDFDictionaryObject* TIEPDFBuilder::ResourceDictionary(const char* Key) const {
  return static_cast<TIEPDFDictionaryObject*>(fResources->Get(Key));
}

int32_t TIEPDFBuilder::AddPage(int32_t PaperWidth, int32_t PaperHeight, int32_t InsertIndex) {
  auto* mediaBox = new TIEPDFArrayObject();
  for (const int64_t v : {int64_t(0), int64_t(0), int64_t(PaperWidth), int64_t(PaperHeight)})
    mediaBox->Add(new TIEPDFIntegerObject(v));
  auto content = std::make_unique<TIEPDFStreamObject>();
  AddIndirectObject(content.get());

  auto page = std::make_unique<TIEPDFDictionaryObject>();
  page->Add("Type", new TIEPDFNameObject("Page"));
  page->Add("Resources", new TIEPDFRefObject(fResources->Index, 0));
  page->Add("MediaBox", mediaBox);
  page->Add("Contents", new TIEPDFRefObject(content->Index, 0));
  AddIndirectObject(page.get());

  const std::array<double, 2> size{double(PaperWidth), double(PaperHeight)};
  int32_t at = int32_t(fPages.size());
  if (InsertIndex >= 0 && InsertIndex < int32_t(fPages.size())) at = InsertIndex;
  fPages.insert(fPages.begin() + at, std::move(page));
  fContentStreams.insert(fContentStreams.begin() + at, std::move(content));
  fPagesSizes.insert(fPagesSizes.begin() + at, size);
  fPageIndex = at;
  return at;
}

int32_t TIEPDFBuilder::AddPage(TIOPDFPaperSize Size, TIEPageLayout Layout, int32_t InsertIndex) {
  int32_t w = 0, h = 0;
  IEPaperSizeDims(Size, Layout == ielLandscape, w, h);
  return AddPage(w, h, InsertIndex);
}

void TIEPDFBuilder::SetCurrentPageIndex(int32_t Value) {
  if (Value == fPageIndex) return;
  if (Value < 0 || Value >= PageCount()) throw EIEException("Invalid page index");
  fPageIndex = Value;
}

void TIEPDFBuilder::RequirePage() const {
  if (fPageIndex < 0 || fPageIndex >= PageCount()) throw EIEException("Invalid page index");
}

void TIEPDFBuilder::AppendPageContent(int32_t PageIndex, const std::string& Text) {
  if (PageIndex < 0 || PageIndex >= PageCount()) throw EIEException("Invalid page index");
  fContentStreams[size_t(PageIndex)]->AddContent(Text);
}

void TIEPDFBuilder::FlipToPageY(int32_t PageIndex, double& Y) const {
  if (PageIndex < 0 || PageIndex >= PageCount()) throw EIEException("Invalid page index");
  Y = fPagesSizes[size_t(PageIndex)][1] - Y;
}

void TIEPDFBuilder::SaveToStream(TStream* fs, const String& Title, const String& Author, const String& Subject,
                                 const String& Keywords, const String& Creator, const String& Producer,
                                 TDateTime CreationDateTime) {
  if (fSaved) throw EIEException("PDF document already saved");
  fSaved = true;

  // Document information.
  const std::pair<const char*, const String*> texts[] = {{"Title", &Title},       {"Author", &Author},
                                                         {"Subject", &Subject},   {"Keywords", &Keywords},
                                                         {"Creator", &Creator},   {"Producer", &Producer}};
  for (const auto& [key, text] : texts)
    if (!text->isEmpty()) fInfo->Add(key, PDFString(*text));
  const String date = IEDateTimeToPDFDate(CreationDateTime == 0 ? Now() : CreationDateTime);
  fInfo->Add("CreationDate", PDFString(date));
  fInfo->Add("ModDate", PDFString(date));

  // Page tree, registered last.
  auto tree = std::make_unique<TIEPDFDictionaryObject>();
  tree->Add("Type", new TIEPDFNameObject("Pages"));
  auto* kids = new TIEPDFArrayObject();
  for (const auto& page : fPages) kids->Add(new TIEPDFRefObject(page->Index, 0));
  tree->Add("Kids", kids);
  tree->Add("Count", new TIEPDFIntegerObject(PageCount()));
  AddIndirectObject(tree.get());
  // The tree lives only for this save: it leaves the list however the save ends.
  struct TDropLast {
    std::vector<TIEPDFObject*>& List;
    ~TDropLast() { List.pop_back(); }
  } dropTree{fIndirectObjects};
  for (const auto& page : fPages) page->Add("Parent", new TIEPDFRefObject(tree->Index, 0));
  fCatalog->Add("Pages", new TIEPDFRefObject(tree->Index, 0));

  TIEBufferedWriteStream out(fs, kSaveBufferSize);
  PDFPut(&out, "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n");
  for (TIEPDFObject* object : fIndirectObjects) {
    object->Position = out.Position();
    if (object->Position > kPDFMaxOffset) throw EIEException("PDF document too large");
    PDFPut(&out, Num(object->Index) + " 0 obj\n");
    object->Write(&out);
    PDFPut(&out, "\nendobj\n");
  }
  const int64_t xref = out.Position();
  const int64_t n = int64_t(fIndirectObjects.size());
  std::string table = std::string("xref\n0 ") + Num(n + 1) + "\n0000000000 65535 f \n";
  for (TIEPDFObject* object : fIndirectObjects) table += TenDigits(object->Position) + " 00000 n \n";
  const std::string id = std::string("<") + NewDocumentId() + ">";
  table += std::string("trailer\n<< /Size ") + Num(n + 1) + "\n/Root 1 0 R\n/Info " + Num(fInfo->Index) + " 0 R\n/ID [" + id +
           std::string(" ") + id + "]>>\nstartxref\n" + Num(xref) + "\n%%EOF\n";
  PDFPut(&out, table);
  if (!out.Flush()) throw EWriteError(QStringLiteral("Stream write error"));
}

void TIEPDFBuilder::SaveToFile(const String& FileName, const String& Title, const String& Author,
                               const String& Subject, const String& Keywords, const String& Creator,
                               const String& Producer, TDateTime CreationDateTime) {
  SafeSaveToFileOrRaise(FileName, [&](TStream& S) {
    SaveToStream(&S, Title, Author, Subject, Keywords, Creator, Producer, CreationDateTime);
  });
}

// ---- Unit functions ----------------------------------------------------------

int32_t IEPixelsToPDFPoints(int32_t Pixels) { return int32_t(std::nearbyint(double(Pixels) / 110.0 * 72.0)); }

String IEPDFTimeZoneTextForBias(int32_t BiasMinutes, const String& Separator) {
  const String sign = BiasMinutes > 0 ? QStringLiteral("-") : QStringLiteral("+");
  const int32_t a = BiasMinutes < 0 ? -BiasMinutes : BiasMinutes;
  const String hh = QStringLiteral("%1").arg(a / 60, 2, 10, QLatin1Char('0'));
  const String mm = QStringLiteral("%1").arg(a % 60, 2, 10, QLatin1Char('0'));
  if (Separator == QStringLiteral("'")) return sign + hh + QStringLiteral("'") + mm + QStringLiteral("'");
  return sign + hh + QStringLiteral(":") + mm;
}

String IEPDFTimeZoneText(const String& Separator) {
  // The bias is what the system adds to local time to reach UTC.
  const int32_t bias = -QDateTime::currentDateTime().offsetFromUtc() / 60;
  return IEPDFTimeZoneTextForBias(bias, Separator);
}

String IEDateTimeToPDFDate(TDateTime DateTime) {
  if (DateTime == 0) return String();
  Word y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDateTime(DateTime, y, mo, d, h, mi, s, ms);
  char buf[64];
  std::snprintf(buf, sizeof buf, "D:%04u%02u%02u%02u%02u%02u", unsigned(y), unsigned(mo), unsigned(d), unsigned(h),
                unsigned(mi), unsigned(s));
  return String::fromLatin1(buf) + IEPDFTimeZoneText(QStringLiteral("'"));
}
