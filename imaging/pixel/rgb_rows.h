// The byte shuffles between the 8-bit colour orders files store (R, G, B and
// R, G, B, A) and the container's (B, G, R with a separate alpha row), run
// on every decoded row of the PNG and TIFF readers.
#pragma once

#include <cstdint>

// R, G, B to B, G, R for Width pixels; In may be Out (in place).
void IESwapRedBlueRow(const uint8_t* In, uint8_t* Out, int32_t Width);

// Width pixels of R, G, B, A into B, G, R at Out and the alphas at Alpha.
// Out and Alpha must not overlap In.
void IESplitRGBARow(const uint8_t* In, uint8_t* Out, uint8_t* Alpha, int32_t Width);
