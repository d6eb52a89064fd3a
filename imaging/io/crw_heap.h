// Canon CRW files: a 14-byte header ("II" or "MM", the header length, the
// signature "HEAPCCDR") and a tree of heaps, each ending with the offset of
// its record table. ReadCRWMetadata walks the tree for the camera's texts
// and values, the smallest JPEG (as EXIF thumbnail) and a maker-note
// directory; LoadCRWEmbeddedJpeg loads the largest JPEG preview.
//
// Both read the header at the stream's position and leave any other stream
// alone. The walk is bounded in nesting depth and in the records it visits
// in all, so a heap that names itself, or a tree that fans out without end,
// ends quickly.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;

// The deepest heap the walks enter, the root being depth 0.
inline constexpr int32_t kCRWMaxHeapDepth = 16;
// The records both walks look at in all, whatever the tree.
inline constexpr int32_t kCRWMaxRecords = 65536;
// The distinct JPEG records (by offset and length) a walk measures; a camera
// writes one or two. Records that point at a JPEG already measured reuse
// that measurement, so sub-heaps that name their parent cost nothing more.
inline constexpr int32_t kCRWMaxJpegCandidates = 16;

// "yyyy:mm:dd hh:mm:ss" of a Unix time (UTC), as EXIF dates are written;
// empty when the time cannot be broken down.
AnsiString IEExifDateFromUnixTime(int64_t Seconds);

// Whether the stream holds a CRW header at its position; restores it.
bool IsCRWStream(TStream* Stream);
// Fills the record from the heaps; does nothing for a stream that is not CRW.
void ReadCRWMetadata(TStream* Stream, TIOParams* IOParams);
// Loads the largest embedded JPEG into the bitmap; nothing happens for a
// stream that is not CRW or holds no JPEG.
void LoadCRWEmbeddedJpeg(TIEBitmap* Bitmap, TStream* Stream);
