// Colour reduction of ie24RGB images: black and white by ordered dithering
// or by a threshold, an adaptive palette applied in place, error diffusion
// into an ie8p image, and the nearest entry of a palette. Other formats are
// left alone.
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

class TIEBitmap;

// The bitmap becomes ie1g: white where the grey's top six bits exceed the
// 8 x 8 ordered-dither entry of the pixel, and wherever red, green and
// blue are all above 250.
void IEConvertToBWOrdered(TIEBitmap* Bitmap, const TProgressRec& Progress);
// The bitmap becomes ie1g by IEThresholdTo1Bit (-1 mean grey, -2 maximum
// entropy); returns the threshold used.
int32_t IEConvertToBWThreshold(TIEBitmap* Bitmap, int32_t Threshold, TProgressRec& Progress);
// Every pixel replaced by its entry of an adaptive palette of NCol colours
// (the quantiser builds at most 256); the palette goes to Palette (room for
// NCol entries) when given.
void IEQuantizeBitmap(TIEBitmap* Bitmap, int32_t NCol, TRGB* Palette, const TProgressRec& Progress);
// Dest becomes an ie8p image of Source's size with an adaptive palette of
// NCol (2..256) entries, the colours spread by Floyd-Steinberg error
// diffusion.
void IEDiffuseToPalette(TIEBitmap* Source, TIEBitmap* Dest, int32_t NCol);
// The first entry with the smallest sum of absolute channel differences;
// 0 for an empty palette.
int32_t IEFindNearestPaletteColor(const TRGB* Palette, int32_t Count, const TRGB& Color);
