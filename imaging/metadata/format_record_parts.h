// The pieces the format records are made of: what their content probes
// look at (the first bytes of a stream as detection hands them over, the
// tests on them: bytes at an offset, the text at 0 up to the first zero
// byte, numbers in either byte order) and the reading of a header of a
// probe's own, and the small hooks several records share.
#pragma once

#include "imaging/metadata/format_registry.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TStream;

// Every content test looks at no more than this many bytes from the start,
// except those that read a table or header of their own from the stream.
inline constexpr int64_t kIEProbeHeadBytes = 500;

// The first bytes of a stream as detection hands them to the probes.
struct TIEStreamHead {
  std::vector<uint8_t> Bytes;
  int64_t StreamSize = 0;  // the whole stream's, not what remains

  TIEProbeInput Input(TStream* Stream) const { return {Bytes, StreamSize, Stream}; }
};
// Up to Count bytes from the position (fewer at the end); the position moves.
TIEStreamHead IEReadStreamHead(TStream* Stream, int64_t Count);

// The head with its tests. Every test answers false where the head is too
// short for it.
class TIEProbeHead {
 public:
  explicit TIEProbeHead(const TIEProbeInput& In) : fBytes(In.Head), fStreamSize(In.StreamSize) {}
  TIEProbeHead(const TIEStreamHead& Head) : fBytes(Head.Bytes), fStreamSize(Head.StreamSize) {}

  std::span<const uint8_t> Bytes() const { return fBytes; }
  int64_t StreamSize() const { return fStreamSize; }
  bool Has(size_t Offset, size_t Count) const { return Offset + Count <= fBytes.size(); }
  uint8_t At(size_t Offset) const { return fBytes[Offset]; }
  bool BytesAre(size_t Offset, std::string_view Text) const;
  // The text of the first N bytes up to the first zero byte.
  std::string_view Text(size_t N) const;
  uint32_t BE32(size_t Offset) const;
  uint16_t BE16(size_t Offset) const;
  uint32_t LE32(size_t Offset) const;
  uint16_t LE16(size_t Offset) const;
  // "RIFF" at 0 and Kind at 8.
  bool IsRiffOf(std::string_view Kind) const { return BytesAre(0, "RIFF") && BytesAre(8, Kind); }
  // A camera raw header (TIFF-like or the maker's own) in the first 16 bytes.
  bool IsCameraRawHeader() const;

 private:
  std::span<const uint8_t> fBytes;
  int64_t fStreamSize = 0;
};

// The camera raw header test on the first bytes of a stream whose whole size
// is StreamSize; false for a stream of 16 bytes or less.
bool IEIsCameraRawHeaderBytes(const uint8_t* Head, int64_t HeadLength, int64_t StreamSize);

// A stream test asked at the position detection started from, which it gets
// back afterwards, so that several can be asked in one probe.
bool IEAskAtStart(bool (*Probe)(TStream*), TStream* Stream);
// Code when the test matched, else ioUnknown.
inline TIOFileType IEProbeAnswer(bool Matches, TIOFileType Code) { return Matches ? Code : ioUnknown; }
// The stream header record of the front end (four letters Id, then a length)
// heading a stream of more than 12 bytes.
TIOFileType IEStreamRecordProbe(const TIEProbeInput& In, std::string_view Id, TIOFileType Code);

// ---- Shared hooks ----

// A hook of a record that always answers true.
inline bool IEAlways(const TIOParams&) { return true; }
// Whether the ImageMagick plug-in is there to take a format over; false
// without settings (an odd start-up order).
bool IEImageMagickAvailable();

// A file of frames written from the stream position it began at: each frame
// starts there again (the first cutting the stream off behind it), and the
// format's writer rewrites or extends what is there.
class TIEFramesFromStart : public TIEPageDocument {
 public:
  explicit TIEFramesFromStart(TStream* Stream);
  void Finish(TIOParams*, TProgressRec&) override {}

 protected:
  // Goes back to the start; true for the first frame of the file.
  bool NextFrame();
  TStream* Stream() const { return fStream; }
  int64_t Start() const { return fStart; }

 private:
  TStream* fStream;
  int64_t fStart;
  int32_t fFrames = 0;
};
// After a write of one frame that stopped without a reason: Why becomes the
// reason, so that a frame of a multi-frame file that could not be written
// says what it was.
void IEFailFrameWrite(TProgressRec& Progress, const char* Why);
