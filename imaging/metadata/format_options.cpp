// The per-format option groups: the defaults taken from IOParamDefaults, the
// paper table of the PostScript and PDF writers, PDF dates, and the DICOM
// properties that live in the record's tag list (transfer syntax, frame time).
#include "imaging/settings/format_options.h"

#include "imaging/metadata/dicom_tags.h"
#include "imaging/settings/io_param_defaults.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// ---- Defaults from the global defaults -----------------------------------------

void TIOTIFFOptions::ResetOptions(const TIOParamDefaults& D) {
  *this = TIOTIFFOptions();
  TIFF_EnableAdjustOrientation = D.EnableAdjustOrientation;
  TIFF_JPEGQuality = D.JPEG_Quality;
}

void TIOJPEGOptions::ResetOptions(const TIOParamDefaults& D) {
  *this = TIOJPEGOptions();
  JPEG_Quality = D.JPEG_Quality;
  JPEG_DCTMethod = D.JPEG_DCTMethod;
  JPEG_Scale = D.JPEG_Scale;
  JPEG_EnableAdjustOrientation = D.EnableAdjustOrientation;
}

void TIODICOMOptions::ResetOptions(const TIOParamDefaults& D) {
  *this = TIODICOMOptions();
  DICOM_Range = D.DICOM_Range;
  DICOM_JPEGQuality = D.JPEG_Quality;
}

void TIOPSDOptions::ResetOptions(const TIOParamDefaults& D) {
  *this = TIOPSDOptions();
  PSD_LoadLayers = D.PSD_LoadLayers;
}

void TIOTGAOptions::ResetOptions(const TIOParamDefaults&) {
  *this = TIOTGAOptions();
  TGA_Date = Date();
}

void TIORAWOptions::ResetOptions(const TIOParamDefaults& D) {
  *this = TIORAWOptions();
  RAW_HalfSize = D.RAW_HalfSize;
  RAW_QuickInterpolate = D.RAW_QuickInterpolate;
  RAW_Interpolation = D.RAW_Interpolation;
  RAW_UseAutoWB = D.RAW_UseAutoWB;
  RAW_UseCameraWB = D.RAW_UseCameraWB;
  RAW_GetEmbeddedJpeg = D.RAW_GetEmbeddedJpeg;
  RAW_EmbeddedJpegLoading = D.RAW_EmbeddedJpegLoading;
  RAW_EmbeddedJpegMinWidth = D.RAW_EmbeddedJpegMinWidth;
  RAW_EmbeddedJpegMinHeight = D.RAW_EmbeddedJpegMinHeight;
  RAW_AutoAdjustColors = D.RAW_AutoAdjustColors;
}

// ---- Paper sizes ---------------------------------------------------------------

namespace {

struct TPaper {
  TIOPDFPaperSize Size;
  int32_t Width, Height;  // points, as the table lists them
};

// In lookup order: the first exact match wins.
constexpr TPaper kPapers[] = {
    {iepA0, 2380, 3368},    {iepA1, 1684, 2380},     {iepA2, 1190, 1684},    {iepA3, 842, 1190},
    {iepA4, 595, 842},      {iepA5, 421, 595},       {iepA6, 297, 421},      {iepB5, 501, 709},
    {iepLetter, 612, 792},  {iepLegal, 612, 1008},   {iepLedger, 1224, 792}, {iepTabloid, 792, 1224},
    {iepAuto, 0, 0},
};

// Ledger and Tabloid share one sheet, so its orientation tells nothing.
bool IsLedgerSheet(int32_t W, int32_t H) { return std::max(W, H) == 1224 && std::min(W, H) == 792; }

}  // namespace

void IEPaperSizeDims(TIOPDFPaperSize Size, bool Landscape, int32_t& Width, int32_t& Height) {
  Width = 0;
  Height = 0;
  for (const TPaper& p : kPapers)
    if (p.Size == Size) {
      Width = p.Width;
      Height = p.Height;
      break;
    }
  if (Landscape) std::swap(Width, Height);
}

