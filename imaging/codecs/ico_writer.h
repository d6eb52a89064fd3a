// Icon writer: one image stored once per requested size and depth, each
// copy resampled to its size, as device-independent bitmaps with an AND
// mask (1, 4, 8, 24 or 32 bits) or, with ICO_Format ieifPNG, as PNG streams.
#pragma once

#include "imaging/settings/format_options.h"
#include "imaging/pixel/progress.h"

#include <cstdint>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParams;

// Sizes and BitCounts have one entry per image (at most 256 x 256 each).
// A bit count of 0 takes BitsPerSample and SamplesPerPixel of Params, 15
// means 24 bits. 4- and 8-bit entries from a colour image use a quantised
// palette whose entry 0 is black and kept for transparent pixels. Params
// receives the colour map of the last 4- or 8-bit entry.
void SaveICOStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                   const std::vector<TIOICOSize>& Sizes, const std::vector<int32_t>& BitCounts);

// One image of an icon of several frames: borrowed bitmap and parameters.
struct TIEIconFrame {
  TIEBitmap* Bitmap = nullptr;
  TIOParams* Params = nullptr;
};
// Writes one icon with one bitmap entry per frame at the frame's own size
// (at most 256 x 256): depth from the frame's BitsPerSample and
// SamplesPerPixel (8 bits and 4 samples for a 24-bit image with partial
// alpha; 1 bit for formats other than ie24RGB and ie8p), quantised palettes
// using every entry.
void SaveICOFramesStream(TStream* Stream, const std::vector<TIEIconFrame>& Frames, TProgressRec& Progress);

// The registry's form: the leading ICO_Sizes entries with a width of at
// least 1 and as many ICO_BitCount entries; the bitmap's own size (at most
// 256) when no size is listed.
void IEWriteICOStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
