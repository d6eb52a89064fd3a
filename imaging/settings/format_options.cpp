// The per-format option groups: the defaults taken from IOParamDefaults, the
// paper table of the PostScript and PDF writers, PDF dates.
#include "imaging/settings/format_options.h"

#include "imaging/settings/io_param_defaults.h"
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
