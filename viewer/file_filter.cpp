// The file filter of the Viewer's lists.
#include "viewer/file_filter.h"

namespace {

const String kAllImages = QStringLiteral(
    "*.TIF|*.TIFF|*.FAX|*.G3N|*.G3F|*.XIF|*.GIF|*.JPG|*.JPEG|*.JPE|*.JIF|*.PCX|*.BMP|*.DIB|*.RLE|*.ICO|*.CUR|*.PNG|"
    "*.DCM|*.DIC|*.DICOM|*.V2|*.WMF|*.EMF|*.TGA|*.TARGA|*.VDA|*.ICB|*.VST|*.PIX|*.PXM|*.PPM|*.PGM|*.PBM|*.WBMP|*.JP2|"
    "*.J2K|*.JPC|*.J2C|*.DCX|*.CRW|*.CR2|*.CR3|*.DNG|*.NEF|*.RAW|*.RAF|*.X3F|*.ORF|*.SRF|*.MRW|*.DCR|*.BAY|*.PEF|"
    "*.SR2|*.ARW|*.KDC|*.MEF|*.3FR|*.K25|*.ERF|*.CAM|*.CS1|*.DC2|*.DCS|*.FFF|*.MDC|*.MOS|*.NRW|*.PTX|*.PXN|*.RDC|"
    "*.RW2|*.RWL|*.IIQ|*.SRW|*.PSD|*.PSB|*.SVG|*.WDP|*.WEBP|*.HDP|*.JXR|*.DDS|*.HEIC|*.HEIF|*.HEICS|*.AVCS|*.HEIFS");
const String kVideo = QStringLiteral("*.AVI|*.MPE|*.MPG|*.MPEG|*.WMV");
const String kRaw = QStringLiteral(
    "*.CRW|*.CR2|*.CR3|*.DNG|*.NEF|*.RAW|*.RAF|*.X3F|*.ORF|*.SRF|*.MRW|*.DCR|*.BAY|*.PEF|*.SR2|*.ARW|*.KDC|*.MEF|"
    "*.3FR|*.K25|*.ERF|*.CAM|*.CS1|*.DC2|*.DCS|*.FFF|*.MDC|*.MOS|*.NRW|*.PTX|*.PXN|*.RDC|*.RW2|*.RWL|*.IIQ|*.SRW");

// The extension of the last path element, from its last dot, upper-cased.
String ExtensionKey(const String& Name) {
  const qsizetype slash = Name.lastIndexOf(u'/');
  const qsizetype dot = Name.lastIndexOf(u'.');
  if (dot < 0 || dot < slash) return {};
  return Name.mid(dot).toUpper();
}

}  // namespace

