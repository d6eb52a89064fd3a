// WebP over libwebp: still images (lossy and lossless, with or without
// alpha) and animations, read and written.
//
// Reading: the image as ie24RGB, its alpha (when the file has one) in the
// alpha channel. Of an animation, frame ImageIndex (0 for the first) as the
// animation shows it, with ImageCount the number of frames. A file that is
// not WebP, damaged or truncated sets the abort flag with a reason. The
// file's EXIF, XMP and ICC chunks go into the parameters (also when only
// the parameters are read).
//
// Writing: ie24RGB, or with a valid alpha channel RGBA; lossless when
// Lossless is set, else lossy at ImageQuality x 100. Sides above 16383
// (the format's limit) fail with a reason.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstddef>
#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;

void LoadWebPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
void SaveWebPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// Decodes a still WebP held in memory into Bitmap as LoadWebPStream does
// (the part the benchmark measures); the reason of a failure or null.
const char* DecodeWebPMemory(const uint8_t* Data, size_t Size, TIEBitmap* Bitmap, TIOParams* Params,
                             TProgressRec& Progress, bool ParamsOnly);

// Frames of the WebP at the stream's position (1 for a still image, 0 when
// it is not WebP); the position is restored.
int32_t WebPFrameCount(TStream* Stream);
