// One row of pixels from one bit depth to another through a colour table or
// a colour quantiser, and the exchange of red and blue in runs of pixels
// (the codecs' RGB and BGR byte orders).
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEQuantizer;

// Converts Count pixels of Src (1, 4, 8, 24 or 32 bits) into Dst (1, 4, 8 or
// 24 bits); bits and nibbles most significant first, 24-bit pixels in the
// byte order of the colour table entries (blue, green, red). Palette has
// PaletteLength entries; an index beyond it gives black. Towards 4 and 8
// bits from 24 the quantiser picks the index (0 without one). Where pixels
// are ORed in (1 to 4 bits, 8 to 1 bit, 24 to 4 bits) Dst must be zero
// beforehand, except that 8 to 1 bit clears it first. Combinations not
// listed write nothing. Returns the bytes of a Dst row: (Count + 7) / 8 for
// 1 bit, (Count + 1) / 2 for 4, Count for 8, Count x 3 for 24, else 0.
int32_t IEConvertPixelRow(const void* Src, void* Dst, uint16_t SrcBits, uint16_t DstBits, uint16_t Count,
                          const TRGB* Palette, int32_t PaletteLength, const TIEQuantizer* Quantizer);

// Bytes 0 and 2 of each of Count 3-byte pixels exchanged in place.
void IESwapRedBlue24(void* Data, int32_t Count);
// Count x 3 bytes copied from Source to Dest, then swapped in Dest.
void IECopySwapRedBlue24(void* Dest, const void* Source, int32_t Count);
// The 16-bit samples 0 and 2 of each of Count 6-byte pixels exchanged.
void IESwapRedBlue48(void* Data, int32_t Count);
// IESwapRedBlue24 with an argument it does not use (the row's palette length
// in the codecs that call it).
void IESwapRedBlueRow(void* Data, int32_t Unused, int32_t Count);
