// Stream format detection: the format records' content probes, asked in
// their order, that turn the first bytes of a stream into a file-type code, the file-level rules that
// weigh that code against the name's extension, image counts of files and the
// page count of a PDF.
#include "imaging/io/format_detection.h"

#include "imaging/io/content_probes.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/progress.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace {

// The PDF page scan reads through a buffer of this size.
constexpr int64_t kPdfScanBuffer = 8192;
// A dictionary longer than this is not a page tree root worth holding in memory.
constexpr size_t kPdfMaxDictionary = 1u << 20;

// The content tests of added registry entries, in registry order; they look
// at the head only.
TIOFileType AskAddedFormats(std::span<const uint8_t> Head) {
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) {
    TIEFileFormatInfo* info = IEGetFileFormat(i);
    if (info == nullptr || !info->TryFunction) continue;
    if (info->TryFunction(Head, info->FileType)) return info->FileType;
  }
  return ioUnknown;
}

// Asks every record's probes in their order, each from the start position,
// and the added entries' tests at their place among them.
TIOFileType DetectFromHead(TStream* Stream, TStreamPositionGuard& Guard) {
  const TIEStreamHead head = IEReadStreamHead(Stream, kIEProbeHeadBytes);
  Guard.Restore();
  const TIEProbeInput input = head.Input(Stream);
  bool addedAsked = false;
  for (const TIEContentProbe* probe : IEContentProbes()) {
    if (!addedAsked && probe->Order > iepoAddedFormats) {
      addedAsked = true;
      if (const TIOFileType code = AskAddedFormats(input.Head); code != ioUnknown) return code;
    }
    Guard.Restore();
    const TIOFileType code = probe->Probe(input);
    Guard.Restore();
    if (code != ioUnknown) return code;
  }
  return addedAsked ? ioUnknown : AskAddedFormats(input.Head);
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
  // Video files are counted by their record, which the layer that links the
  // outside library registers; without one there is nothing to count.
  hooks.MediaFrameCount = [](const String& FileName) { return HandlerFileCount(ioMPEG, FileName); };
  return hooks;
}

TIEDetectionHooks& IEDetectionHooks() {
  static TIEDetectionHooks hooks = IEDefaultDetectionHooks();
  return hooks;
}

// ---- Detection ----

TIOFileType IEDetectStreamFileType(TStream* Stream) {
  if (Stream == nullptr) return ioUnknown;
  try {
    TStreamPositionGuard guard(Stream);
    try {
      return DetectFromHead(Stream, guard);
    } catch (...) {
      // The probes are callbacks registered from outside (plug-in tests
      // among them), whatever they raise: one that gives up, or a stream
      // that does, means nothing matched.
      return ioUnknown;
    }
  } catch (const Exception&) {
    return ioUnknown;  // the stream cannot even tell its position
  }
}

TIOFileType IEDetectFileType(const String& FileName, TIEDetectMode Mode) {
  if (FileName.isEmpty() || !FileExistsExW(FileName)) return ioUnknown;
  TIOFileType content = ioUnknown;
  try {
    auto stream = OpenForReading(FileName);
    content = IEDetectStreamFileType(stream.get());
  } catch (const Exception&) {
    content = ioUnknown;  // the file cannot be opened: only its name tells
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

TIOFileType IEFileTypeOfFile(const String& FileName) {
  const TIOFileType content = IEDetectFileType(FileName, iedmContent);
  if (content != ioUnknown) return content;
  const TIOFileType byName = IEFileTypeFromFileName(FileName);
  const TIEFormatHandler* record = IEFormatHandler(byName);
  return record != nullptr && record->KnownByExtension ? byName : ioUnknown;
}

namespace {

int32_t CountAsVideo(const String& FileName) {
  const TIEFileCounter media = IEDetectionHooks().MediaFrameCount;
  return media ? media(FileName) : 1;
}

int32_t CountPdfPages(const String& FileName) { return IEGetPDFPageCountFromFile(FileName, String()); }

// The kinds whose count no format record gives: a file no signature tells
// may be a video, which the video record counts, and a PDF's pages are
// counted by the PDF engine in use. Both the question whether a kind is
// counted and the count read this one table.
struct TUnrecordedCounter {
  TIOFileType Type;
  int32_t (*Count)(const String& FileName);
};
constexpr TUnrecordedCounter kUnrecordedCounters[] = {
    {ioUnknown, CountAsVideo},          {ioAVI, CountAsVideo},        {ioPDF, CountPdfPages},
    {ioIMAGEMAGICK_PDF, CountPdfPages}, {ioLEGACYPDF, CountPdfPages},
};

const TUnrecordedCounter* UnrecordedCounter(TIOFileType Type) {
  for (const TUnrecordedCounter& counter : kUnrecordedCounters)
    if (counter.Type == Type) return &counter;
  return nullptr;
}

// The format's record counts, by file name or on the opened file; a
// plug-in's entry with its own counter.
struct TRecordCounters {
  TIEFileCounter ByName;
  TIEStreamCounter OnStream;
};

TRecordCounters RecordCounters(TIOFileType Type) {
  TRecordCounters counters;
  if (const TIEFormatHandler* record = IEFormatHandler(Type)) {
    counters.ByName = record->CountFile;
    counters.OnStream = record->Count;
  }
  if (!counters.ByName && !counters.OnStream) {
    if (const TIEFileFormatInfo* info = IEFormatInfoFromType(Type)) counters.OnStream = info->CountFunction;
  }
  return counters;
}

}  // namespace

bool IEFileTypeCountsImages(TIOFileType Type) {
  if (UnrecordedCounter(Type) != nullptr) return true;
  const TRecordCounters counters = RecordCounters(Type);
  return counters.ByName || counters.OnStream;
}

int32_t IEGetFileImageCount(const String& FileName) {
  const TIOFileType type = IEDetectFileType(FileName, iedmFallbackExtension);
  if (const TUnrecordedCounter* counter = UnrecordedCounter(type)) return counter->Count(FileName);
  const TRecordCounters counters = RecordCounters(type);
  if (counters.ByName) return counters.ByName(FileName);
  if (!counters.OnStream) return 1;
  auto stream = OpenForReading(FileName);
  try {
    return counters.OnStream(stream.get());
  } catch (const Exception&) {
    return 0;  // content that cannot be walked has no frames to count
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
