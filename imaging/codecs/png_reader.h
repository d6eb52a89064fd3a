// PNG reader: one PNG stream into a TIEBitmap (alpha in its alpha channel)
// and the PNG fields of TIOParams, decoded by libpng: every colour type and
// depth, Adam7, palette transparency, the background colour, the physical
// resolution, text chunks, EXIF (eXIf or a raw-profile text chunk), XMP and
// the ICC profile.
//
// Failures set the abort flag of the progress record with a reason
// (ProgressFail): a bad signature, a libpng error, an image larger than its
// data could hold, or a stream that ends before the last row. The rows
// decoded so far stay in the bitmap, but the load counts as failed. Damage
// after the last row (a missing IEND, a chunk cut short) loses only the
// chunks there.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParams;

// Reads at Stream's position. With ParamsOnly only the parameters and the
// metadata are read and Bitmap is left alone (it may then be null).
//   IOParams->PNG_Background: the default background, replaced by the file's.
//   IOParams->NativePixelFormat: 8-bit palette files load as ie8p (tRNS as
//     alpha), 8- and 16-bit grey as ie8g and ie16g (a transparent grey value
//     is not applied), 16-bit colour as ie48RGB; otherwise everything but
//     1-bit grey (ie1g, also with tRNS) loads as ie24RGB.
void LoadPNGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, bool ParamsOnly);

// True when the stream at its position starts with the PNG signature's first
// four bytes (89 50 4E 47); the position is restored.
bool ProbePNGStream(TStream* Stream);

// Whether a native PNG codec was registered in place of libpng: none is.
bool NativePNGAvailable();

// Decodes a "Raw profile type exif/xmp" text (a blank line, the kind, the
// byte count, then hexadecimal lines) into Out; false when the kind on the
// second line is not Kind ("exif" or "xmp").
bool DecodePNGRawProfile(const char* Text, size_t Length, const char* Kind, std::vector<uint8_t>& Out);
