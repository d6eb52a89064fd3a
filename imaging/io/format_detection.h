// Detection of an image stream's format from its first bytes, so that a file
// or stream can be loaded without trusting its name; the file-level forms
// (detection with the extension as a check or a fallback, the number of
// images of a file) and the page count of a PDF.
//
// Detection combines fixed byte tests of its own with the probes of the codec
// units, the content tests of plug-in registry entries and, last, the system
// decoder. Where a format has a plain signature, detection checks it itself,
// codec or not; a probe that needs its codec is absent until the codec is in
// the library (its step is skipped); a codec installs its probe in
// IEDetectionHooks().
// Every test reads at the stream's position and sets it back;
// detection never raises and never reads beyond the stream's end.
//
// Threads: detection keeps no state. The hooks are installed at start-up (or
// by tests) and only read afterwards.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>

class TIEBitmap;
class TIOParams;
struct TProgressRec;

class TStream;

// How IEDetectFileType weighs the content against the name's extension.
enum TIEDetectMode : uint8_t {
  iedmContent = 0,           // the content alone
  iedmVerifyExtension = 1,   // the content must agree with the extension
  iedmFallbackExtension = 2  // the content, else the extension
};

// The format code of the stream from its first bytes; 0 when nothing matched.
// The position is restored; no exception escapes.
TIOFileType IEDetectStreamFileType(TStream* Stream);
// The format code of an existing file by Mode; 0 for an empty name, a missing
// file or content that cannot be read.
TIOFileType IEDetectFileType(const String& FileName, TIEDetectMode Mode);
// The file-level rules alone, for a file whose content gave Content (0 when
// it was not recognised or could not be read): what IEDetectFileType answers
// for that content and the name's extension.
TIOFileType IEDetectFileTypeFromContent(const String& FileName, TIOFileType Content, TIEDetectMode Mode);
inline TIOFileType IEDetectFileType(const String& FileName, int32_t Mode) {
  return IEDetectFileType(FileName, static_cast<TIEDetectMode>(Mode < 0 || Mode > 2 ? 0 : Mode));
}
// Images, pages or frames of a file (1 when the format has no counter).
// Errors of opening and counting pass to the caller, except for GIF (0).
int32_t IEGetFileImageCount(const String& FileName);

// Pages of a PDF stream (0 when none can be found); the position is restored.
int32_t IEGetPDFPageCount(TStream* Stream, const String& Password);
int32_t IEGetPDFPageCountFromFile(const String& FileName, const String& Password);

// Own probes; the position is restored.
// "RIFF" at 0 and "AVI " at 8.
bool IEIsAVIStream(TStream* Stream);
// "RIFF" at 0 and "WEBP" at 8.
bool IEIsWebPStream(TStream* Stream);
// "<svg", in this case, within the first 500 bytes.
bool IEIsSVGStream(TStream* Stream);
// A camera raw header (TIFF-like or the maker's own) in the first 16 bytes;
// false for a stream of 16 bytes or less.
bool IEIsCameraRawHeader(TStream* Stream);
// The same tests on the first bytes of a stream whose whole size is StreamSize.
bool IEIsCameraRawHeaderBytes(const uint8_t* Head, int64_t HeadLength, int64_t StreamSize);

// ---- What detection asks of other units ----

// A probe: true when the stream at its position holds the format. It may move
// the position (detection sets it back) and may raise (detection then ends
// with the result found so far).
using TIEStreamProbe = std::function<bool(TStream* Stream)>;
// Frames or pages of a stream; the position may move.
using TIEStreamCounter = std::function<int32_t(TStream* Stream)>;
// Frames or pages of a file.
using TIEFileCounter = std::function<int32_t(const String& FileName)>;

struct TIEDetectionHooks {
  // TIFF family (the TIFF unit's probes by default).
  TIEStreamProbe ProbeHDP, ProbeTIFF, ProbeRAWTIFF;
  // Other codecs. DICOM, Targa, DCX, the metafiles, PSD and the layers file
  // are plain signature checks of this unit by default; the camera raw probe
  // needs its engine and stays empty until that exists.
  TIEStreamProbe ProbePNG, TryDicom, ProbeICO, ProbeCUR, ProbeTGA, ProbePXM, ProbeDCX, ProbeWMF, ProbeEMF,
      ProbePSD, IsLayersStream, ProbeRAW;
  // The JPEG start (FF D8 FF) at the position or within the next 149 bytes
  // (the JPEG unit's FindJPEGStart by default).
  TIEStreamProbe FindJPEGStart;
  // Whether the system decoder accepts the stream as the code (32, 33 or 99).
  std::function<bool(TStream* Stream, TIOFileType FileType)> SystemDecoderAccepts;
  // Whether the archive library is loaded (the "PK" test then gives 8292).
  std::function<bool()> ArchiveLibraryLoaded;
  // Counters of IEGetFileImageCount.
  TIEStreamCounter TIFFPageCount, ICOImageCount, CURImageCount, DCXPageCount;
  // GIF frames of a file (empty: the GIF frame deleter of
  // gif_writer.h asked for index -1 without write-back, when
  // installed); DICOM images of a file; images of an archive; frames of a
  // media (video) file.
  TIEFileCounter GIFFrameCount, DicomFileImageCount, ArchiveImageCount, MediaFrameCount;
  // PDF pages through the PDF library (engine ieenDLL) and through the
  // ImageMagick plug-in (a file name); the password in UTF-8 for the library.
  std::function<int32_t(TStream* Stream, const AnsiString& Password)> PDFLibraryPageCount;
  std::function<int32_t(const String& FileName)> ImageMagickPageCount;
};

// The hooks in use, for a unit to install its own member at start-up.
TIEDetectionHooks& IEDetectionHooks();
// The hooks as the library's own units provide them.
TIEDetectionHooks IEDefaultDetectionHooks();
