// Windows metafiles (WMF) drawn by libwmf. The library runs in a forked
// child (it is not hardened against damaged files), which hands back the
// drawing's size or its pixels.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <vector>

// The drawing's own size in pixels at 96 dots per inch. False with a reason
// when the bytes are no metafile libwmf can read.
bool IEWmfMeasure(const std::vector<uint8_t>& Bytes, int32_t& Width, int32_t& Height, String& Error);

// Draws the metafile into Width x Height pixels (0x00RRGGBB each, row by
// row from the top) on a canvas filled with Fill (0x00RRGGBB) first.
bool IEWmfRender(const std::vector<uint8_t>& Bytes, int32_t Width, int32_t Height, uint32_t Fill,
                 std::vector<uint32_t>& Pixels, String& Error);

// Whether Bytes start like a WMF (the placeable key or a memory metafile
// header of version 1 or 3).
bool IEIsWmfBytes(const std::vector<uint8_t>& Bytes);

class TIEBitmap;
class TIOParams;
struct TProgressRec;
// The codec's read: the drawing at its own size on white, as 24-bit pixels;
// a failure ends with its reason through the progress record.
void LoadWMFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
