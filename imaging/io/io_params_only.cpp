// Reading parameters only: a file's or stream's size, format and metadata
// into the parameter record in use, without decoding pixels. One body serves
// ParamsFromFile, ParamsFromStream and ParamsFromBuffer: it finds the format,
// runs that format's reader with its parameters-only flag through an
// 8192-byte read buffer, and reports the end of the work once.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/io_format_bodies.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/buffered_streams.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <fcntl.h>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kParamsReadBuffer = 8192;

// The text by which a missing or outdated codec library announces itself;
// a parameters read swallows it and reports an unknown format.
String CodecLibraryMissingMessage() {
  return QStringLiteral(
             "A required library file (vodadevi64.dll or vazod64.dll) was not found or is outdated (Version "
             "expected: %1)")
      .arg(QStringLiteral("8.1.6.0"));
}

bool IsCodecLibraryMissing(const std::exception& E) {
  if (const auto* ie = dynamic_cast<const Exception*>(&E)) return ie->Message() == CodecLibraryMissingMessage();
  return false;
}

// The file whose parameters are read. A parameters-only read takes a
// file's header and stops, in reads of the sizes the header's own lengths
// give: the system's read-ahead, which on the first read of a file would
// fetch hundreds of kilobytes to megabytes of the pixel data behind the
// header from the disk as well, is turned off for it.
std::unique_ptr<TFileStream> OpenForParams(const String& FileName) {
  auto file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  ::posix_fadvise(file->Handle(), 0, 0, POSIX_FADV_RANDOM);  // a hint: its failure changes nothing read
  return file;
}

// Screen resolution that metafile sizes in logical inches are shown at.
constexpr int32_t kMetafileScreenDpi = 96;

}  // namespace

void TVazuzAdIO::ReadMetafileParams(TStream* Stream) {
  TIOParams* params = GetParams();
  uint8_t head[88] = {};
  const int64_t got = Stream->Read(head, sizeof(head));
  const TByteReader r(head, size_t(std::clamp<int64_t>(got, 0, sizeof(head))));
  auto s32 = [&](size_t At) { return int64_t(int32_t(r.LE32At(At))); };
  auto s16 = [&](size_t At) { return int64_t(int16_t(r.LE16At(At))); };
  int64_t width = 0, height = 0;
  bool enhanced = false;
  if (r.Has(0, 44) && r.LE32At(0) == 1 && std::memcmp(head + 40, " EMF", 4) == 0) {
    // Enhanced metafile: the header record's bounds, inclusive, in device pixels.
    enhanced = true;
    width = s32(16) - s32(8) + 1;
    height = s32(20) - s32(12) + 1;
  } else if (r.Has(0, 22) && r.LE32At(0) == 0x9AC6CDD7u) {
    // Placeable Windows metafile: the bounding box in units of 1/inch inch.
    const int32_t inch = r.LE16At(14);
    if (inch > 0) {
      width = (s16(10) - s16(6)) * kMetafileScreenDpi / inch;
      height = (s16(12) - s16(8)) * kMetafileScreenDpi / inch;
    }
  }
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
    fAborting = true;  // no size can be told: not a metafile we can describe
    return;
  }
  params->Filename.clear();
  params->FileType = enhanced ? ioEMF : ioWMF;
  params->BitsPerSample = 8;
  params->SamplesPerPixel = 3;
  params->SetWidth(int32_t(width));
  params->OriginalWidth = int32_t(width);
  params->SetHeight(int32_t(height));
  params->OriginalHeight = int32_t(height);
  params->UpdateDpi(dpiResetToDefault);
  params->FreeColorMap();
}

