// The format and image description strings of the parameter record: the
// format's registry name with its extension and encoding detail, and the
// stored size with the colour depth.
#include "imaging/metadata/format_descriptions.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/number_format.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr int64_t k24BitColors = 16777216;
// Longer raw camera names do not fit the dialog's line.
constexpr size_t kMaxCameraNameBytes = 15;

String TIFFDetail(TIOTIFFCompression Compression) {
  switch (Compression) {
    case ioTIFF_UNCOMPRESSED: return QStringLiteral("Uncompressed");
    case ioTIFF_CCITT1D: return QStringLiteral("Huffman");
    case ioTIFF_G3FAX1D: return QStringLiteral("Group 3 Fax");
    case ioTIFF_G3FAX2D: return QStringLiteral("Group 3 Fax 2D");
    case ioTIFF_G4FAX: return QStringLiteral("Group 4 Fax");
    case ioTIFF_LZW: return QStringLiteral("LZW");
    case ioTIFF_OLDJPEG: return QStringLiteral("Jpeg v5");
    case ioTIFF_JPEG: return QStringLiteral("Jpeg");
    case ioTIFF_PACKBITS: return QStringLiteral("PackBits RLE");
    case ioTIFF_ZIP: return QStringLiteral("ZIP");
    case ioTIFF_DEFLATE: return QStringLiteral("Deflate");
    case ioTIFF_UNKNOWN: break;
  }
  return {};
}

String JPEGDetail(TIOJPEGColorspace ColorSpace) {
  switch (ColorSpace) {
    case ioJPEG_GRAYLEV: return QStringLiteral("Gray Scale");
    case ioJPEG_YCbCr: return QStringLiteral("YCbCr");
    case ioJPEG_CMYK: return QStringLiteral("CMYK");
    case ioJPEG_YCbCrK: return QStringLiteral("YCbCrK");
    case ioJPEG_RGB: break;
  }
  return {};
}

String BMPDetail(TIOBMPVersion Version) {
  switch (Version) {
    case ioBMP_BM: return QStringLiteral("v1");
    case ioBMP_BM3: return QStringLiteral("v3");
    case ioBMP_BMOS2V1: return QStringLiteral("OS/2 v1");
    case ioBMP_BMOS2V2: return QStringLiteral("OS/2 v2");
    case ioBMP_V4: return QStringLiteral("v4");
    case ioBMP_V5: return QStringLiteral("v5");
    case ioBMP_V3: break;
  }
  return {};
}

String J2000Detail(TIOJ2000ColorSpace ColorSpace) {
  switch (ColorSpace) {
    case ioJ2000_GRAYLEV: return QStringLiteral("Gray Scale");
    case ioJ2000_RGB: return QStringLiteral("RGB");
    case ioJ2000_YCbCr: return QStringLiteral("YCbCr");
  }
  return {};
}

// Blanks and control characters (everything up to the space) go at both ends.
String TrimBlanks(const String& Text) {
  qsizetype first = 0;
  qsizetype last = Text.size();
  while (first < last && Text[first].unicode() <= u' ') ++first;
  while (last > first && Text[last - 1].unicode() <= u' ') --last;
  return Text.mid(first, last - first);
}

String CameraDetail(const AnsiString& Camera) {
  if (Camera.size() > kMaxCameraNameBytes) return {};
  return TrimBlanks(AnsiToString(Camera));
}

String InterlacedDetail(bool Interlaced) { return Interlaced ? QStringLiteral("Interlaced") : String(); }

bool MessagesInEnglish() { return IEGetGlobalSettings()->CurrentMsgLanguage() == msEnglish; }

}  // namespace

String IEDescriptionWordPixels() { return QStringLiteral("pixels"); }

String IEDescriptionWordColors() { return QStringLiteral("Colors"); }

String IEColorCountText(int64_t Count) {
  if (Count == k24BitColors && MessagesInEnglish()) return QStringLiteral("16M");
  return FormatIntRounded(Count, 0);
}

String IEFileTypeDetail(const TIOParams& Params) {
  switch (Params.FileType) {
    case ioTIFF: return TIFFDetail(Params.TIFF_Compression);
    case ioGIF: return InterlacedDetail(Params.GIF_Interlaced);
    case ioJPEG: return JPEGDetail(Params.JPEG_ColorSpace);
    case ioBMP: return BMPDetail(Params.BMP_Version);
    case ioPNG: return InterlacedDetail(Params.PNG_Interlaced);
    case ioJP2:
    case ioJ2K: return J2000Detail(Params.J2000_ColorSpace);
    case ioRAW: return CameraDetail(Params.RAW_Camera);
    default: return {};
  }
}

String IEColorDepthText(int32_t SamplesPerPixel, int32_t BitsPerSample) {
  const String colors = IEDescriptionWordColors();
  if (SamplesPerPixel == 4 && BitsPerSample == 8) return IEColorCountText(k24BitColors) + u' ' + colors;
  if (SamplesPerPixel == 3 && BitsPerSample == 16) return QStringLiteral("48 bit ") + colors;
  if (SamplesPerPixel == 3 && BitsPerSample == 32) return QStringLiteral("RGB HDR");
  // No depth to speak of; a shift by such a product would be meaningless.
  if (SamplesPerPixel < 1 || BitsPerSample < 1) return {};
  const int64_t bits = int64_t(SamplesPerPixel) * BitsPerSample;
  // 2^32 colours and more are no count a person reads: name the depth.
  if (bits >= 32) return IntToStr(bits) + QStringLiteral(" bit ") + colors;
  return IEColorCountText(int64_t(1) << bits) + u' ' + colors;
}

String TIOParams::FileTypeStr() const {
  const TIEFileFormatInfo* info = IEFormatInfoFromType(FileType);
  if (info == nullptr) return {};
  const String extension = info->SuitableExtension().toUpper();
  const String detail = IEFileTypeDetail(*this);
  if (detail.isEmpty()) return info->FullName + QStringLiteral(" (") + extension + u')';
  return info->FullName + QStringLiteral(" (") + extension + u' ' + detail + u')';
}

String TIOParams::ImageInfoStr() const {
  String size;
  if (OriginalWidth > 0 && OriginalHeight > 0)
    size = IntToStr(OriginalWidth) + QStringLiteral(" x ") + IntToStr(OriginalHeight) + u' ' +
           IEDescriptionWordPixels();
  const String colors = IEColorDepthText(SamplesPerPixel, BitsPerSample);
  if (!size.isEmpty() && !colors.isEmpty()) return size + QStringLiteral(", ") + colors;
  return size.isEmpty() ? colors : size;
}
