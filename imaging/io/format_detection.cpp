// Stream format detection: the ordered byte tests and probes that turn the
// first bytes of a stream into a file-type code, the file-level rules that
// weigh that code against the name's extension, image counts of files and the
// page count of a PDF.
#include "imaging/io/format_detection.h"
#include "imaging/io/camera_raw/camera_raw.h"

#include "imaging/codecs/gif_reader.h"
#include "imaging/codecs/metafile_probes.h"
#include "imaging/codecs/gif_writer.h"
#include "imaging/codecs/ico_reader.h"
#include "imaging/codecs/pcx_codec.h"
#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/pxm_codec.h"
#include "imaging/codecs/tga_codec.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/tiff/tiff_probes.h"
#include "imaging/psd_postscript/psd_codec.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Every own test looks at no more than this many bytes from the start.
constexpr int64_t kHeadBytes = 500;
// The PDF page scan reads through a buffer of this size.
constexpr int64_t kPdfScanBuffer = 8192;
// A dictionary longer than this is not a page tree root worth holding in memory.
constexpr size_t kPdfMaxDictionary = 1u << 20;

// Up to Count bytes from the position (fewer at the end of the stream).
std::vector<uint8_t> ReadHead(TStream* Stream, int64_t Count) {
  std::vector<uint8_t> head(size_t(std::max<int64_t>(Count, 0)));
  int64_t got = 0;
  while (got < Count) {
    const int64_t n = Stream->Read(head.data() + got, Count - got);
    if (n <= 0) break;
    got += n;
  }
  head.resize(size_t(got));
  return head;
}

// The first bytes of a stream, with the whole stream's size.
struct THead {
  std::vector<uint8_t> Bytes;
  int64_t StreamSize = 0;

  bool Has(size_t Offset, size_t Count) const { return Offset + Count <= Bytes.size(); }
  // Raw bytes equal Text at Offset.
  bool BytesAre(size_t Offset, std::string_view Text) const {
    return Has(Offset, Text.size()) && std::memcmp(Bytes.data() + Offset, Text.data(), Text.size()) == 0;
  }
  // The n-byte text at 0, cut at the first zero byte.
  std::string_view Text(size_t n) const {
    n = std::min(n, Bytes.size());
    const auto* p = reinterpret_cast<const char*>(Bytes.data());
    const auto* z = static_cast<const char*>(std::memchr(p, 0, n));
    return std::string_view(p, z != nullptr ? size_t(z - p) : n);
  }
  uint32_t BE32(size_t Offset) const { return TByteReader(Bytes, false).BE32At(Offset); }
  uint16_t BE16(size_t Offset) const { return TByteReader(Bytes, false).BE16At(Offset); }
};

THead ReadStreamHead(TStream* Stream, int64_t Count) {
  THead head;
  head.StreamSize = Stream->Size();
  head.Bytes = ReadHead(Stream, Count);
  return head;
}

// ---- Signature probes of formats whose codec is elsewhere or missing ----
// Each reads its own small header at the position; detection sets the
// position back afterwards.

uint32_t LE32(const THead& Head, size_t Offset) { return TByteReader(Head.Bytes, false).LE32At(Offset); }
uint16_t LE16(const THead& Head, size_t Offset) { return TByteReader(Head.Bytes, false).LE16At(Offset); }

// "DICM" 128 bytes in (after the preamble); a file without the preamble is
// not recognised by content.
bool ProbeDicomSignature(TStream* Stream) {
  const THead head = ReadStreamHead(Stream, 132);
  return head.BytesAre(128, "DICM");
}

// A plausible 18-byte Targa header: image type 1, 2, 3, 9, 10 or 11, a
// colour-map type below 2, a pixel depth of 1, 4, 8, 16, 24 or 32 and a
// non-zero width and height.
bool ProbeTargaSignature(TStream* Stream) {
  const THead head = ReadStreamHead(Stream, 18);
  if (!head.Has(0, 18)) return false;
  const uint8_t colorMapType = head.Bytes[1], imageType = head.Bytes[2], depth = head.Bytes[16];
  const bool typeOk = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 ||
                      imageType == 11;
  const bool depthOk = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  return typeOk && colorMapType < 2 && depthOk && LE16(head, 12) != 0 && LE16(head, 14) != 0;
}

