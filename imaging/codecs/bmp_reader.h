// BMP reader: one Windows or OS/2 device-independent bitmap (with or without
// its 14-byte file header) into a TIEBitmap and the BMP fields of TIOParams.
// Header sizes 12, 40, 52, 56, 64, 108 and 124; depths 1, 4, 8, 16, 24 and
// 32; uncompressed, RLE8, RLE4 and bit-field data; top-down and bottom-up
// rows; the alpha of 32-bit data as a transparency mask.
//
// Failures set the abort flag with a reason (ProgressFail): a wrong type, a
// header larger than the stream, an unsupported depth, a size whose pixels
// the data cannot hold (checked before anything is allocated), or pixel data
// that ends early. Run-length data is decoded within the image: runs and
// deltas that would leave it are cut at its edge.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>
#include <memory>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParams;
struct TRGB;

// Reads the bitmap at Stream's position. BlockSize: its byte size (0: up to
// the file size of the header, else the end of the stream). NoFileHeader (or
// Params->IsResource): the stream starts with the info header. AlphaMask is
// created when 32-bit data has real alpha, and reset otherwise; IgnoreAlpha
// suppresses it.
void LoadBMPStream(TStream* Stream, TIEBitmap* Bitmap, int64_t BlockSize, TIOParams* Params, TProgressRec& Progress,
                   bool ParamsOnly, bool NoFileHeader, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);

// The registry's form: the whole stream, alpha into the bitmap's channel.
void IEReadBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);

// Run-length decoders into an allocated bitmap (ie24RGB for the RGB forms,
// ie8p for the index forms). RowBase: 0 for bottom-up data, height - 1 for
// top-down data. They stop at the end of the data, at the end-of-bitmap
// escape, or when a line break or delta leaves the image, and return true
// when the data ended before the picture was whole.
bool DecodeRLE4ToRGB(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, const TRGB* Palette,
                     int32_t PaletteCount, TProgressRec& Progress, int32_t RowBase);
bool DecodeRLE4ToIndex(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, TProgressRec& Progress,
                       int32_t RowBase);
bool DecodeRLE8ToRGB(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, const TRGB* Palette,
                     int32_t PaletteCount, TProgressRec& Progress, int32_t RowBase);
bool DecodeRLE8ToIndex(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, TProgressRec& Progress,
                       int32_t RowBase);
