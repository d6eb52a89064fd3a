// A decoder of lossless JPEG (the Huffman-coded predictive process, frame
// marker SOF3) for the lossless transfer syntaxes of DICOM: all seven
// predictors, restart intervals, precisions 2 to 16, one component or three
// interleaved 8-bit components. It needs no outside codec.
//
// The frame is read whole from the stream; the output buffer is filled in
// stream order, row after row, and never beyond its capacity, whatever size
// the frame header claims.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>
#include <span>
#include <string>

class TStream;

// Up to this many Huffman tables fit the decoder (the four table slots of
// the standard); a stream defining more is refused.
constexpr int kLosslessJpegMaxTables = 4;

// Decodes the frame of Length bytes at the stream's position into Output16
// (precision above 8) or Output8 (precision 8 and below; three components
// interleaved). Exactly one output is given. False with Error set when the
// stream cannot be decoded (the part decoded so far stays); a stream without
// a lossless frame header decodes nothing and gives true. Data that ends
// early leaves the remaining samples 0.
bool IEDecodeLosslessJPEG(TStream* Stream, std::span<uint16_t> Output16, std::span<uint8_t> Output8, int64_t Length,
                          const TProgressRec& Progress, std::string& Error);

// The same on bytes in memory.
bool IEDecodeLosslessJPEGBuffer(std::span<const uint8_t> Data, std::span<uint16_t> Output16,
                                std::span<uint8_t> Output8, const TProgressRec& Progress, std::string& Error);
