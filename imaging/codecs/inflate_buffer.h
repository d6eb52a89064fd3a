// IEInflateBuffer: inflates one zlib-wrapped block that is wholly in memory
// (two-byte zlib header, deflate data, Adler-32 trailer; neither raw deflate
// nor gzip) into a new buffer. Deflate-compressed TIFF strips and tiles and
// compressed PNG text and colour-profile chunks come through here.
//
// A damaged, truncated or dictionary-requiring stream is not an error: the
// bytes inflated up to the damage are returned (possibly none). Only zlib's
// own misuse and version errors, and a failing inflateInit or inflateEnd,
// raise EZDecompressionError "Error".
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <vector>

// Raised by the inflate glue with the single word "Error". Derives from
// EIEException so that callers guarding a codec against bad bytes catch it
// with the rest.
class EZlibError : public EIEException {
 public:
  using EIEException::EIEException;
};
class EZDecompressionError : public EZlibError {
 public:
  using EZlibError::EZlibError;
};

// The largest result IEInflateBuffer hands back: OutSize is a 32-bit count.
// Inflating stops quietly there, as at a damaged stream.
inline constexpr int64_t kIEInflateMaxOutput = 0x7FFFFFFF;

// InBuf/InSize: the zlib data (a null InBuf or an InSize of 0 or less reads
// as empty input). On return OutBuf holds exactly OutSize inflated bytes and
// nothing else (its previous contents are dropped). OutEstimate is the
// caller's guess of the inflated size (0: no guess); without one the buffer
// grows in steps of InSize rounded up to 256. On EZDecompressionError OutBuf
// is empty and OutSize 0. Running out of memory raises std::bad_alloc with
// OutBuf emptied.
void IEInflateBuffer(const void* InBuf, int32_t InSize, std::vector<uint8_t>& OutBuf, int32_t& OutSize,
                     int32_t OutEstimate = 0);