bool TVazuzAdIO::ReadParamsOnly(const String& FileName, TStream* Stream, TIOFileType FileType, bool Notify) {
  TIOParams* params = GetParams();
  bool result = true;
  const bool fileMode = Stream == nullptr;
  // The message left by an earlier call tells nothing of this file.
  SetLastError(String());
  ProgressTakeFailure();

  // In file mode the file is opened once: detection and the reader share
  // its read buffer.
  std::unique_ptr<TFileStream> file;
  std::unique_ptr<TIEBufferedReadStream> buffered;
  const bool relative = IEGetGlobalSettings()->UseRelativeStreams();
  if (FileType == ioUnknown) {
    try {
      if (!fileMode) {
        FileType = IEDetectStreamFileType(Stream);
      } else if (!FileName.isEmpty()) {
        // The file is opened before it is asked whether it exists: a file
        // that opens exists (a folder does not open), so the existence test
        // runs only when the open fails, and the common case costs one
        // look-up of the path instead of two.
        TIOFileType content = ioUnknown;
        bool opened = false;
        try {
          file = OpenForParams(FileName);
          opened = true;
          buffered = std::make_unique<TIEBufferedReadStream>(file.get(), kParamsReadBuffer, relative);
          content = IEDetectStreamFileType(buffered.get());
        } catch (const std::exception&) {  // unopenable or unreadable: detection goes by the name
          buffered.reset();
          file.reset();
        }
        if (opened || FileExistsExW(FileName))
          FileType = IEDetectFileTypeFromContent(FileName, content, iedmFallbackExtension);
      }
    } catch (const std::exception&) {
      FileType = ioUnknown;
    }
  }
  if (FileType == ioUnknown) {
    params->FileType = ioUnknown;
    DoFinishWork(ieftAborted);
    fAborting = true;
    return false;
  }

  params->FileType = FileType;
  params->ResetInfo();
  fAborting = true;
  TProgressRec progress = ProgressInitAbortOnly(fAborting, false);

  {
    if (fileMode && !file) file = OpenForParams(FileName);
    try {
      if (!buffered)
        buffered = std::make_unique<TIEBufferedReadStream>(fileMode ? static_cast<TStream*>(file.get()) : Stream,
                                                           kParamsReadBuffer, relative);
      TStream* S = buffered.get();
      fAborting = false;
      switch (params->FileType) {
        case ioPDF:
          // Only the PDF library can describe a PDF without rendering it.
          if (!IEGetGlobalSettings()->PlugInAvailable(TIEPlugIns{iepiPDFium}))
            fAborting = true;
          else
            ReadPDFWithPDFium(S, FileName, -1, -1, AnsiString(), true);
          break;
        case ioZIPARCHIVE:
          // The archive's item count; a file is opened by its own name so
          // that its kind follows the extension.
          ReadFromArchive(fileMode ? nullptr : S, fileMode ? FileName : String(), -1, AnsiString(), true);
          break;
        case ioWMF:
        case ioEMF:
          // The library describes a metafile by its header; a reader
          // registered in place of its drawing reader reads it itself.
          if (const TIEFormatHandler* record = IEFormatHandler(params->FileType);
              record == nullptr || record->ImportDrawing || !record->Read) {
            ReadMetafileParams(S);
            break;
          }
          [[fallthrough]];
        default: {
          if (fAborting) break;
          TIEFileFormatInfo* entry = IEFormatInfoFromType(params->FileType);
          if (entry == nullptr || !entry->ReadFunction) {
            // No reader for this format in the library.
            fAborting = true;
            result = false;
            break;
          }
          // A reader asked for parameters only gets a bitmap of its own, so
          // that the component's image stays as it is whatever it does.
          TIEBitmap scratch;
          entry->ReadFunction(S, &scratch, params, progress, true);
          break;
        }
      }
    } catch (const std::exception& E) {
      if (!IsCodecLibraryMissing(E)) throw;
      params->FileType = ioUnknown;
      result = false;
    }
  }

  if (fAborting) {
    params->FileType = ioUnknown;
    result = false;
  }
  // A reader that refused the file said why; the caller hears it.
  ieio::ReportCodecFailure(*this);
  if (fileMode) params->Filename = FileName;
  params->UpdateDpi(dpiCheckValidity);
  if (Notify) DoFinishWork(ieftAfterOther);
  return result;
}
