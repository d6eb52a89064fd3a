// Wireless bitmap (WBMP type 0): a black-and-white image behind a header of
// multi-byte integers (type, fixed header, width, height); rows of
// ceil(width / 8) bytes, 1 white, as ie1g holds them.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;

// Reads one image; a type or fixed header other than 0, a zero side, a side
// above 10,000,000 or rows the data cannot hold fail with a reason (the
// sides are checked before anything is allocated).
void LoadWBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);

// Writes the image as 1 bit (through a 1-bit copy when it is not ie1g). A
// side above 255 is cut to fit 255 keeping the aspect, top-left aligned, on
// the copy: the caller's bitmap is never changed.
void SaveWBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// A multi-byte integer of at most four bytes; -1 when the stream ends first.
int64_t ReadWBMPInt(TStream* Stream);