// The DCX magic 987654321, then a table of page offsets (ended by 0, at most
// 1024) that all lie inside the stream.
bool ProbeDCXSignature(TStream* Stream) {
  constexpr uint32_t kMagic = 987654321u;
  constexpr size_t kMaxPages = 1024;
  const THead head = ReadStreamHead(Stream, int64_t(4 * (kMaxPages + 1)));
  if (!head.Has(0, 4) || LE32(head, 0) != kMagic) return false;
  for (size_t i = 0; i < kMaxPages; ++i) {
    const size_t at = 4 + 4 * i;
    if (!head.Has(at, 4)) return false;  // the table runs past the end
    const uint32_t offset = LE32(head, at);
    if (offset == 0) return true;
    if (int64_t(offset) >= head.StreamSize) return false;
  }
  return true;
}

// The 25-byte head of a layers document: "VAZUZADLAYERS" and a version above 0.
bool ProbeLayersSignature(TStream* Stream) {
  const THead head = ReadStreamHead(Stream, 25);
  return head.Has(0, 25) && head.BytesAre(0, "VAZUZADLAYERS") && int32_t(LE32(head, 13)) > 0;
}

bool IsRiffOf(const THead& Head, std::string_view Kind) { return Head.BytesAre(0, "RIFF") && Head.BytesAre(8, Kind); }

// Runs a probe at the start position, setting the position back afterwards.
bool RunProbe(const TIEStreamProbe& Probe, TStream* Stream, TStreamPositionGuard& Guard) {
  if (!Probe) return false;
  Guard.Restore();
  const bool result = Probe(Stream);
  Guard.Restore();
  return result;
}

bool IsSVGHead(const THead& Head) {
  const auto* p = reinterpret_cast<const char*>(Head.Bytes.data());
  const std::string_view text(p, Head.Bytes.size());
  return text.find("<svg") != std::string_view::npos;
}

// The settings detection reads; the global object may be missing in odd
// start-up orders, which counts as every default.
String WICFileTypesSetting() {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return settings != nullptr ? settings->WICFileTypes() : String();
}