const std::vector<TFilterPreset>& FilterPresets() {
  static const std::vector<TFilterPreset> presets{
      {QStringLiteral("Custom Filter"), {}},
      {QStringLiteral("All Known Image Formats"), kAllImages},
      {QStringLiteral("All Known Image+Video Formats"), kAllImages + u'|' + kVideo},
      {QStringLiteral("Standard Windows BitMap (*.BMP)"), QStringLiteral("*.BMP")},
      {QStringLiteral("Standard Windows RLE (*.RLE)"), QStringLiteral("*.RLE")},
      {QStringLiteral("Standard Windows DIB (*.DIB)"), QStringLiteral("*.DIB")},
      {QStringLiteral("JPEG (*.JPG;*.JPE;*.JPEG)"), QStringLiteral("*.JPG|*.JPE|*.JPEG")},
      {QStringLiteral("JPEG2000 (*.JP2;*.J2K;*.JPC;*.J2C)"), QStringLiteral("*.JP2|*.J2K|*.JPC|*.J2C")},
      {QStringLiteral("JIF (*.JIF)"), QStringLiteral("*.JIF")},
      {QStringLiteral("MetaFiles (*.EMF;*.WMF)"), QStringLiteral("*.EMF|*.WMF")},
      {QStringLiteral("Icon and Cursor (*.ICO;*.CUR)"), QStringLiteral("*.ICO|*.CUR")},
      {QStringLiteral("Compuserve (*.GIF)"), QStringLiteral("*.GIF")},
      {QStringLiteral("Tif (*.TIF;*.TIFF;*.G3N;*.G3F;*.XIF)"), QStringLiteral("*.TIF|*.TIFF|*.G3N|*.G3F|*.XIF")},
      {QStringLiteral("Truevision (*.TGA;*.VST;*.ICB;*.VDA)"), QStringLiteral("*.TGA|*.VST|*.ICB|*.VDA")},
      {QStringLiteral("ZSoft Paintbrush (*.PCX)"), QStringLiteral("*.PCX")},
      {QStringLiteral("Multipage PCX (*.DCX)"), QStringLiteral("*.DCX")},
      {QStringLiteral("Portable pixel/gray map (*.PPM;*.PGM;*.PBM;*.PXM)"), QStringLiteral("*.PPM|*.PGM|*.PBM|*.PXM")},
      {QStringLiteral("PIX (*.PIX)"), QStringLiteral("*.PIX")},
      {QStringLiteral("Photoshop (*.PSD;*.PSB)"), QStringLiteral("*.PSD|*.PSB")},
      {QStringLiteral("Scalable Vector Graphics (*.SVG)"), QStringLiteral("*.SVG")},
      {QStringLiteral("GFI fax image (*.FAX)"), QStringLiteral("*.FAX")},
      {QStringLiteral("Portable Network Graphic (*.PNG)"), QStringLiteral("*.PNG")},
      {QStringLiteral("Wireless Bitmap (*.WBMP)"), QStringLiteral("*.WBMP")},
      {QStringLiteral("DICOM Bitmap (*.DCM;*.DIC;*.DICOM)"), QStringLiteral("*.DCM|*.DIC|*.DICOM")},
      {QStringLiteral("WebP (*.WEBP)"), QStringLiteral("*.WEBP")},
      {QStringLiteral("Microsoft HD Photo and JPEG XR (*.WDP;*.HDP;*.JXR)"), QStringLiteral("*.WDP|*.HDP|*.JXR")},
      {QStringLiteral("WIC (*.DDS;*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS)"),
       QStringLiteral("*.DDS|*.HEIC|*.HEIF|*.HEICS|*.AVCS|*.HEIFS")},
      {QStringLiteral("Camera RAW (*.CRW;*.CR2;*.CR3;*.NEF;*.RAW..)"), kRaw},
      {QStringLiteral("Video (*.AVI;*.MPE;*.MPG;*.MPEG;*.WMV)"), kVideo},
  };
  return presets;
}

QStringList SplitFilterPatterns(const String& Filter) {
  // As a delimited-text reader splits: a pattern ends at a blank or a bar;
  // blanks around a bar are skipped, so "A | B" is two patterns, while
  // "A||B" and a final bar give empty ones.
  QStringList patterns;
  const String text = Filter.toUpper();
  const qsizetype n = text.size();
  auto blank = [&](qsizetype i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= u' '; };
  qsizetype i = 0;
  while (blank(i)) ++i;
  while (i < n) {
    String piece;
    if (text[i] == u'"') {
      // A quoted pattern; a doubled quote inside stands for one.
      ++i;
      while (i < n) {
        if (text[i] == u'"') {
          if (i + 1 < n && text[i + 1] == u'"') {
            piece += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        piece += text[i++];
      }
    } else {
      const qsizetype start = i;
      while (i < n && text[i].unicode() > u' ' && text[i] != u'|') ++i;
      piece = text.mid(start, i - start);
    }
    patterns << piece;
    while (blank(i)) ++i;
    if (i < n && text[i] == u'|') {
      if (i + 1 == n) patterns << String();
      do {
        ++i;
      } while (blank(i));
    }
  }
  return patterns;
}

bool FilterAllowsFile(const QStringList& Patterns, bool StarForm, const String& Name) {
  const String ext = ExtensionKey(Name);
  const String key = StarForm ? u'*' + ext : ext;
  for (const String& p : Patterns)
    if (p == key) return true;
  return false;
}

bool FilterAllowsFile(const String& Filter, const String& Name) {
  return FilterAllowsFile(SplitFilterPatterns(Filter), Filter.toUpper().startsWith(u'*'), Name);
}
