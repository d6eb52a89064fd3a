// Pixel-format helpers of the processing core: 1-bit images expanded to 24
// bits through a byte table, the two-colour shortcut of the 1-bit writers,
// and inverting buffers and 1-bit rows.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

#include <cstdint>
#include <memory>

class TIEBitmap;

// Palette and dither choices of the system's format converter.
enum TIEPaletteType : uint8_t {
  ieptMedianCut, ieptFixedBW, ieptFixedHalftone8, ieptFixedHalftone27, ieptFixedHalftone64, ieptFixedHalftone125,
  ieptFixedWebPalette, ieptFixedHalftone252, ieptFixedHalftone256, ieptFixedGray4, ieptFixedGray16, ieptFixedGray256,
};
enum TIEDitherType : uint8_t {
  iedtSolid, iedtOrdered4x4, iedtOrdered8x8, iedtOrdered16x16, iedtSpiral4x4, iedtSpiral8x8, iedtDualSpiral4x4,
  iedtDualSpiral8x8, iedtErrorDiffusion,
};

// Eight 3-byte pixels per byte value, most significant bit first (white
// for a set bit); made on first use.
const uint8_t* IE1BitExpansionEntry(uint8_t Byte);
// Dest becomes ie24RGB of Source's size, black and white.
void IEExpand1BitTo24Bit(TIEBitmap* Source, TIEBitmap* Dest, const TProgressRec& Progress);
// A 1-bit copy when the image has exactly two colours (bit 0 the darker,
// the first seen on equal grey), else null.
std::unique_ptr<TIEBitmap> IETwoColorBitmapTo1Bit(TIEBitmap* Bitmap, TRGB& Color0, TRGB& Color1);
// Always a 1-bit bitmap: the two-colour copy, or else a converted copy.
std::unique_ptr<TIEBitmap> IEBitmapTo1Bit(TIEBitmap* Bitmap, TRGB& Color0, TRGB& Color1, bool ConvertCopy);
// Complements every byte (nothing for a length of 0 or less).
void IEInvertBuffer(void* Buffer, int64_t Length);
// Complements every row of a bitmap, padding included.
void IEInvertRowBits(TIEBitmap* Bitmap);