TIOFileType DetectFromHead(TStream* Stream, TStreamPositionGuard& Guard) {
  const TIEDetectionHooks& hooks = IEDetectionHooks();
  const THead head = ReadStreamHead(Stream, kHeadBytes);
  Guard.Restore();
  const int64_t size = head.StreamSize;

  if (size > 12 && head.Text(5) == "JFIF") return ioJPEG;  // stream header record
  if (size > 13 && head.BytesAre(0, "GIF")) return ioGIF;
  if (size > 12 && head.Text(5) == "PCX2") return ioPCX;
  if (size > 4 && head.Text(4) == "PCX") return ioPCX;  // the older 4-byte record
  if (size > 128 && head.Has(0, 2) && head.Bytes[0] == 0x0A && head.Bytes[1] <= 5) return ioPCX;
  if (size > 12 && head.Text(5) == "TIFF") return ioTIFF;
  if (RunProbe(hooks.ProbeHDP, Stream, Guard)) return ioHDP;
  if (RunProbe(hooks.ProbeTIFF, Stream, Guard) && !RunProbe(hooks.ProbeRAWTIFF, Stream, Guard) &&
      !RunProbe(hooks.TryDicom, Stream, Guard))
    return IEIsCameraRawHeaderBytes(head.Bytes.data(), int64_t(head.Bytes.size()), size) ? ioRAW : ioTIFF;
  if (size > 8 && RunProbe(hooks.ProbePNG, Stream, Guard)) return ioPNG;
  if (RunProbe(hooks.TryDicom, Stream, Guard)) return ioDICOM;
  if (RunProbe(hooks.ProbeICO, Stream, Guard)) return ioICO;
  if (RunProbe(hooks.ProbeCUR, Stream, Guard)) return ioCUR;
  if (RunProbe(hooks.ProbeTGA, Stream, Guard)) return ioTGA;
  if (RunProbe(hooks.ProbePXM, Stream, Guard)) return ioPXM;
  if (head.Has(0, 12) && head.BE32(0) == 12 && head.BE32(4) == 0x6A502020u && head.BE32(8) == 0x0D0A870Au)
    return ioJP2;
  if (head.Has(0, 4) && head.BE16(0) == 0xFF4F && head.BE16(2) == 0xFF51) return ioJ2K;
  if (IsRiffOf(head, "AVI ")) return ioAVI;
  if (RunProbe(hooks.ProbeDCX, Stream, Guard)) return ioDCX;
  if (RunProbe(hooks.ProbeWMF, Stream, Guard)) return ioWMF;
  if (RunProbe(hooks.ProbeEMF, Stream, Guard)) return ioEMF;
  if (RunProbe(hooks.ProbePSD, Stream, Guard)) return ioPSD;
  if (RunProbe(hooks.IsLayersStream, Stream, Guard)) return ioLYR;
  if (!IEIsCameraRawHeaderBytes(head.Bytes.data(), int64_t(head.Bytes.size()), size) &&
      RunProbe(hooks.FindJPEGStart, Stream, Guard))
    return ioJPEG;
  if (size > 14 && head.Has(0, 2) && head.Bytes[0] == 'B' && head.Bytes[1] == 'M') return ioBMP;

  // Content tests of added formats look at the head only.
  const std::span<const uint8_t> headSpan(head.Bytes.data(), head.Bytes.size());
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) {
    TIEFileFormatInfo* info = IEGetFileFormat(i);
    if (info == nullptr || !info->TryFunction) continue;
    if (info->TryFunction(headSpan, info->FileType)) return info->FileType;
  }

  if (RunProbe(hooks.ProbeRAW, Stream, Guard)) return ioRAW;
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  if (settings != nullptr && settings->PlugInAvailable(TIEPlugIns{iepiPDFium}) && head.BytesAre(0, "%PDF-"))
    return ioPDF;
  if (IsSVGHead(head)) return ioSVG;
  if (settings != nullptr && IsRiffOf(head, "WEBP") && settings->ActiveWebPEngine(true) != ieenNone) return ioWEBP;
  if (hooks.SystemDecoderAccepts && WICFileTypesSetting() != "-") {
    for (TIOFileType code : {ioDDS, ioHEIF, ioSYSTEM}) {
      Guard.Restore();
      const bool accepted = hooks.SystemDecoderAccepts(Stream, code);
      Guard.Restore();
      if (accepted) return code;
    }
  }
  if (hooks.ArchiveLibraryLoaded && hooks.ArchiveLibraryLoaded() && head.BytesAre(0, "PK")) return ioZIPARCHIVE;
  return ioUnknown;
}

// Opens a file for reading with writers shut out.
std::unique_ptr<TFileStream> OpenForReading(const String& FileName) {
  return std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
}

// ---- PDF page scan ----

// Forward-only reader over the stream from a start position, through a buffer.
class TPdfScanner {
 public:
  explicit TPdfScanner(TStream* Stream) : fStream(Stream) {}

  // The next byte, false at the end of the stream.
  bool Next(uint8_t& Byte) {
    if (fIndex >= fFill) {
      fBuffer.resize(size_t(kPdfScanBuffer));
      const int64_t n = fStream->Read(fBuffer.data(), kPdfScanBuffer);
      if (n <= 0) return false;
      fFill = size_t(n);
      fIndex = 0;
    }
    Byte = fBuffer[fIndex++];
    return true;
  }

  // Consumes bytes up to and including the next two-byte marker A A; false
  // when the stream ends first. Kept, when given, receives the bytes read
  // before the marker (bounded by kPdfMaxDictionary: Overflow tells).
  bool SkipPast(uint8_t A, std::string* Kept, bool* Overflow) {
    bool previous = false;
    uint8_t b = 0;
    while (Next(b)) {
      if (b == A && previous) {
        if (Kept != nullptr && !Kept->empty()) Kept->pop_back();
        return true;
      }
      previous = (b == A);
      if (Kept != nullptr) {
        if (Kept->size() < kPdfMaxDictionary)
          Kept->push_back(char(b));
        else if (Overflow != nullptr)
          *Overflow = true;
      }
    }
    return false;
  }

 private:
  TStream* fStream;
  std::vector<uint8_t> fBuffer;
  size_t fIndex = 0;
  size_t fFill = 0;
};

