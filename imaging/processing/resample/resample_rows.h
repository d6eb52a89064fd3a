// The inner row loops of the separable resamplers over 8-bit samples: one
// horizontal step (a source row to the destination's width) and one
// vertical step (a few rows of that width weighted into a destination row),
// with integer weights (the kernel filters) or float weights (the
// area-weighted bilinear and bicubic). Each loop has an AVX2 form chosen at
// run time and a plain one; both give the same bytes.
#pragma once

#include <cstdint>

namespace resample_rows {

// Division of a weighted sum by a list's weight sum D (1 <= D < 2^31) as a
// multiplication and a shift: floor(n / D) == (n * M) >> Shift for every
// 0 <= n < 2^31, exactly, so that no row loop divides.
struct TDivisor {
  uint32_t M = 0;
  uint32_t Shift = 0;
};
TDivisor MakeDivisor(int64_t D);

// Integer weights. For destination pixel x the taps are Idx[x*N+k] (source
// pixel, clamped inside the row) with weight W[x*N+k], k < N; the sample is
// the weighted sum divided by the list's weight sum (Div[x], positive),
// rounded down and clamped to 0..255. Sums stay in 32 bits: the caller
// checks that every list's absolute weights times 255 fit.
void HorizInt(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, uint8_t* Out, int32_t DstWidth,
              const int32_t* Idx, const int32_t* W, int32_t N, const TDivisor* Div);
// The same where pixel x has its taps at source pixels Start[x] ..
// Start[x]+D-1 (weights DW[x*D+k], 16 bits; D a multiple of 4, every
// Start[x] + D at most SrcWidth); a negative Start[x] sends pixel x to the
// lists Idx, W, N as above (mirror pixels whose summed weight needs more
// than 16 bits).
void HorizIntDense(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, uint8_t* Out, int32_t DstWidth,
                   const int32_t* Start, const int16_t* DW, int32_t D, const int32_t* Idx, const int32_t* W, int32_t N,
                   const TDivisor* Div);
// Rows[k] weighted by W[k] (k < N) over Len samples, divided as above by
// the weight sum. Acc holds Len ints of scratch.
void VertInt(const uint8_t* const* Rows, const int32_t* W, int32_t N, int32_t Len, TDivisor Div, int32_t* Acc,
             uint8_t* Out);

// Float weights over contiguous taps: destination pixel x sums source
// pixels Start[x] .. Start[x]+N-1 with weights W[x*N+k] into Out (Channels
// floats a pixel, unrounded).
void HorizFloat(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, float* Out, int32_t DstWidth,
                const int32_t* Start, const float* W, int32_t N);
// Rows[k] weighted by W[k] over Len samples, rounded to nearest (halves to
// even) and clamped to 0..255. Acc holds Len floats of scratch.
void VertFloat(const float* const* Rows, const float* W, int32_t N, int32_t Len, float* Acc, uint8_t* Out);

// The same one row at a time, for rows that do not fit in memory
// together: Acc (Len floats, zero at the start) += W * Row, then the
// rounding of Acc into Out. Gives the bytes of VertFloat over those rows.
void AddFloatRow(const float* Row, float W, int32_t Len, float* Acc);
void RoundFloatRow(const float* Acc, int32_t Len, uint8_t* Out);

}  // namespace resample_rows
