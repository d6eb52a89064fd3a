// Frames of a video file by index, through FFmpeg's demuxers and decoders.
//
// Opening reads the packet list of the chosen video stream once (no
// decoding): the frame count is the number of its packets and frame N is the
// picture with the N-th smallest presentation time, the order a decoder hands
// pictures out in. A frame is read by seeking to the last key frame at or
// before it and decoding forward; a read just after the previous one goes on
// decoding without a seek, so a pass over every frame decodes each once.
//
// Only the named file is read: the demuxer gets our own reader over it and
// may open no other file or address, whatever the file's content names
// (playlists, concatenation lists, image sequences).
//
// One lock per source: calls from several threads are served one at a time,
// so no two frames of one source are ever decoded at once.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <mutex>

class TIEBitmap;

class TIEVideoSource {
 public:
  TIEVideoSource();
  ~TIEVideoSource();
  TIEVideoSource(const TIEVideoSource&) = delete;
  TIEVideoSource& operator=(const TIEVideoSource&) = delete;

  // Opens FileName (closing what was open). StreamIndex picks a container
  // stream, which must be a video stream; -1 takes the file's main video
  // stream. False, with LastError telling why, when the file cannot be read
  // as a video or holds no frame.
  bool Open(const String& FileName, int32_t StreamIndex = -1);
  void Close();
  bool IsOpen() const;

  int32_t FrameCount() const;
  // Milliseconds per frame from the stream's frame rate (or its duration
  // over the frame count when the rate is unknown); 0 when neither is known.
  double FrameDelayMs() const;
  // The duration in 100-nanosecond units, 0 when unknown.
  int64_t Duration100ns() const;
  int32_t Width() const;
  int32_t Height() const;
  // The container stream that frames come from.
  int32_t StreamIndex() const;

  // Frame FrameIndex (0 first) into Bitmap as ie24RGB at the size the
  // decoder gives it: the video's size, unless the stream itself says
  // otherwise.
  // False, with LastError, when no source is open, the index is out of
  // range or the frame cannot be decoded; Bitmap is then unchanged.
  bool ReadFrame(int32_t FrameIndex, TIEBitmap& Bitmap);

  String LastError() const;

 private:
  struct TContext;
  bool Fail(const String& Message);
  mutable std::mutex fLock;
  std::unique_ptr<TContext> f;
  String fLastError;
};

// FFmpeg's own log lines would only repeat on the console what our messages
// say; the first video use turns them off.
void IEQuietVideoLibraryLog();
