// The content probes of the built-in formats: the tests that tell each
// format from the first bytes of a stream, each with its key in the
// detection order. The start-up hands every format's probes over in its
// handler; detection asks the handlers. A plain signature is tested here
// whether or not the format's codec is in the library, so that a format is
// recognised (and named when it cannot be read) without its codec.
//
// Also the few probes of single formats that callers ask directly.
#pragma once

#include "imaging/metadata/format_registry.h"

#include <cstdint>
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

// The built-in probes of the code, each at its key; empty for a code
// detection does not tell by content.
std::vector<TIEContentProbe> IEStandardContentProbes(TIOFileType FileType);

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
