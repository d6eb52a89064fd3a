// The two decoders of JPEG frames in DICOM pixel data that the main reader
// does not take: 12-bit samples, and 8-bit frames of the lossless transfer
// syntax. Both always use the codec library, whatever the JPEG engine, read
// no metadata and leave JPEG_MarkerList alone; a failure sets the abort flag
// and the rows decoded so far stay in the container.
//
// 8-bit frames go through the linked libjpeg (libjpeg62-turbo), 12-bit ones
// through the 12-bit IJG build (jpeg12_decoder.h); lossless (process 14)
// frames end in the abort flag here (the DICOM codec decodes them).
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