// The page count of the first page tree root found by scanning dictionaries.
int32_t ScanPdfPageCount(TStream* Stream) {
  TPdfScanner scanner(Stream);
  for (;;) {
    if (!scanner.SkipPast('<', nullptr, nullptr)) return 0;
    std::string dictionary;
    bool overflow = false;
    if (!scanner.SkipPast('>', &dictionary, &overflow)) return 0;
    if (overflow) continue;
    const std::string_view dict(dictionary);
    const size_t count = dict.find("/Count ");
    if (count == std::string_view::npos || dict.find("/Parent") != std::string_view::npos ||
        dict.find("/Type /Pages") == std::string_view::npos)
      continue;
    const size_t digits = count + 7;
    const size_t blank = dict.find(' ', digits);
    if (blank == std::string_view::npos) return 0;
    const std::string_view number = dict.substr(digits, blank - digits);
    if (number.empty() || number.size() > 9) return 0;
    int32_t value = 0;
    for (char c : number) {
      if (c < '0' || c > '9') return 0;
      value = value * 10 + (c - '0');
    }
    return value;
  }
}

// The count of a format read by file name, through its handler; 0 when no
// handler counts it.
int32_t HandlerFileCount(TIOFileType Code, const String& FileName) {
  const TIEFormatHandler* handler = IEFormatHandler(Code);
  return handler != nullptr && handler->CountFile ? handler->CountFile(FileName) : 0;
}

}  // namespace

// ---- Hooks ----

TIEDetectionHooks IEDefaultDetectionHooks() {
  TIEDetectionHooks hooks;
  hooks.ProbeHDP = [](TStream* Stream) { return ProbeHDPStream(Stream); };
  hooks.ProbeTIFF = [](TStream* Stream) { return ProbeTIFFStream(Stream); };
  hooks.ProbeRAWTIFF = [](TStream* Stream) { return ProbeRAWTIFFStream(Stream); };
  hooks.FindJPEGStart = [](TStream* Stream) { return FindJPEGStart(Stream, true) >= 0; };
  hooks.TIFFPageCount = [](TStream* Stream) { return TIFFPageCount(Stream); };
  hooks.ProbePNG = [](TStream* Stream) { return ProbePNGStream(Stream); };
  hooks.ProbePXM = [](TStream* Stream) { return ProbePXMStream(Stream, true); };
  hooks.ProbeTGA = [](TStream* Stream) { return ProbeTGAStream(Stream); };
  hooks.ProbeDCX = [](TStream* Stream) { return ProbeDCXStream(Stream); };
  hooks.DCXPageCount = [](TStream* Stream) { return DCXPageCount(Stream); };
  hooks.ProbeICO = [](TStream* Stream) { return ProbeICOStream(Stream); };
  hooks.ProbeCUR = [](TStream* Stream) { return ProbeCURStream(Stream); };
  hooks.ProbeRAW = [](TStream* Stream) { return ProbeRAWStream(Stream); };
  // Plain signature checks: they need no codec, so the format is recognised
  // (and named when it cannot be read) whether or not its codec is built.
  hooks.TryDicom = &ProbeDicomSignature;
  hooks.ProbeTGA = &ProbeTargaSignature;
  hooks.ProbeDCX = &ProbeDCXSignature;
  hooks.ProbeWMF = [](TStream* Stream) { return ProbeWMFStream(Stream); };
  hooks.ProbeEMF = [](TStream* Stream) { return ProbeEMFStream(Stream); };
  hooks.ProbePSD = [](TStream* Stream) { return ProbePSDStream(Stream); };
  hooks.IsLayersStream = &ProbeLayersSignature;
  hooks.ICOImageCount = [](TStream* Stream) { return ICOImageCount(Stream); };
  hooks.CURImageCount = [](TStream* Stream) { return CURImageCount(Stream); };
  hooks.GIFFrameCount = [](const String& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return GIFFrameCount(&file);
  };
  // Loaded means used once already: detection itself never loads it.
  hooks.ArchiveLibraryLoaded = [] {
    TIEGlobalSettings* settings = IEGetGlobalSettings();
    return settings != nullptr && settings->ActivePlugIns().Contains(iepiSevenZip);
  };
  // Archives and video files are counted by their handlers, which the layer
  // that links the outside libraries registers; without one there is
  // nothing to count.
  hooks.ArchiveImageCount = [](const String& FileName) { return HandlerFileCount(ioZIPARCHIVE, FileName); };
  hooks.MediaFrameCount = [](const String& FileName) { return HandlerFileCount(ioMPEG, FileName); };
  return hooks;
}

