// Detection of an image stream's format from its first bytes, so that a file
// or stream can be loaded without trusting its name; the file-level forms
// (detection with the extension as a check or a fallback, the number of
// images of a file) and the page count of a PDF.
//
// Detection asks the content probes of the format records
// (TIEFormatHandler::Probes) in the order of their keys, and the content
// tests of plug-in registry entries at their place among them
// (iepoAddedFormats). Without the start-up no format has a record, and
// detection recognises nothing but added entries.
// Every test reads at the stream's position and sets it back;
// detection never raises and never reads beyond the stream's end.
//
// Threads: detection keeps no state. The handlers and hooks are installed at
// start-up (or by tests) and only read afterwards.
#pragma once

#include "imaging/io/content_probes.h"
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
// The format both front ends load a file as when they are not told one:
// its content's, else, for a format no signature tells (its record is known
// by its extension alone), its extension's. 0 when neither tells.
TIOFileType IEFileTypeOfFile(const String& FileName);
// Images, pages or frames of a file, as the format's record counts them (1
// when it has no counter). Errors of opening pass to the caller; content the
// counter cannot walk has 0.
int32_t IEGetFileImageCount(const String& FileName);

// Pages of a PDF stream (0 when none can be found); the position is restored.
int32_t IEGetPDFPageCount(TStream* Stream, const String& Password);
int32_t IEGetPDFPageCountFromFile(const String& FileName, const String& Password);

// ---- What detection asks of other units ----

// Frames or pages of a stream; the position may move.
using TIEStreamCounter = std::function<int32_t(TStream* Stream)>;
// Frames or pages of a file.
using TIEFileCounter = std::function<int32_t(const String& FileName)>;

struct TIEDetectionHooks {
  // Frames of a file whose format no signature told (a video file).
  TIEFileCounter MediaFrameCount;
  // PDF pages through the PDF library (engine ieenDLL; the start-up installs
  // the one of the layer that links it) and through the ImageMagick plug-in
  // (a file name); the password in UTF-8 for the library.
  std::function<int32_t(TStream* Stream, const AnsiString& Password)> PDFLibraryPageCount;
  std::function<int32_t(const String& FileName)> ImageMagickPageCount;
};

// The hooks in use, for a unit to install its own member at start-up.
TIEDetectionHooks& IEDetectionHooks();
// The hooks as the library's own units provide them.
TIEDetectionHooks IEDefaultDetectionHooks();
