// Lossless JPEG transform: rotate, mirror, crop or drop colour without
// decoding to pixels. The library reads the DCT coefficients, the codec
// object rearranges them (jpeg_adapter) and a new JPEG is written from them;
// on request the result's EXIF block is renewed (orientation reset, a new
// thumbnail of at most 160 x 160).
//
// Codes: Transform 0 none, 1 crop to CropRect, 2 mirror left-right, 3 mirror
// top-bottom, 4 transpose, 5 transverse, 6, 7, 8 rotate 90, 180, 270 degrees
// clockwise; partial edge blocks that cannot be mirrored are trimmed.
// GrayScale non-zero keeps only the luminance. CopyMarkers 0 copies no extra
// markers, 1 comments only, 2 all of them. CropRect is left, top, right,
// bottom with right and bottom inclusive; the crop grows left and up to the
// block grid.
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TStream;

// The codec's TransformJPEGStream: failures (no JPEG start in 150 bytes, a
// crop outside the image, corrupt data) set the abort flag of Progress; with
// the codec library not chosen or unavailable EIEException "Native JPEG not
// available" is raised before anything is written.
// With UpdateEXIF the result's EXIF block is renewed: the result is read at
// thumbnail size, its orientation reset unless Transform is a crop (1), its
// thumbnail made anew, and the block injected into OutStream.
void IETransformJPEGStream(TStream* InStream, TStream* OutStream, TProgressRec& Progress, uint8_t Transform,
                           uint8_t GrayScale, uint8_t CopyMarkers, TRect& CropRect, bool UpdateEXIF);
