// Conversion between the container's CMYK pixels and 24-bit RGB, for one
// pixel and for rows.
//
// CMYK pixels (TCMYK, and rows of ieCMYK) hold each channel as 255 minus the
// ink coverage: (255, 255, 255, 255) is white, k = 0 is black. RGB pixels are
// TRGB, stored b, g, r.
//
// Two ways of converting: a plain formula, or colour-engine transforms
// between the built-in CMYK profile and sRGB, one for each direction. The
// routines take the profile way when the global setting UseCMYKProfile is on
// and the transform of their direction can be made; otherwise, and whenever
// no profile is usable, the formula. None of them fails.
//
// Each direction's transform is made on the first conversion that needs it,
// not before: making one costs more than decoding a typical image, and most
// callers (a CMYK JPEG being read) only ever go one way.
//
// Threads: each transform is made once under its own lock and only read
// after that, so the routines may run on several threads at once.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEICC;

// A weight of this value replaces an output pixel; 0 leaves it; values in
// between move it part of the way.
inline constexpr uint32_t kIECMYKFullWeight = 262144;  // 2^18

// True when both shared transforms (built-in CMYK profile to sRGB and back)
// are ready, making those not made yet. A transform that cannot be made (no
// built-in CMYK profile installed, or the colour engine refuses it) answers
// false from then on, until IEFreeCMYKTransforms.
bool IEPrepareCMYKTransforms();
// Whether the shared transform from CMYK to RGB (FromCMYK) or from RGB to
// CMYK has been made, without making it.
bool IECMYKTransformMade(bool FromCMYK);
// Frees both shared transforms; the library's shut-down calls it. Not to be called
// while another thread converts.
void IEFreeCMYKTransforms();

TRGB IECMYKToRGB(const TCMYK& Value);
TCMYK IERGBToCMYK(const TRGB& Value);

// Count 4-byte CMYK pixels into 3-byte b, g, r pixels. With Weights (one
// per pixel) the output row already holds pixels and each channel d moves
// toward the converted value t by floor((t - d) * w / 2^18); weights above
// 2^18 count as 2^18, so the result always lies between d and t. Without
// Weights the output is overwritten. Input and Output may be the same row.
void IECMYKRowToRGB(const void* Input, void* Output, int32_t Count, const uint32_t* Weights = nullptr);
// The same through Profile's prepared transform (TIEICC::InitTransform from
// iecmsCMYK to iecmsBGR, as the render stages make it). Without such a
// transform (no profile, none prepared, or one for other layouts) the
// formula serves.
void IECMYKRowToRGBWithProfile(const void* Input, void* Output, int32_t Count, const uint32_t* Weights,
                               TIEICC* Profile);

// Count 3-byte b, g, r pixels into 4-byte CMYK pixels.
void IERGBRowToCMYK(const void* Input, void* Output, int32_t Count);