TIEDetectionHooks& IEDetectionHooks() {
  static TIEDetectionHooks hooks = IEDefaultDetectionHooks();
  return hooks;
}

// ---- Own probes ----

bool IEIsCameraRawHeaderBytes(const uint8_t* Head, int64_t HeadLength, int64_t StreamSize) {
  if (StreamSize <= 16 || Head == nullptr || HeadLength < 16) return false;
  const auto* p = reinterpret_cast<const char*>(Head);
  const auto* z = static_cast<const char*>(std::memchr(p, 0, 16));
  const std::string_view t(p, z != nullptr ? size_t(z - p) : 16);
  const bool tiffLike = t.starts_with("II") || t.starts_with("MM");
  if (tiffLike && t.size() >= 4) {
    const std::string_view c34 = t.substr(2, 2);
    if (c34 == "RO" || c34 == "OR" || c34 == "RS") return true;
  }
  if (t.starts_with("FUJIFILM")) return true;
  if (t.size() >= 4 && t.substr(1, 3) == "MRM") return true;
  if (tiffLike && Head[8] == 'C' && Head[9] == 'R') return true;
  if (tiffLike && Head[6] == 'H' && Head[11] == 'C' && Head[12] == 'D' && Head[13] == 'R') return true;
  return false;
}

bool IEIsCameraRawHeader(TStream* Stream) {
  if (Stream == nullptr) return false;
  try {
    TStreamPositionGuard guard(Stream);
    const THead head = ReadStreamHead(Stream, 16);
    return IEIsCameraRawHeaderBytes(head.Bytes.data(), int64_t(head.Bytes.size()), head.StreamSize);
  } catch (...) {
    return false;
  }
}

bool IEIsAVIStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  try {
    TStreamPositionGuard guard(Stream);
    return IsRiffOf(ReadStreamHead(Stream, 12), "AVI ");
  } catch (...) {
    return false;
  }
}

bool IEIsWebPStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  try {
    TStreamPositionGuard guard(Stream);
    return IsRiffOf(ReadStreamHead(Stream, 12), "WEBP");
  } catch (...) {
    return false;
  }
}

bool IEIsSVGStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  try {
    TStreamPositionGuard guard(Stream);
    return IsSVGHead(ReadStreamHead(Stream, kHeadBytes));
  } catch (...) {
    return false;
  }
}

// ---- Detection ----

TIOFileType IEDetectStreamFileType(TStream* Stream) {
  if (Stream == nullptr) return ioUnknown;
  try {
    TStreamPositionGuard guard(Stream);
    try {
      return DetectFromHead(Stream, guard);
    } catch (...) {
      // A probe, a plug-in test or the stream gave up: nothing matched.
      return ioUnknown;
    }
  } catch (...) {
    return ioUnknown;  // the stream cannot even tell its position
  }
}

TIOFileType IEDetectFileType(const String& FileName, TIEDetectMode Mode) {
  if (FileName.isEmpty() || !FileExistsExW(FileName)) return ioUnknown;
  TIOFileType content = ioUnknown;
  try {
    auto stream = OpenForReading(FileName);
    content = IEDetectStreamFileType(stream.get());
  } catch (...) {
    content = ioUnknown;
  }
  return IEDetectFileTypeFromContent(FileName, content, Mode);
}