TIOPDFPaperSize IEPaperSizeFromDims(int32_t Width, int32_t Height) {
  for (const TPaper& p : kPapers)
    if (p.Width == Width && p.Height == Height) return p.Size;
  return iepUnknown;
}

TIOPDFPaperSize TIOPSOptions::PS_PaperSize() const {
  const TIOPDFPaperSize size = IEPaperSizeFromDims(PS_PaperWidth, PS_PaperHeight);
  return size == iepAuto ? iepUnknown : size;
}

void TIOPSOptions::SetPS_PaperSize(TIOPDFPaperSize Value) {
  if (Value == iepAuto || Value == iepUnknown) return;
  IEPaperSizeDims(Value, false, PS_PaperWidth, PS_PaperHeight);
}

TIEPageLayout TIOPDFOptions::PDF_PaperLayout() const {
  if (IsLedgerSheet(PDF_PaperWidth, PDF_PaperHeight)) return ielPortrait;
  return PDF_PaperHeight < PDF_PaperWidth ? ielLandscape : ielPortrait;
}

void TIOPDFOptions::SetPDF_PaperLayout(TIEPageLayout Value) {
  if (IsLedgerSheet(PDF_PaperWidth, PDF_PaperHeight)) return;
  if ((Value == ielLandscape && PDF_PaperWidth < PDF_PaperHeight) ||
      (Value == ielPortrait && PDF_PaperHeight < PDF_PaperWidth))
    std::swap(PDF_PaperWidth, PDF_PaperHeight);
}

TIOPDFPaperSize TIOPDFOptions::PDF_PaperSize() const {
  if (PDF_PaperLayout() == ielLandscape) return IEPaperSizeFromDims(PDF_PaperHeight, PDF_PaperWidth);
  return IEPaperSizeFromDims(PDF_PaperWidth, PDF_PaperHeight);
}

void TIOPDFOptions::SetPDF_PaperSize(TIOPDFPaperSize Value) {
  if (Value == iepUnknown) return;
  const bool turn = PDF_PaperLayout() == ielLandscape && Value != iepLedger && Value != iepTabloid;
  IEPaperSizeDims(Value, turn, PDF_PaperWidth, PDF_PaperHeight);
}

// ---- PDF dates -----------------------------------------------------------------

namespace {

// The decimal number of Text[From .. From + Count - 1] (0-based); false when a
// character is missing or not a digit.
bool DigitsAt(const String& Text, int From, int Count, Word& Value) {
  if (From + Count > Text.size()) return false;
  uint32_t v = 0;
  for (int i = From; i < From + Count; ++i) {
    const char16_t c = Text.at(i).unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + uint32_t(c - u'0');
  }
  Value = Word(v);
  return true;
}

}  // namespace

TDateTime IEPDFDateToDateTime(const String& Text) {
  String s = Text.trimmed();
  if (s.size() > 2 && s.at(1) == QChar(u':')) s.remove(0, 2);
  Word year, month, day, hour, minute, second;
  if (!DigitsAt(s, 0, 4, year) || !DigitsAt(s, 4, 2, month) || !DigitsAt(s, 6, 2, day) ||
      !DigitsAt(s, 8, 2, hour) || !DigitsAt(s, 10, 2, minute) || !DigitsAt(s, 12, 2, second))
    return 0;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time)) return 0;
  return date + time;
}

// ---- DICOM transfer syntax and frame time --------------------------------------

