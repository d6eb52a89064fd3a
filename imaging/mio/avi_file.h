// AVI files frame by frame: a reading session decodes any frame of the
// file's first video stream into a bitmap; a writing session appends
// bitmaps as frames, uncompressed or through the encoder that a
// four-character code names, optionally with a WAV sound track. Only one
// session, reading or writing, is open at a time.
//
// The file is written safely: everything goes to a temporary file beside
// the target, which replaces it only when CloseAVIFile completes; an
// abandoned or failed session leaves the old file as it was.
#pragma once

#include "imaging/io/video_archive_io.h"

#include "imaging/mio/avi_header.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <string>

class TIEBitmap;
class TIOParams;
class TIEVideoSource;

// The reason given when a file holds fewer frames than its header states.
String IEAVICutShortText(const String& FileName, int32_t Present, int32_t Stated);


class TIEAVIFile final : public TIEAVISession {
 public:
  TIEAVIFile();
  ~TIEAVIFile() override;  // ends an open session; an unfinished file is discarded
  TIEAVIFile(const TIEAVIFile&) = delete;
  TIEAVIFile& operator=(const TIEAVIFile&) = delete;

  // ---- Reading ----
  // Opens FileName (closing an open session first) and gives its first
  // video stream's frame count as the header states it; 0 on failure, with
  // LastError. Params gets ImageCount 0 then the count, Filename, FileType
  // 0 and AVI_FrameDelayTime.
  int32_t OpenAVIFile(const String& FileName, TIOParams& Params) override;
  bool IsOpenAVI() const override;
  // Frame FrameIndex into Bitmap (ie24RGB); Params gets ImageCount, the
  // delay, 8 bits x 3 samples, the default resolution and the frame size.
  // False, with LastError, and Bitmap unchanged, when no reading session is
  // open, the index is out of range or the frame cannot be decoded.
  bool LoadFromAVI(int32_t FrameIndex, TIEBitmap& Bitmap, TIOParams& Params) override;
  // The video stream's header record of the reading session.
  const TIEAVIStreamHeader& StreamInfo() const { return fStreamInfo; }
  // 1000 / (rate / scale) milliseconds; 0 when the header gives no rate.
  double FrameDelayMs() const { return fDelayMs; }
  int32_t FrameCount() const { return fFrameCount; }

  // ---- Writing ----
  // Starts FileName at Rate frames per second with frames of Width x Height;
  // EightBit asks for 256-colour frames. codec: a four-character code of
  // an encoder ("MJPG", "XVID", "FFV1", ...), or empty or "DIB " for
  // uncompressed frames. WavFilename, when not empty, must name a ".wav"
  // file, else EIEException "Only WAV supported for AVI audio".
  TIECreateAVIFileResult CreateAVIFile(const String& FileName, double Rate, const AnsiString& codec,
                                       const String& WavFilename, int32_t Width, int32_t Height, bool EightBit) override;
  bool IsWriting() const override;
  // Appends Bitmap as the next frame (scaled to the file's frame size when
  // it differs). False, with LastError, when it cannot be written; the
  // session goes on.
  bool SaveToAVI(TIEBitmap& Bitmap) override;
  int32_t FramesWritten() const { return fWritten; }

  // Ends a reading session, or finishes the file of a writing session and
  // puts it in place. A writing close raises EIEException ("Unable to open
  // WAV file", "Unable to get audio stream", "Unable to write output file: "
  // and the reason) and the session then stays open; a second close after
  // a raise discards the file.
  void CloseAVIFile() override;

  String LastError() const override { return fLastError; }

 private:
  struct TWriter;
  bool Fail(const String& Message);
  std::unique_ptr<TIEVideoSource> fReader;
  String fFileName;  // of the reading session
  TIEAVIStreamHeader fStreamInfo;
  double fDelayMs = 0;
  int32_t fFrameCount = 0;
  std::unique_ptr<TWriter> fWriter;
  int32_t fWritten = 0;
  bool fCloseFailed = false;
  String fLastError;
};
