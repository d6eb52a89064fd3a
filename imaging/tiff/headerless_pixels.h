// Headerless raw pixel data: the pixels of an already sized bitmap read from
// and written to a stream as the BMPRAW_ fields of the parameters describe
// (channel order, interleaved or planar samples, row alignment, a header to
// skip, samples as bytes or as decimal or hexadecimal text).
#pragma once

#include "imaging/pixel/progress.h"

class TStream;
class TIEBitmap;
class TIOParams;

// Fills Bitmap, whose size and pixel format the caller has set. Data that
// ends early leaves the rest of the bitmap as it was.
void LoadRawBitmapStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
void SaveRawBitmapStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// The registry's reader (parameters-only reads nothing: the data has no
// header to tell) and writer.
void IEReadRawBitmapStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                           bool ParamsOnly);