TIOFileType IEDetectFileTypeFromContent(const String& FileName, TIOFileType Content, TIEDetectMode Mode) {
  const TIOFileType content = Content;
  const String ext = ExtractFileExtLower(FileName, true);
  TIEFileFormatInfo* entry = IEFormatInfoFromExtension(ext);
  const TIOFileType byName = entry != nullptr ? entry->FileType : ioUnknown;

  if (byName == ioRAW && content == ioTIFF) return ioRAW;  // camera raw built like TIFF
  if (byName == ioRAW && content == ioSYSTEM && Mode != iedmContent) return ioRAW;
  if (entry != nullptr && !entry->InternalFormat) return byName;
  if (byName == ioIEV || byName == ioALL) return IEVectorObjectsEnabled() ? byName : content;
  if (Mode == iedmVerifyExtension && content != ioUnknown) {
    if (entry != nullptr) {
      if (content == ioICO || content == ioCUR) return byName;
      return content == byName ? content : ioUnknown;
    }
    return content == ioAVI && ext == QStringLiteral(".avi") ? content : ioUnknown;
  }
  if (Mode == iedmFallbackExtension && content == ioUnknown && entry != nullptr) return byName;
  return content;
}

int32_t IEGetFileImageCount(const String& FileName) {
  const TIEDetectionHooks& hooks = IEDetectionHooks();
  const TIOFileType type = IEDetectFileType(FileName, iedmFallbackExtension);
  auto countStream = [&](const TIEStreamCounter& Counter) -> int32_t {
    if (!Counter) return 1;
    auto stream = OpenForReading(FileName);
    return Counter(stream.get());
  };
  switch (type) {
    case ioUnknown:
    case ioAVI:
      return hooks.MediaFrameCount ? hooks.MediaFrameCount(FileName) : 1;
    case ioTIFF:
      return countStream(hooks.TIFFPageCount);
    case ioICO:
      return countStream(hooks.ICOImageCount);
    case ioCUR:
      return countStream(hooks.CURImageCount);
    case ioDCX:
      return countStream(hooks.DCXPageCount);
    case ioGIF: {
      // The GIF codec's frame deleter counts when asked for frame -1 without write-back.
      try {
        return hooks.GIFFrameCount ? hooks.GIFFrameCount(FileName) : DeleteGIFFrameInFile(FileName, -1, false);
      } catch (...) {
        return 0;
      }
    }
    case ioPDF:
    case ioIMAGEMAGICK_PDF:
    case ioLEGACYPDF:
      return IEGetPDFPageCountFromFile(FileName, String());
    case ioDICOM:
      return hooks.DicomFileImageCount ? hooks.DicomFileImageCount(FileName) : 1;
    case ioZIPARCHIVE:
      return hooks.ArchiveImageCount ? hooks.ArchiveImageCount(FileName) : 1;
    default: {
      TIEFileFormatInfo* info = IEFormatInfoFromType(type);
      if (info == nullptr || !info->CountFunction) return 1;
      auto stream = OpenForReading(FileName);
      return info->CountFunction(stream.get());
    }
  }
}

int32_t IEGetPDFPageCount(TStream* Stream, const String& Password) {
  if (Stream == nullptr) return 0;
  TStreamPositionGuard guard(Stream);
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEImagingEngine engine = settings != nullptr ? settings->ActivePDFEngine(true) : ieenNone;
  const TIEDetectionHooks& hooks = IEDetectionHooks();
  if (engine == ieenDLL && hooks.PDFLibraryPageCount) return hooks.PDFLibraryPageCount(Stream, Password.toStdString());
  if (engine == ieenLegacy) {
    if (TIEFileFormatInfo* info = IEFormatInfoFromType(ioLEGACYPDF); info != nullptr && info->ReadFunction) {
      TIOParams params;
      if (!Password.isEmpty()) params.Dict()->InsertString(QStringLiteral("PDF:Password"), Password);
      TIEBitmap bitmap;
      bool aborting = false;
      TProgressRec progress = ProgressInitAbortOnly(aborting, true);
      info->ReadFunction(Stream, &bitmap, &params, progress, true);
      return params.ImageCount();
    }
    auto* file = dynamic_cast<TFileStream*>(Stream);
    return file != nullptr && hooks.ImageMagickPageCount ? hooks.ImageMagickPageCount(file->FileName()) : 0;
  }
  // Without a PDF library the page tree root is found by scanning.
  return ScanPdfPageCount(Stream);
}

int32_t IEGetPDFPageCountFromFile(const String& FileName, const String& Password) {
  auto stream = OpenForReading(FileName);
  return IEGetPDFPageCount(stream.get(), Password);
}
