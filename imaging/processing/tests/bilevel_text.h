// 1-bit fixtures written as text: rows of '#' (black) and '.' (white).
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <string>
#include <vector>

namespace bilevel_text {

// The image of the rows.
inline void FromText(TIEBitmap& b, const std::vector<std::string>& rows) {
  b.Allocate(int32_t(rows[0].size()), int32_t(rows.size()), ie1g, 0.0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) b.SetPixels_ie1g(int32_t(x), int32_t(y), rows[y][x] == '.');
}

inline std::vector<std::string> ToText(TIEBitmap& b) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < b.Height(); ++y) {
    std::string r;
    for (int32_t x = 0; x < b.Width(); ++x) r += b.GetPixels_ie1g(x, y) ? '.' : '#';
    rows.push_back(r);
  }
  return rows;
}

inline std::vector<std::string> Filled(int32_t w, int32_t h, char c) {
  return std::vector<std::string>(size_t(h), std::string(size_t(w), c));
}

}  // namespace bilevel_text
