// TIFF pixel layouts: turn one decoded row of a strip or tile (decompressed,
// predictor undone, multi-byte samples already in little-endian order) into
// pixels of the working bitmap and, where the page carries alpha, into the
// alpha mask. One handler per supported combination of photometric
// interpretation, samples, bits per sample and sample format; the first
// that matches takes the block. Combinations without a handler are left
// undecoded, without an error.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;
class TTIFFReaderContext;

enum class TTIFFChunkyLayout : uint8_t {
  None,
  RGB8,            // photometric 2 or 3, 3 or 4 samples
  RGBExtra8,       // photometric 2, more than 4 samples with extra samples
  RGB16,
  RGBFloat32,      // 32-bit float, 3 samples; other float layouts are refused
  RGBA16,          // the fourth sample is alpha when the page says so
  RGB555,
  Palette1,
  PaletteAlpha8,
  Palette,
  Grey8,           // 8, 4, 2 or 7 bits (scaled to 8 on decoding)
  GreyExtra8,
  Grey16,          // a second sample that is alpha goes into the mask
  Grey12,
  GreyFloat32,
  Bilevel,
  CMYK8,
  CMYKExtra8,
  CMYK16,
  CIELab8,
  YCbCr422,
};

// RGB8 and RGB16 take a fourth plane as alpha when the page says so.
enum class TTIFFPlanarLayout : uint8_t { None, Palette8, RGB8, RGB16, CMYK8, GreyAlpha8 };

// The handler of a chunky page for the given working format.
TTIFFChunkyLayout SelectTIFFChunkyLayout(const TTIFFReaderContext& Ctx, TIEPixelFormat Format);
// The handler of a planar-separate page.
TTIFFPlanarLayout SelectTIFFPlanarLayout(const TTIFFReaderContext& Ctx);

// Whether the layout writes alpha (so the block marks the mask not full).
bool TIFFChunkyLayoutWritesAlpha(const TTIFFReaderContext& Ctx, TTIFFChunkyLayout Layout);
bool TIFFPlanarLayoutWritesAlpha(const TTIFFReaderContext& Ctx, TTIFFPlanarLayout Layout);

// Whether ConvertTIFFChunkyRow does no more for this layout than exchange
// red and blue of 8-bit R, G, B rows (IESwapRedBlueRow into the bitmap),
// so that a caller may do that exchange itself, fused with other work.
bool TIFFChunkyRowOnlySwapsRGB8(const TTIFFReaderContext& Ctx, TTIFFChunkyLayout Layout);

// The bytes one decoded row of Width pixels occupies for this layout when
// the layout packs differently from "samples x bits" (YCbCr 4:2:2); -1 when
// the ordinary row size applies.
int64_t TIFFChunkyLayoutRowBytes(TTIFFChunkyLayout Layout, int32_t Width);

// Where one decoded row goes: Width pixels into row Y of Bitmap from column
// X. Width never goes past the bitmap's right edge.
struct TTIFFRowTarget {
  TIEBitmap* Bitmap = nullptr;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
};

// Converts the pixels of Row into Target. Row holds at least the row bytes
// of the block plus padding.
void ConvertTIFFChunkyRow(TTIFFReaderContext& Ctx, TTIFFChunkyLayout Layout, const TTIFFRowTarget& Target,
                          uint8_t* Row);
// Combines the plane rows Planes[0 .. SamplesPerPixel-1] into Target (X is
// always 0 for planar pages).
void ConvertTIFFPlanarRow(TTIFFReaderContext& Ctx, TTIFFPlanarLayout Layout, const TTIFFRowTarget& Target,
                          uint8_t* const* Planes);
