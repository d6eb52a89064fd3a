// Three small conversions of the pixel utilities: a unit value to a byte, a
// colour to comma text, and the URL scheme of a file name. Stateless.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

// Round(Value x 255) (halves to even), at most 255; below 0 the value passes
// (the writers call it on 0..1). NaN gives 0; the result stays in Integer range.
int32_t UnitFloatToByte(double Value);

// Red, green and blue in decimal joined by ", " ("255, 128, 0").
AnsiString RGBToCommaText(const TRGB& Pixel);

// 1 for "http://", 2 for "https://", 3 for "ftp://" at the start, in any case; else 0.
int32_t UrlSchemeOf(const AnsiString& S);
int32_t UrlSchemeOfW(const String& S);
