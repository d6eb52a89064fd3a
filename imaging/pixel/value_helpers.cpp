#include "imaging/pixel/value_helpers.h"

#include "platform/graphics/font.h"

#include <utility>

void SwapFontAttributes(TFont& FontA, TFont& FontB) {
  std::swap(FontA.Charset, FontB.Charset);
  std::swap(FontA.Color, FontB.Color);
  const int32_t h = FontA.Height();
  FontA.SetHeight(FontB.Height());
  FontB.SetHeight(h);
  std::swap(FontA.Name, FontB.Name);
  std::swap(FontA.Style, FontB.Style);
}
