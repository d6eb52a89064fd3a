// The one shape of the frame roads of TVazuzAdMIO: a
// loader walks the source frame by frame (insert an empty frame, read one
// source frame with the format's reader, store it); a saver walks the
// container's frames and hands each to the format's writer. The file forms
// around them: a file loader reads a file stream and records the name; a
// file saver writes to a temporary file beside the target that replaces it
// only when the save succeeded (safe_save.h). Internal to imaging/mio.
#pragma once

#include "imaging/mio/vazuzad_mio.h"
#include "imaging/pixel/progress.h"

#include <functional>
#include <memory>

class TIEMask;

namespace iemio {

struct TFrameReader {
  TIOFileType Code = 0;
  // The frames the source holds, known before the first read; empty: the
  // count is what the reader reports with each frame.
  std::function<int32_t(TStream* Stream)> CountBefore;
  // Reads source frame Params->ImageIndex() into Bitmap and Params; Count
  // receives the frame count the reader reports (members with CountBefore
  // may leave it).
  std::function<void(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                     std::unique_ptr<TIEMask>& Mask, int32_t& Count)>
      Read;
  // After the read (mask already in the alpha channel): a reason to refuse
  // the frame, or null.
  std::function<const char*(TIEBitmap& Bitmap, TIOParams& Params)> Check;
  // The walk body runs once even when the count is 0.
  bool AtLeastOnce = false;
  // A frame read while the count is 0 is deleted instead of kept.
  bool TestCount = true;
  bool AdjustDPI = true;
  // A failing frame does not end the walk (its frame stays as the reader
  // left it): TIFF with AllowMalformedPages.
  bool KeepMalformed = false;
  // Before storing: the bitmap to store (Frame itself or another), or null
  // with Why set to end the walk as failed.
  std::function<TIEBitmap*(TIEBitmap& Frame, TIOParams& Params, int32_t Count, const char*& Why)> Compose;
  // After storing frame idx.
  std::function<void(TVazuzAdMIO& IO, int32_t idx, TIOParams& Params)> Extras;
};

// The stream loader: frames added at the insert position; not Aborting.
bool RunFrameLoader(TVazuzAdMIO& IO, TStream* Stream, const TFrameReader& Reader);
// The file loader around a stream loader.
bool RunFileLoader(TVazuzAdMIO& IO, const String& FileName, const std::function<bool(TStream*)>& StreamLoader);

struct TFrameWriter {
  TIOFileType Code = 0;
  // Each frame is written from the start position (the writer rewrites or
  // extends what is there).
  bool Rewind = true;
  // The frame's ImageIndex becomes its output position.
  bool SetIndex = true;
  // Writes output frame i (i = 0 starts the output).
  std::function<void(TStream* Stream, int32_t i, int32_t Count, TIEBitmap* Bitmap, TIOParams* Params,
                     TProgressRec& Progress)>
      Write;
  // After the last frame (also when the walk stopped early).
  std::function<void(TStream* Stream, int32_t Written, TProgressRec& Progress)> Close;
  // Before each frame is copied out: false ends the walk (why is in
  // LastError).
  std::function<bool(int32_t Source)> Accept;
};

// The stream saver over the frames of the container or the view's selection.
void RunFrameSaver(TVazuzAdMIO& IO, TStream* Stream, bool SelectedOnly, const TFrameWriter& Writer);
// The file saver: the stream saver on a temporary file that replaces
// FileName only when the save succeeded; Finish may rework the whole
// content first (at position 0). A write that falls short (disk full)
// fails the save with the one save failure message in LastError (raised
// as EWriteError when the writer raised over it).
void RunFileSaver(TVazuzAdMIO& IO, const String& FileName, const std::function<void(TStream*)>& StreamSaver,
                  const std::function<void(TStream*)>& Finish = {});

// A readable message for a failure nobody described.
String FailureText(const char* Format, const char* What);

// ---- The frame roads of every format ----

// Every frame of the source on Stream into the container at the insert
// position, read through the record of Code (its frame options, its
// composition of an animation); refused, with the reason, when the record
// has no reader or refuses the source. Not Aborting.
bool LoadFrames(TVazuzAdMIO& IO, TIOFileType Code, TStream* Stream);
bool LoadFramesFromFile(TVazuzAdMIO& IO, TIOFileType Code, const String& FileName);
// Every frame (or the view's selected ones) into one file of the format
// through its record's file of frames (TIEFormatHandler::BeginDocument),
// the first frame starting it; refused when the record has none.
void SaveFrames(TVazuzAdMIO& IO, TIOFileType Code, TStream* Stream, bool SelectedOnly);
void SaveFramesToFile(TVazuzAdMIO& IO, TIOFileType Code, const String& FileName, bool SelectedOnly);

}  // namespace iemio
