// A video file open for single frames by number: what the single-image
// front end reads video frames through. Any video FFmpeg can play is
// accepted; frame positions count in frames, so the position factor is 1.
#pragma once

#include "imaging/io/video_archive_io.h"
#include "imaging/mio/video_source.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEBitmap;
class TIOParams;

class TIEMediaFile final : public TIEMediaFileReader {
 public:
  // Opens FileName (closing an open file first) and gives its frame count.
  // Params gets ImageCount, FileType 0, Filename and the frame size. 0,
  // with LastError, when the file cannot be played or has no duration; the
  // file is then not open.
  int32_t OpenMediaFile(const String& FileName, TIOParams& Params) override;
  // Frame FrameIndex into Bitmap; Params gets ImageIndex and
  // MEDIAFILE_FrameDelayTime. False, with LastError, when no file is open or
  // the frame cannot be had; Bitmap is then unchanged.
  bool LoadFromMediaFile(int32_t FrameIndex, TIEBitmap& Bitmap, TIOParams& Params) override;
  void CloseMediaFile() { fSource.Close(); }
  bool IsOpenMediaFile() const override { return fSource.IsOpen(); }

  // Milliseconds per frame: the duration over the frame count.
  double FrameDelayMs() const { return fRate; }
  // Frame number to position unit; always 1, as positions count in frames.
  int32_t PositionFactor() const { return 1; }
  int64_t Duration100ns() const { return fSource.Duration100ns(); }
  String LastError() const override { return fLastError.isEmpty() ? fSource.LastError() : fLastError; }

 private:
  TIEVideoSource fSource;
  double fRate = 0;
  String fLastError;
};
