// Decoding of 12-bit JPEG (the extended sequential process) through the
// 12-bit build of the IJG library that GDCM ships (libgdcmjpeg12, its
// functions under mangled names). Only this file sees that library's
// headers: its types share their names with the 8-bit libjpeg's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded frame: Components (1 grey, 3 RGB) samples per pixel of 0..4095,
// row after row.
struct TJpeg12Image {
  int32_t Width = 0, Height = 0, Components = 0;
  std::vector<uint16_t> Samples;
};

// The largest image the decoder makes room for, in samples; larger frames
// are refused before any buffer is made.
constexpr int64_t kJpeg12MaxSamples = int64_t(1) << 28;

// Decodes the JPEG in Data; false with Error set when the data is not a
// 12-bit JPEG the library can decode. Rows decoded before a failure stay
// in Image (the rest 0).
bool IEDecodeJpeg12(const uint8_t* Data, size_t Size, TJpeg12Image& Image, std::string& Error);
