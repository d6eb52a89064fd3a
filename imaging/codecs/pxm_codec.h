// Portable bitmap, graymap and pixmap (PBM, PGM, PPM): the plain "P1" to
// "P3" and raw "P4" to "P6" forms, 8 and 16 bits per sample, with the header
// comments kept in PXM_Comments and written back.
//
// The reader checks the header's sides against the data before allocating
// (raw rows must be present in full; plain data needs a digit and a
// separator per sample) and fails with a reason on a bad header, a maximum
// value out of range or pixel data that ends early.
#pragma once

#include "imaging/pixel/progress.h"

#include <string>

class TStream;
class TIEBitmap;
class TIOParams;

// True for a "P1" to "P6" header with a positive width and height; with
// CheckSignature the first two bytes must be the magic. Position restored.
bool ProbePXMStream(TStream* Stream, bool CheckSignature);

// Reads one image at Stream's position; with ParamsOnly only the parameters.
// Sample values are scaled from the file's maximum to 255 (or, with
// NativePixelFormat for 16-bit files, to 65535 in ie16g or ie48RGB).
void LoadPXMStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);

// Writes P4 for 1-bit images, P5 for grey (8 bits, or 16 for ie16g), P6 with
// 16-bit samples for ie48RGB or when 16 bits are asked of a 24-bit image,
// P6 with 8-bit samples otherwise.
void SavePXMStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// The next header token at the stream's position: a run of letters and
// digits (the byte that ends it is consumed), or "#" and a trimmed comment;
// empty at the end of the stream.
std::string ReadPXMToken(TStream* Stream);
