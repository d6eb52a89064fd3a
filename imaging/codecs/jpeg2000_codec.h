// JPEG 2000 over OpenJPEG: JP2 files and bare J2K code streams, read and
// written. The reader tells the two apart by their first bytes, whatever
// code it was called for.
//
// Reading: grey, grey with alpha, RGB and RGBA with equal-sized components
// of 1 to 16 bits (signed ones shifted to unsigned); sYCC files are turned
// into RGB. Samples are scaled to 8 bits (ie8g, ie24RGB; alpha into the
// alpha channel), or kept at 16 bits in ie16g and ie48RGB with
// NativePixelFormat when the file holds more than 8. J2000_Reduce > 0 drops
// that many resolution levels. Every failure (damaged data, a size out of
// range, a layout not handled) sets the abort flag with a reason.
//
// Writing: ie1g and ie8g as one 8-bit grey sample, ie16g as one 16-bit one,
// ie24RGB and ie48RGB as three samples (one when J2000_ColorSpace is
// ioJ2000_GRAYLEV), an alpha channel as a fourth with ioJ2000_RGB.
// J2000_Rate at 1 or above writes losslessly (5/3 wavelet); below 1 the
// irreversible 9/7 wavelet at a compression ratio of 1 / J2000_Rate.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParams;

// Format argument of SaveJ2000Stream.
enum TIEJ2000Format : int32_t { ieJ2000FormatJP2 = 0, ieJ2000FormatJ2K = 1 };

void LoadJ2000Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);

// The first component of a JPEG 2000 image as the code stream holds it, for
// readers that give the samples their meaning themselves (signed values,
// palette indices, fewer bits than the file around them states).
struct TIEJ2000Samples {
  int32_t Width = 0, Height = 0;
  int32_t Precision = 0;  // bits of the component, 1 to 16
  bool Signed = false;
  int32_t Components = 0;  // components of the image
  // Width x Height samples, row after row; signed ones as 16-bit two's
  // complement.
  std::vector<uint16_t> Samples;
};
// Decodes Size bytes at Data (a code stream or a JP2 file); false with the
// abort flag and a reason when they do not decode.
bool LoadJ2000Samples(const uint8_t* Data, size_t Size, TIEJ2000Samples& Out, TProgressRec& Progress);
void SaveJ2000Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                     TIEJ2000Format Format);

// The registered writers of the two codes.
void SaveJP2Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
void SaveJ2KStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
