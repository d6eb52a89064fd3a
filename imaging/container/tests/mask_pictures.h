// Masks for the mask tests: a new one of a size and depth, and its pixels
// as text, one row a line: '#' selected, '.' not (any non-zero value
// counts), so an expected shape can be written as a picture.
#pragma once

#include "imaging/container/ie_mask.h"

#include <cstdint>
#include <memory>
#include <string>

inline std::unique_ptr<TIEMask> MakeMask(int32_t w, int32_t h, int32_t bpp, int32_t fill = -1) {
  auto m = std::make_unique<TIEMask>();
  m->AllocateBits(w, h, bpp, fill, true);
  return m;
}

inline std::string Picture(TIEMask& m) {
  std::string s;
  for (int32_t y = 0; y < m.Height(); ++y) {
    for (int32_t x = 0; x < m.Width(); ++x) s += m.GetPixel(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}
