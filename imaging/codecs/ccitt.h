// CCITT fax coding of bilevel rows (ITU-T T.4 and T.6): Modified Huffman
// (TIFF compression 2), Group 3 one- and two-dimensional coding with
// end-of-line codes (compression 3) and Group 4 (compression 4). Decoders
// turn the coded bits of one row into a row of pixels; encoders append one
// row's code bits to a stream. Decoding walks two code trees that
// CCITTInitTables builds once at library start-up.
//
// Bit conventions:
// - coded data: FillOrder 1 takes each byte's bits from the most significant
//   first, FillOrder 2 from the least significant first;
// - decoder output rows (and the decoder's reference row): one bit per pixel,
//   leftmost pixel in the most significant bit, 1 = white, 0 = black,
//   (width + 7) div 8 bytes;
// - encoder input rows: leftmost pixel in the most significant bit,
//   0 = white, 1 = black; the encoders read (width + 7) div 8 bytes of a row
//   and ignore the bits past the width.
#pragma once

#include <cstdint>
#include <vector>

class TStream;

// Builds the white and black code trees (library start-up; calling it again
// is harmless). Until it has run the decoders return white rows and consume
// nothing.
void CCITTInitTables();
// Frees the trees (library shut-down).
void CCITTFreeTables();

// Decoders. data/len are the coded bytes (len: the bytes there are from
// data on, 0 or less reads as none); width is the row width in pixels; out
// receives (width + 7) div 8 bytes. Bit positions count from data's first
// bit. Decoders never fail and never read outside data/len: codes that match
// nothing are skipped a bit at a time, data that ends early leaves the rest
// of the row white, malformed horizontal runs paint nothing.

// One Modified Huffman row starting at data's first bit; returns the bits
// used rounded up to whole bytes (every row starts on a byte boundary).
int32_t CCITTDecodeMHRow(uint8_t* out, const uint8_t* data, int32_t len, int32_t width, int32_t FillOrder);

// One one-dimensional row (Group 3 without two-dimensional coding) from
// bitPos; an end-of-line code where the row starts is skipped. Returns the
// new bit position.
int64_t CCITTDecode1DRow(uint8_t* out, const uint8_t* data, int32_t len, int32_t width, int64_t bitPos,
                         int32_t FillOrder);

// One two-dimensional row from bitPos against ref, the previous output row
// ((width + 7) div 8 bytes; the caller fills it with 0xFF, white, before a
// strip's first row). At the end out is copied into ref. isG3: Group 3
// two-dimensional data, where every row begins with an end-of-line code and
// a tag bit (1: the row is coded one-dimensionally) and fill bits may come
// before the end-of-line code. Returns the new bit position.
int64_t CCITTDecode2DRow(uint8_t* out, const uint8_t* data, int32_t len, int32_t width, uint8_t* ref, int64_t bitPos,
                         int32_t FillOrder, bool isG3);

// Encoders. The caller keeps the state of one coded stream (a TIFF strip, a
// PostScript or PDF image) between calls: PendingByte and PendingBits (the
// 0 to 7 bits of an unfinished last byte) and, for the two-dimensional
// encoders, RefRow (empty before the first row; the encoder fills, updates
// and empties it). Calling order: reset the state (0, 0, empty), one call
// per row top to bottom, then one call with a null row (width 0) to end the
// stream. Complete bytes go to Stream through SafeStreamWrite: a short write
// sets Aborting (never cleared here).

// One Modified Huffman row, completed to a byte boundary (compression 2).
void CCITTEncodeMHRow(const uint8_t* row, int32_t width, TStream* Stream, bool& Aborting, int32_t FillOrder);

// One one-dimensional row, preceded by an end-of-line code when withEOL.
// With a null row it ends the stream: an end-of-line code when withEOL, then
// the pending bits as a last byte completed with zero bits.
void CCITTEncode1DRow(const uint8_t* row, int32_t width, TStream* Stream, uint8_t& PendingByte, int32_t& PendingBits,
                      bool& Aborting, int32_t FillOrder, bool withEOL);

// Group 3 two-dimensional coding: every row starts with an end-of-line code
// and a tag bit; the first row of a stream is coded one-dimensionally (tag
// 1), the others two-dimensionally against the row before (tag 0). A null
// row ends the stream: one end-of-line code, zero bits to a byte boundary,
// RefRow emptied.
void CCITTEncodeG3Line(const uint8_t* row, int32_t width, TStream* Stream, uint8_t& PendingByte, int32_t& PendingBits,
                       std::vector<uint8_t>& RefRow, bool& Aborting, int32_t FillOrder);

// Group 4 coding: every row two-dimensionally against the row before (an
// all-white row before the first); no end-of-line codes. A null row ends
// the stream: two end-of-line codes (end of facsimile block), zero bits to a
// byte boundary, RefRow emptied.
void CCITTEncodeG4Line(const uint8_t* row, int32_t width, TStream* Stream, uint8_t& PendingByte, int32_t& PendingBits,
                       std::vector<uint8_t>& RefRow, bool& Aborting, int32_t FillOrder);
