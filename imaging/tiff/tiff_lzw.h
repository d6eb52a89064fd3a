// TIFF LZW (compression 5): codes packed most significant bit first, the
// code width growing one code early, 256 clears the table and 257 ends the
// data. EncodeLZWData writes one LZW stream per strip (TIFF strip writer)
// or per image object (PDF writer, whose LZWDecode filter reads the same
// form with its default parameters); DecodeTIFFLZW hands the TIFF reader one
// decoded row per call. Old strips in the least-significant-bit-first form
// (first byte 0, second byte odd) are recognised and decoded whole by the
// GIF decoder.
#pragma once

#include <cstdint>
#include <memory>

class TStream;

// Encoder state of one LZW stream, owned by the caller between calls. Empty
// before the first call of a stream; the final call frees it.
struct TIELZWEncoder;
struct TIELZWEncoderDeleter {
  void operator()(TIELZWEncoder* Encoder) const;
};
using TIELZWEncoderState = std::unique_ptr<TIELZWEncoder, TIELZWEncoderDeleter>;

// Data points at Count bytes, or is empty (null or Count <= 0).
// - State empty, Data given: a state is made for Stream, the Clear code is
//   written and Data compressed; Data's first byte starts the first string.
// - State set, Data given: Data is compressed, continuing the open string;
//   row boundaries do not show in the code stream.
// - State set, Data empty: the open string's code and End-of-Information are
//   written, the last bits padded with zeros and flushed, and State emptied.
// - State empty, Data empty: nothing happens.
// Coded bytes go to Stream in blocks of up to 16 KiB as they fill, the rest
// with the final call. A short write is an error: with Aborting given it is
// set (never cleared) and coding goes on writing nothing more; without it
// EWriteError is raised. Stream is the one
// given at the first call; later calls ignore theirs.
void EncodeLZWData(const uint8_t* Data, int32_t Count, TStream* Stream, TIELZWEncoderState& State,
                   bool* Aborting = nullptr);

// Decoder state of one strip, owned by the caller from the strip's first row
// to its last.
struct TIELZWDecoder;
struct TIELZWDecoderDeleter {
  void operator()(TIELZWDecoder* Decoder) const;
};
using TIELZWDecoderState = std::unique_ptr<TIELZWDecoder, TIELZWDecoderDeleter>;

// Returns the next RowBytes decoded bytes of the strip, valid until the next
// call, or null when the strip is corrupt (the reader then stops decoding
// it). The first call (State empty) makes the state from Data (DataSize
// bytes, kept borrowed: the caller keeps them alive until the state is
// freed), Rows (the strip's rows), RowBytes and FillOrder (2: the bits of
// every strip byte are taken in reverse order); later calls ignore those.
// A call with Data null and State set frees the state and returns null.
//
// Corrupt: a code above the next free code (a reference to an undefined
// string), a string code read before any string was decoded, or a table
// that would pass 4096 entries. A strip that ends early or reaches
// End-of-Information gives rows whose remaining bytes keep what the buffer
// held; no code past End-of-Information is read.
const uint8_t* DecodeTIFFLZW(const uint8_t* Data, int64_t DataSize, int32_t Rows, int32_t RowBytes,
                             TIELZWDecoderState& State, int32_t FillOrder);
