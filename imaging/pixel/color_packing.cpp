// Colour packing: system colour resolution and the packers that need it.
#include "imaging/pixel/color_packing.h"

#include "platform/graphics/colors.h"

#include <QRandomGenerator>

// System colours come from the platform layer, which reads the desktop
// palette and is safe to ask from any thread.
TColor ResolveColor(TColor c) {
  if (!IsSystemColor(c)) return c;
  return ColorToRGB(c);
}

TRGB TColorToRGB(TColor c) {
  const uint32_t v = uint32_t(ResolveColor(c));
  return TRGB{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

TRGB TColorToRGBRecord(TColor c) { return TColorToRGB(c); }

uint32_t ColorToARGB(TColor c, uint8_t Alpha) { return ColorRefToARGB(uint32_t(ResolveColor(c)), Alpha); }

void ColorToOpaqueARGB(uint32_t& Value, TColor c) { Value = ColorToARGB(c, 255); }

uint32_t ColorToRGBSwapped(TColor c) {
  const uint32_t v = uint32_t(ResolveColor(c));
  return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

uint32_t TColorToRGBValue(TColor c) {
  const uint32_t v = uint32_t(ResolveColor(c));
  return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

TColor AverageColor(TColor c1, TColor c2) { return RGBToTColor(AverageRGB(TColorToRGB(c1), TColorToRGB(c2))); }

TRGB OffsetRGB(const TRGB& c, int32_t Amount) {
  // 64-bit sums: a channel plus a large amount must not overflow.
  auto add = [Amount](uint8_t v) {
    const int64_t s = int64_t(v) + Amount;
    return uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
  };
  return TRGB{add(c.b), add(c.g), add(c.r)};
}

TColor RandomColor(bool Light) {
  QRandomGenerator* gen = QRandomGenerator::global();
  auto draw = [gen, Light]() -> uint8_t { return Light ? uint8_t(105 + gen->bounded(150)) : uint8_t(gen->bounded(255)); };
  const uint8_t r = draw();
  const uint8_t g = draw();
  const uint8_t b = draw();
  return MakeTColor(r, g, b);
}
