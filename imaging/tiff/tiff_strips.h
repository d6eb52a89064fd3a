// TIFF strip and tile decoding: fetches the compressed blocks of a page from
// the stream and decodes them row by row (none, CCITT MH / G3 / G4, LZW,
// Deflate, PackBits; JPEG blocks whole through the JPEG reader), undoes the
// predictor and hands every row to the pixel layouts.
//
// Offsets and byte counts come from the file: blocks are read only where the
// stream holds them, rows beyond a block's data stay as they were (or zero
// for uncompressed data), and no buffer is sized by a count alone.
#pragma once

#include <cstdint>

class TIEBitmap;
class TTIFFReaderContext;
struct TProgressRec;

// The strip reader and the tile reader of a page whose layout fields and
// working bitmap the reader has set up.
void ReadTIFFStrips(TTIFFReaderContext& Ctx, TIEBitmap* Bitmap, TProgressRec& Progress);
void ReadTIFFTiles(TTIFFReaderContext& Ctx, TIEBitmap* Bitmap, TProgressRec& Progress);

// Decodes one chunky strip or tile (Data, DataSize bytes, BlockWidth x
// BlockRows pixels) into the bitmap at (DstX, DstY); what lies beyond the
// bitmap's edges is decoded and dropped. Data is modified in place.
void DecodeTIFFBlock(TTIFFReaderContext& Ctx, TIEBitmap* Bitmap, int32_t DstY, int32_t DstX, uint8_t* Data,
                     int64_t DataSize, int32_t BlockWidth, int32_t BlockRows, TProgressRec& Progress);

// Undoes the predictor on one decoded row of Width pixels in place;
// SingleSample treats the row as one sample per pixel (a plane row).
// Multi-byte samples are little-endian when this runs.
void UndoTIFFPredictor(const TTIFFReaderContext& Ctx, uint8_t* Row, int32_t Width, bool SingleSample);

// PackBits: decodes from Data (Size bytes, Consumed of them already used)
// until RowBytes bytes are produced into Row or the data end; Consumed
// advances by every byte read. FillOrder 2 reverses the bits of each byte.
void DecodePackBitsRow(const uint8_t* Data, int64_t Size, int64_t& Consumed, uint8_t* Row, int64_t RowBytes,
                       int32_t FillOrder);
