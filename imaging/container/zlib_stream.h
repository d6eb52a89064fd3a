// Whole-stream zlib coding (RFC 1950, default level, 15-bit window) between
// streams, for the containers that store a compressed body: multi-frame
// snapshots and the image data of layer records. Each caller names its own
// failure texts so that a user reads which file was at fault.
#pragma once

#include <cstdint>

class TStream;
class TMemoryStream;

struct TIEZlibMessages {
  const char* CompressorStart;    // deflateInit failed
  const char* CompressFailed;     // deflate did not finish
  const char* DecompressorStart;  // inflateInit failed
  const char* EndsEarly;          // the source ended before the zlib stream did
  const char* Damaged;            // inflate reported bad data
  const char* TooLarge;           // the result would pass the limit
};

// Deflates Size bytes at Data into Dest.
void IEZlibDeflate(const uint8_t* Data, int64_t Size, TStream* Dest, const TIEZlibMessages& Messages);
// Inflates the rest of Source into Dest (position 0 afterwards); the result
// may not exceed Limit bytes, so that a small hostile stream cannot ask for
// unbounded memory. Failures raise EIEException with the caller's texts.
// RawDeflate: the data is bare deflate (RFC 1951) without the zlib wrapper.
void IEZlibInflate(TStream* Source, TMemoryStream& Dest, uint64_t Limit, const TIEZlibMessages& Messages,
                   bool RawDeflate = false);
