// The two decoders of JPEG frames in DICOM pixel data that the main reader
// does not take: 12-bit samples, and 8-bit frames of the lossless transfer
// syntax. Both always use the codec library, whatever the JPEG engine, read
// no metadata and leave JPEG_MarkerList alone; a failure sets the abort flag
// and the rows decoded so far stay in the container.
//
// The linked libjpeg (libjpeg62-turbo) codes 8-bit baseline, extended and
// progressive JPEG only: 12-bit and lossless (process 14) frames end in the
// abort flag here.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;

// 12-bit frames into ie16g (grey) or ie48RGB with NativePixelFormat, with
// BitsPerSample 12. Returns the rows decoded.
int32_t LoadJPEG12Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                         bool NativePixelFormat);

// 8-bit frames into ie8g (grey), ieCMYK (CMYK) or ie24RGB (other colour
// spaces, and everything without NativePixelFormat), rows in the container's
// blue-green-red order. Returns the rows decoded.
int32_t LoadJPEG8Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                        bool NativePixelFormat);
