// The run-length coding of DICOM frames (PackBits segments): decoding one
// segment from bytes in memory, and encoding one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A run-length frame cannot expand more than this: a repeat run of two
// bytes gives at most 128. Frames claiming more are refused before their
// buffers are made.
constexpr int64_t kDicomRLEMaxRatio = 64;

// Decodes the PackBits segment in Data into Buffer until Buffer is full or
// Data ends; returns the bytes consumed, Produced the bytes written. A run
// that goes past the buffer is cut there.
size_t IEDecodeDicomRLESegment(std::span<const uint8_t> Data, std::span<uint8_t> Buffer, size_t& Produced);

// Appends the PackBits encoding of Count bytes of Data to Out: runs of three
// or more equal bytes as repeats, the rest as literals, none over 128 bytes.
void IEPackBitsEncodeRow(std::vector<uint8_t>& Out, const uint8_t* Data, size_t Count);
