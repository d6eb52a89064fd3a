// Truevision Targa images: colour-mapped, true-colour and grey, raw or
// run-length coded, with the version 2 footer and extension area (author,
// date, job name, key colour, pixel aspect ratio, gamma).
//
// The reader checks the colour map and the pixel data against the bytes
// there are before allocating; pixel data that ends inside the image gives
// black for the rest. The writer handles ie1g and ie24RGB bitmaps and fails
// with a reason for any other pixel format.
#pragma once

#include "imaging/pixel/progress.h"

#include <memory>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParams;

// True for a header with a known image type, pixel depth and colour-map
// type and a non-zero size; position restored.
bool ProbeTGAStream(TStream* Stream);
// Reads the image at the stream's position (the footer is looked for at the
// stream's end). AlphaMask receives, unless IgnoreAlpha, the alpha of 32-bit
// pixels or 32-bit colour-map entries, of 16-bit grey pixels (grey byte,
// alpha byte) and the top bit of 16-bit colour pixels when the descriptor
// counts attribute bits; none when the extension area calls them undefined.
// It is reset when every alpha is 0, unless the extension area calls the
// alpha real.
void LoadTGAStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly,
                   std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);
// LoadTGAStream with the alpha going to the bitmap's alpha channel: the
// registry's reader.
void IEReadTGAStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
// Writes at the stream's position. Alpha, when given, is an 8-bit (ie8g)
// bitmap of the image's size whose values make a 32-bit file's alpha.
void SaveTGAStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, TIEBitmap* Alpha);
// SaveTGAStream with the bitmap's own alpha channel, when it has one.
void IEWriteTGAStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