namespace {

constexpr uint16_t kMetaGroup = 0x0002, kTransferSyntax = 0x0010;
constexpr uint16_t kAcquisitionGroup = 0x0018, kCineRate = 0x0040, kFrameTime = 0x1063;
constexpr uint16_t kGeneralGroup = 0x0008, kRecommendedFrameRate = 0x2144;

// By TIEDicomCompression ordinal.
const char* const kTransferSyntaxUIDs[] = {
    "1.2.840.10008.1.2",      "1.2.840.10008.1.2.1",    "1.2.840.10008.1.2.2",    "1.2.840.10008.1.2.5",
    "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51",
    "1.2.840.10008.1.2.4.91", "1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.100",
};
constexpr int kTransferSyntaxCount = int(sizeof(kTransferSyntaxUIDs) / sizeof(kTransferSyntaxUIDs[0]));

// A positive integer tag value (DICOM pads texts with blanks or a zero), else 0.
int32_t PositiveIntegerTag(const TIEDicomTags& Tags, uint16_t Group, uint16_t Element) {
  int32_t v = 0;
  if (!TryStrToInt(Trim(Tags.GetTagString(Group, Element)), v) || v <= 0) return 0;
  return v;
}

// A decimal text with "." or "," as its mark; 0 when unreadable.
double DecimalTag(const TIEDicomTags& Tags, uint16_t Group, uint16_t Element) {
  String s = Trim(Tags.GetTagString(Group, Element));
  double v = 0;
  if (TryStrToFloat(s, v)) return v;
  const int comma = s.indexOf(QChar(u','));
  if (comma >= 0) {
    s[comma] = QChar(u'.');
  } else {
    const int dot = s.indexOf(QChar(u'.'));
    if (dot < 0) return 0;
    s[dot] = QChar(u',');
  }
  if (TryStrToFloat(s, v)) return v;
  return 0;
}

}  // namespace

TIEDicomCompression TIOParams::DICOM_Compression() const {
  if (fDICOM_Tags == nullptr) return fDICOM_Compression;
  const String uid = Trim(fDICOM_Tags->GetTagString(kMetaGroup, kTransferSyntax));
  for (int i = 0; i < kTransferSyntaxCount; ++i)
    if (uid == QLatin1String(kTransferSyntaxUIDs[i])) return TIEDicomCompression(i);
  return fDICOM_Compression;
}

void TIOParams::SetDICOM_Compression(TIEDicomCompression Value) {
  fDICOM_Compression = Value;
  if (fDICOM_Tags == nullptr) return;
  const String uid = int(Value) < kTransferSyntaxCount ? String::fromLatin1(kTransferSyntaxUIDs[Value]) : String();
  // A list that already names this syntax keeps its tag as stored, so a
  // record read and written again gives the same bytes.
  String named = fDICOM_Tags->GetTagString(kMetaGroup, kTransferSyntax);
  if (!uid.isEmpty() && named.remove(QChar(u'\0')).trimmed() == uid) return;
  fDICOM_Tags->SetTagString(kMetaGroup, kTransferSyntax, uid, true);
}

double TIOParams::DICOM_FrameTime() {
  const TIEDicomTags& tags = *DICOM_Tags();
  if (const int32_t rate = PositiveIntegerTag(tags, kAcquisitionGroup, kCineRate)) return 1000.0 / rate;
  if (const int32_t rate = PositiveIntegerTag(tags, kGeneralGroup, kRecommendedFrameRate)) return 1000.0 / rate;
  return DecimalTag(tags, kAcquisitionGroup, kFrameTime);
}

void TIOParams::SetDICOM_FrameTime(double Value) {
  TIEDicomTags& tags = *DICOM_Tags();
  // Only a positive time gives a rate; one so short that its rate leaves the
  // 32-bit range leaves the rate tags as they are.
  const double rate = Value > 0 ? std::nearbyint(1000.0 / Value) : -1;
  if (rate >= 0 && rate <= double(std::numeric_limits<int32_t>::max())) {
    const String text = IntToStr(int32_t(rate));
    if (PositiveIntegerTag(tags, kAcquisitionGroup, kCineRate) > 0)
      tags.SetTagString(kAcquisitionGroup, kCineRate, text, true);
    if (PositiveIntegerTag(tags, kGeneralGroup, kRecommendedFrameRate) > 0)
      tags.SetTagString(kGeneralGroup, kRecommendedFrameRate, text, true);
  }
  String text = FloatToStrF(Value, ffGeneral, 15, 0, TFormatSettings::Invariant());
  text.replace(QChar(u','), QChar(u'.'));
  tags.SetTagString(kAcquisitionGroup, kFrameTime, text, true);
}
