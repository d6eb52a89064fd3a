// One pixel between 24-bit RGB and the stored CIELab form (L as a byte holding
// L x 2.55, a and b as signed bytes), through sRGB, the D65 white point and
// the CIE cube-root curve. The container's ieCIELab rows hold these values,
// so every caller must convert exactly alike.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

// Stored CIELab to RGB; each channel rounded (halves to even) and held to 0..255.
TRGB CIELabToRGB(const TCIELab& Lab);
void CIELabToRGB(uint8_t L, int8_t A, int8_t B, TRGB& Color);

// RGB to stored CIELab: l = Trunc(L x 2.55), a = Trunc(500 (fX - fY)),
// b = Trunc(200 (fY - fZ)), each keeping its low byte (no clamp).
TCIELab RGBToCIELab(const TRGB& Color);
