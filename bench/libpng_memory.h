// libpng reading from and writing to memory, for the benchmarks that time
// libpng beside our own codecs without the disk in between.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct TPngMemory {
  const std::vector<uint8_t>* In = nullptr;  // what a read takes, from Pos on
  size_t Pos = 0;
  std::vector<uint8_t> Out;  // what a write gives
};

inline void PngMemoryRead(png_structp p, png_bytep d, size_t n) {
  auto* b = static_cast<TPngMemory*>(png_get_io_ptr(p));
  if (b->Pos + n > b->In->size()) png_error(p, "short");
  std::memcpy(d, b->In->data() + b->Pos, n);
  b->Pos += n;
}
inline void PngMemoryWrite(png_structp p, png_bytep d, size_t n) {
  auto* b = static_cast<TPngMemory*>(png_get_io_ptr(p));
  b->Out.insert(b->Out.end(), d, d + n);
}
inline void PngMemoryFlush(png_structp) {}
