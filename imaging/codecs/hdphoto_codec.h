// HD Photo (JPEG XR) over jxrlib, read and written.
//
// Reading: grey files (bi-level and 8 to 32 bits) as ie8g, everything else
// converted by the library to 8-bit RGB as ie24RGB, with the alpha of an
// alpha file in the alpha channel; the resolution is taken from the file.
// A layout the library cannot convert, a damaged or truncated file, a size
// out of range set the abort flag with a reason. The library itself runs in
// a child process while it decodes, so a file that would crash it only
// fails the load.
//
// Writing: ie8g (and ie1g) as 8-bit grey, everything else as 24-bit RGB, a
// valid alpha channel as interleaved alpha; lossless with HDP_Lossless,
// otherwise at HDP_ImageQuality.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstddef>
#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;

void LoadHDPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
// A little-endian stream longer than 8 bytes whose first directory holds the
// HD Photo tags 48129, 48256, 48257, 48320 and 48321 (an HD Photo file is
// built like a TIFF). The position is restored; false for anything unreadable.
bool ProbeHDPStream(TStream* Stream);
void SaveHDPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
