// Packing channel values into the library's pixel records and the platform's
// colour value, and back; system colours are resolved to their current RGB
// first where a routine says "resolved". Stateless; any thread may call.
//
// Layouts: TColor 0x00BBGGRR (red in the low byte); an "RGB value"
// 0x00RRGGBB; an "ARGB value" 0xAARRGGBB (a TRGBA in memory).
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

constexpr TRGB MakeRGB(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }
// The same, filling a record the caller holds.
constexpr void MakeRGB(TRGB& Colour, uint8_t r, uint8_t g, uint8_t b) { Colour = TRGB{b, g, r}; }
constexpr TRGB48 MakeRGB48(uint16_t r, uint16_t g, uint16_t b) { return TRGB48{r, g, b}; }
constexpr uint32_t MakeARGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
constexpr TColor MakeTColor(uint8_t r, uint8_t g, uint8_t b) {
  return TColor(uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16));
}
constexpr TColor RGBToTColor(const TRGB& c) { return MakeTColor(c.r, c.g, c.b); }

// True when the value names a system colour (top bit set); its index is the low byte.
constexpr bool IsSystemColor(TColor c) { return (uint32_t(c) & 0x80000000u) != 0; }

// The colour itself, or for a system colour the platform's current RGB of
// the system colour index in its low byte (0x00BBGGRR).
TColor ResolveColor(TColor c);

// Resolved, then r from bits 0..7, g 8..15, b 16..23.
TRGB TColorToRGB(TColor c);
TRGB TColorToRGBRecord(TColor c);

// 0x00BBGGRR to 0xAARRGGBB; the input's top byte is dropped.
constexpr uint32_t ColorRefToARGB(uint32_t ColorRef, uint8_t Alpha) {
  return (uint32_t(Alpha) << 24) | ((ColorRef & 0xFFu) << 16) | (ColorRef & 0xFF00u) | ((ColorRef >> 16) & 0xFFu);
}
// Resolved, then ColorRefToARGB.
uint32_t ColorToARGB(TColor c, uint8_t Alpha);
// Stores ColorToARGB(c, 255) into Value.
void ColorToOpaqueARGB(uint32_t& Value, TColor c);
// Resolved, red and blue exchanged, green and the top byte kept: the value
// with which 32-bit BGRA pixel rows are filled.
uint32_t ColorToRGBSwapped(TColor c);

constexpr TRGB RGBValueToTRGB(uint32_t v) { return TRGB{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }
// Red and blue exchanged, top byte dropped.
constexpr TColor RGBValueToTColor(uint32_t v) {
  return TColor(((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu));
}
// Resolved, then 0x00RRGGBB (top byte 0).
uint32_t TColorToRGBValue(TColor c);

constexpr bool RGBEqual(const TRGB& A, const TRGB& B) { return A.r == B.r && A.g == B.g && A.b == B.b; }
// Two 32-bit BGRA values: all four bytes equal.
constexpr bool RGBAEqual(uint32_t A, uint32_t B) { return A == B; }
constexpr bool RGBAEqual(const TRGBA& A, const TRGBA& B) { return A.r == B.r && A.g == B.g && A.b == B.b && A.a == B.a; }

// Per channel (a + b) shr 1.
constexpr TRGB AverageRGB(const TRGB& A, const TRGB& B) {
  return TRGB{uint8_t((unsigned(A.b) + B.b) >> 1), uint8_t((unsigned(A.g) + B.g) >> 1),
              uint8_t((unsigned(A.r) + B.r) >> 1)};
}
TColor AverageColor(TColor c1, TColor c2);

// Each channel plus Amount, held within 0..255.
TRGB OffsetRGB(const TRGB& c, int32_t Amount);

// Red, then green, then blue drawn from the platform's generator: each in
// 105..254 with Light, else in 0..254.
TColor RandomColor(bool Light);
