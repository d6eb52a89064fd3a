// Turns by whole quarter turns for pixels of whole bytes, in square tiles
// so that both the rows read and the rows written stay in the cache.
#pragma once

#include <cstddef>
#include <cstdint>

class TIEBitmap;

// Counter-clockwise quarter turns: 1 is 90 degrees (source pixel (x, y)
// lands on (y, W-1-x)), 2 is 180, 3 is 270 (90 clockwise). Src holds the
// H rows of W pixels of PixelBytes bytes each; Dst the rows of the turned
// image (H x W for odd turns, W x H for a half turn). Threads workers of
// the pool share the destination rows (1: all on the calling thread).
void IETurnRows(const uint8_t* const* Src, int32_t W, int32_t H, uint8_t* const* Dst, size_t PixelBytes,
                int32_t Turns, int32_t Threads = 1);
// Source's pixels turned into Dest, which the caller has allocated at the
// turned size in Source's format (8 bits per pixel or more; Dest is not
// Source), on as many workers as the processing loops use for Source.
void IETurnBitmapPixels(TIEBitmap* Source, TIEBitmap* Dest, int32_t Turns);
