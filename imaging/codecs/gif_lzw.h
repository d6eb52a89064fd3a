// GIF LZW: the variable-width, least-significant-bit-first LZW of GIF image
// data. DecodeLZWData also decodes the old TIFF LZW strips written in the
// same form (TIFFMode); EncodeGIFLZWData writes a frame's image data for the
// GIF writer and the frame inserter.
#pragma once

#include <cstdint>

class TStream;

// Decodes one image's LZW data from Stream into Dest, one byte per pixel.
//
// Stream    GIF mode: positioned at the minimum-code-size byte, followed by
//           the data sub-blocks and the block terminator. TIFFMode: at the
//           first LZW byte of a stream that holds exactly the strip (the
//           rest of the stream is the data, minimum code size 8).
// Height, Width  the output grid; Dest points at Width x Height bytes.
//           Rows past Height are decoded and dropped; a Height or Width of 0
//           or less (or a null Dest) decodes without storing anything.
// Interlaced  GIF's four-pass row order (rows 0, 8, 16.., 4, 12.., 2, 6..,
//           1, 3..; after the fourth pass the walk restarts at row 0).
//
// No result. Success leaves the stream after the block terminator (TIFF
// mode: at its end). Failure puts the stream back where it was on entry,
// which is how callers detect it: a minimum code size outside 2 to 11, an
// end code right after a clear code while data remains, a code above the
// next free code, a string chain that does not end in a literal, or no
// memory for the decoder's working copy of the grid. Data
// that ends before the grid is full leaves the rest of Dest untouched and
// is not a failure; a last code whose bits reach past the data is dropped.
// Decoded, when given, receives how many pixels of the grid the data filled
// (in the order they are written), so a caller can tell data that ended
// early.
// A table that fills to 4096 entries without a clear code stays full: the
// codes keep 12 bits and take no new entries. Literals above 255 (minimum
// code sizes 9 to 11) store their low eight bits.
void DecodeLZWData(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Dest, bool TIFFMode,
                   int64_t* Decoded = nullptr);

// Writes Width x Height pixel indices (Pixels: one byte each, rows of Width
// bytes from the top) as GIF image data: the minimum-code-size byte (the
// larger of 2 and BitsPerPixel), the data sub-blocks of up to 254 bytes and
// the zero block terminator. BitsPerPixel is the palette depth, 1 to 8
// (values outside are clamped); pixel values are masked to it so that the
// stream stays valid. Interlaced writes the rows in GIF's interlaced order.
// A short write raises the stream's EWriteError.
void EncodeGIFLZWData(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Pixels,
                      int32_t BitsPerPixel);
