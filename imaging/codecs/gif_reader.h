// GIF reader: one frame of a GIF87a or GIF89a stream as the file stores it
// (its own rectangle, colour table, transparency, delay and disposal), with
// the frame count and the comments of the whole stream. Composing frames
// onto the logical screen is the caller's business.
//
// Failures set the abort flag with a reason: no "GIF" signature, a stream
// that ends after the header, LZW data the decoder refuses, a frame larger
// than its data could hold (checked before anything is allocated).
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The most pixels one byte of GIF image data can decode to (12-bit codes of
// 4096 pixels each, rounded up): what a file of a given size can hold.
inline constexpr int64_t kGIFMaxPixelsPerByte = 2731;

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParams;

// Where the frames of one GIF stream start, learnt by one walk over its
// blocks, so that reading the frames one after another does not walk the
// whole stream again for each. Valid for the stream (position and size) it
// was built on; an empty one is filled by the first LoadGIFStream given it.
struct TGIFFrameIndex {
  struct TFrame {
    int64_t Position = 0;  // just after the image descriptor's 0x2C
    uint8_t Gce[4] = {};   // the control block before the frame: packed, delay (2), transparent index
  };
  bool Built = false;
  int64_t Start = 0, Size = 0, End = 0;
  std::vector<TFrame> Frames;
  // The comments, each with the number of frames before it.
  std::vector<std::pair<int32_t, String>> Comments;
};

// Reads frame GIF_ImageIndex of the GIF at Stream's position into Bitmap
// (ie1g for black-and-white frames, ie8p with NativePixelFormat, else
// ie24RGB) and the GIF fields of Params; FrameCount receives the number of
// frames. AlphaMask holds the transparency (0 for the transparent index)
// when the frame has transparent pixels, else it is reset; IgnoreAlpha
// suppresses it. An index beyond the last frame loads nothing and is not a
// failure. With Index the frame is found through it (an empty one is
// filled on the way); the results are those of a walk without it.
void LoadGIFStream(TStream* Stream, TIEBitmap* Bitmap, int32_t& FrameCount, TIOParams* Params, TProgressRec& Progress,
                   bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha,
                   TGIFFrameIndex* Index = nullptr);

// The registry's form: transparency into the bitmap's alpha channel.
void IEReadGIFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);

// Image descriptors of the GIF at Stream's position (0 when it is not one);
// the position is restored.
int32_t GIFFrameCount(TStream* Stream);
