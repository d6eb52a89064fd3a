// Icon (ICO) and cursor (CUR) reader: the directory (probe, image count,
// the listing of sizes and depths), and one chosen image decoded from its
// device-independent bitmap (1, 4, 8, 24 or 32 bits with the AND mask) or
// its embedded PNG stream; also resource data without a directory and an
// icon stream that is really a BMP file.
//
// Failures set the abort flag with a reason: not a directory, an index out
// of range, a damaged entry, a depth without bits, image rows beyond the
// data (checked before allocation). A missing AND mask is not an error: the
// image then has no transparency.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>
#include <memory>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParams;

bool ProbeICOStream(TStream* Stream);
bool ProbeCURStream(TStream* Stream);
// The directory's 16-bit image count, read without checks; position restored.
int32_t ICOImageCount(TStream* Stream);
// The image count of a valid cursor directory, -1 otherwise; position restored.
int32_t CURImageCount(TStream* Stream);
// The most directory entries that point at one image's data (0 when the
// directory cannot be read); position restored. An icon stores each size
// once: a directory that names one image many times would load it as many
// frames.
int32_t ICOMostEntriesPerImage(TStream* Stream);
// The most entries one image may have before a multi-frame load refuses.
inline constexpr int32_t kICOMaxEntriesPerImage = 4;

// Reads icon ICO_ImageIndex. IconMode 0 is the plain load; 1 fails a small
// image found in a 256 x 256 canvas; 2 crops such an image to its visible
// part. With NativePixelFormat 4- and 8-bit images load as ie8p (a depth
// other than 1, 4, 8, 24 or 32 then raises EIEException "Unsupported pixel
// format"); otherwise as ie24RGB, transparent pixels taking ICO_Background.
void LoadICOStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, bool ParamsOnly, TProgressRec& Progress,
                   std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha, int32_t IconMode);
// Reads cursor CUR_ImageIndex, with its hot spot.
void LoadCURStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, bool ParamsOnly, TProgressRec& Progress,
                   std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);

// The registry's forms: the mask into the bitmap's alpha channel.
void IEReadICOStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
void IEReadCURStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
