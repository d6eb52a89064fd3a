// BMP writer: a TIEBitmap as a Windows or OS/2 bitmap (12-, 40- or 64-byte
// header), 1, 4, 8, 24 or 32 bits, bottom-up rows, uncompressed or
// run-length encoded for 4 and 8 bits. The depth follows BitsPerSample and
// SamplesPerPixel; palettes come from the colour quantiser.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;

// Writes at Stream's position (which must allow seeking back: the headers
// are rewritten with the sizes at the end). SaveAlpha: a 32-bit file with
// the alpha channel; otherwise an alpha channel is blended onto white for
// the write and the bitmap keeps it. A short write sets the abort flag and
// leaves the headers with zero sizes. ColorMap receives the palette written.
void SaveBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool SaveAlpha);

// The registry's form: alpha as BMP_HandleTransparency says.
void IEWriteBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// One row of Count indices (one per byte) run-length encoded into Output
// (room for 2 * Count + 4 bytes), the end-of-line escape included; returns
// the bytes produced.
int32_t EncodeRLE8Row(const uint8_t* Indices, int32_t Count, uint8_t* Output);
int32_t EncodeRLE4Row(const uint8_t* Indices, int32_t Count, uint8_t* Output);
