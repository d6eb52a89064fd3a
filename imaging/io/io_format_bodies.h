// The one shape of every load and save of a format through TVazuzAdIO, for
// the format roads (io_format_roads.h) and the few members that add to it:
// the synchronous load and save bodies around a codec call, the file forms
// (a save goes to a temporary file beside the target and replaces it only
// when complete), the stream header record, and the clean refusal of a
// format whose codec is not in the library.
// Internal to imaging/io.
#pragma once

#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <functional>
#include <memory>

class TIEMask;
class TSafeSaveStream;

namespace ieio {

// ---- Stream header record ----

// The 12-byte record: four identifier letters, four zero bytes, the
// little-endian length of the image that follows.
inline constexpr int kStreamHeaderSize = 12;

struct TStreamHeaderRecord {
  String Id;           // text of the first five bytes up to the first zero
  int32_t Length = 0;  // the length field
  bool Complete = false;  // twelve bytes could be read
};
// Reads twelve bytes at the stream's position (the position moves on by what
// was read).
TStreamHeaderRecord ReadStreamHeader(TStream* Stream);
// Writes the record at Position and returns to where the stream stood;
// false, with nothing written, when Length does not fit the field.
bool WriteStreamHeader(TStream* Stream, int64_t Position, const char* Id, int64_t Length);
// Leaves the stream right after the image of a record read at
// RecordPosition, but never beyond the stream's end (a hostile length).
void SkipPastRecordedImage(TStream* Stream, int64_t RecordPosition, int32_t Length);

// ---- Codec availability ----

// The reader or writer of the code's record, as far as the format allows;
// empty when the library has none.
TIEReadImageStream RegisteredReader(TIOFileType Code);
TIEWriteImageStream RegisteredWriter(TIOFileType Code);
// The name the format's record gives messages ("PCX"), else
// "File type <code>".
String FormatLabel(TIOFileType Code);
// "<format> loading|saving is not supported yet: ...".
String UnsupportedText(TIOFileType Code, bool Saving);
// Whether Code is one of the library's own formats (its record names it).
bool IsBuiltInFormat(TIOFileType Code);
// A clean refusal: Aborting set, LastError telling which format is missing,
// and the work bracket closed with ieftAborted.
void RefuseUnsupported(TVazuzAdIO& IO, TIOFileType Code, bool Saving);

// ---- A codec's own reason ----

// A codec that stopped says why through the progress record (ProgressFail):
// that reason becomes LastError when the load aborted and nothing more
// specific was set. Clear the record (ProgressTakeFailure) before the call.
void ReportCodecFailure(TVazuzAdIO& IO);
// A load that went on past data that ended early (ProgressWarn) says so: the
// warning becomes LastError beside the success, when nothing else was set.
// Clear it (ProgressTakeWarning) before the codec call; it is left for a
// front end above.
void ReportCodecWarning(TVazuzAdIO& IO);
// Inside a catch: the exception's message becomes LastError when none was
// set; the caller rethrows.
void KeepExceptionMessage(TVazuzAdIO& IO);

// ---- Load body ----

using TReadCall = std::function<void(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                                     std::unique_ptr<TIEMask>& Mask)>;

struct TLoadSteps {
  TIOFileType Code = 0;
  // Before the read (after ResetInfo and the alpha removal).
  std::function<void(TVazuzAdIO& IO, TIOParams* Params)> Prepare;
  TReadCall Read;
  // After the read; HadMask tells whether the reader returned a mask.
  std::function<void(TVazuzAdIO& IO, TIOParams* Params, bool HadMask)> Complete;
  // After Filename and FileType are stored.
  std::function<void(TVazuzAdIO& IO, TIOParams* Params)> AfterNaming;
  bool AdjustDPI = true;
};

// The synchronous load body; returns not Aborting. DoFinishWork(ieftAfterLoad)
// runs whatever happens.
bool RunLoadBody(TVazuzAdIO& IO, TStream* Stream, const String& FileName, const TLoadSteps& Steps);

// Opens FileName for reading (writers shut out) with Aborting set while it
// opens, and runs Body on it.
template <class Body>
auto WithReadFile(TVazuzAdIO& IO, const String& FileName, Body&& body);

// ---- Save body ----

using TWriteCall = std::function<void(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress)>;

struct TSaveSteps {
  TIOFileType Code = 0;
  bool SyncAlpha = false;
  // Pixel formats the writer takes; others are converted first (empty: any).
  TIEPixelFormats Allowed{};
  // The code UpdateBitDepth is run with, when it differs from Code.
  TIOFileType BitDepthCode = 0;
  // ie1g and ie24RGB are written as they are, anything else becomes ie24RGB.
  bool Convert24 = false;
  // Bring the JPEG marker list in line with the record before the work starts.
  bool JpegMarkers = false;
  // Stream-header identifier written when StreamHeaders is on (stream forms).
  const char* HeaderId = nullptr;
  // The record is completed only when the write did not fail.
  bool HeaderOnlyOnSuccess = false;
  TWriteCall Write;
};

// The file of one save: a temporary file beside the target, renamed over it
// only when the write succeeded and produced bytes.
class TSaveTarget {
 public:
  // Expected: the target's state the save must find (the component's
  // ExpectedFileState).
  TSaveTarget(const String& FileName, const TFileState& Expected);
  ~TSaveTarget();
  // Creates the temporary file (raises EFCreateError when it cannot).
  TStream* Open();
  TStream* Stream() const;
  // Replaces the target when Aborting is false and something was written,
  // then stores Filename and FileType; otherwise drops the temporary file and
  // sets Aborting. Returns whether the target was replaced.
  bool Finish(TVazuzAdIO& IO, TIOFileType Code);
  // The message of a write that fell short (disk full), or empty.
  String WriteFailure() const;

 private:
  String fFileName;
  TFileState fExpected;
  std::unique_ptr<TSafeSaveStream> fStream;
};

// The synchronous save body on Stream; with LateTarget the stream is that
// target's file, created after the pixel-format and bit-depth steps and
// finished before DoFinishWork. DoFinishWork(ieftAfterSave) runs whatever
// happens.
void RunSaveBody(TVazuzAdIO& IO, TStream* Stream, const TSaveSteps& Steps, bool WriteHeader,
                 TSaveTarget* LateTarget = nullptr);

// The two file orders: the file created inside the body (GIF, PCX, TIFF,
// Targa, PNG and the formats of the same shape), or first, with the whole
// stream body run on it (DCX, BMP, JPEG, DICOM).
void SaveFileLate(TVazuzAdIO& IO, const String& FileName, const TSaveSteps& Steps);
void SaveFileFirst(TVazuzAdIO& IO, const String& FileName, TIOFileType Code, bool SetAbortingFirst,
                   const std::function<void(TStream*)>& StreamBody);

// ---- Template definitions ----

template <class Body>
auto WithReadFile(TVazuzAdIO& IO, const String& FileName, Body&& body) {
  IO.SetAborting(true);
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return body(static_cast<TStream*>(&file));
}

}  // namespace ieio
