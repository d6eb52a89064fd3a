// The row loops of the separable resamplers. The AVX2 forms keep every
// operation of the plain ones in the same order (no fused multiply-add, the
// same per-channel sums), so the result does not depend on the processor.
#include "imaging/processing/resample/resample_rows.h"
#include "imaging/pixel/cpu_features.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IE_RESAMPLE_AVX2 1
#endif

namespace resample_rows {

namespace {

// The sample of a weighted sum: divided by the weight sum, rounded down,
// clamped to 0..255 (a sum below zero gives 0).
inline uint8_t DivideSum(int32_t Acc, TDivisor Div) {
  if (Acc <= 0) return 0;
  const uint64_t q = (uint64_t(uint32_t(Acc)) * Div.M) >> Div.Shift;
  return uint8_t(q > 255 ? 255 : q);
}

inline uint8_t RoundByte(float v) {
  const float r = std::nearbyint(v);
  return uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// One destination pixel of the integer horizontal step, plain.
template <int CT = 0>
inline void HorizIntPixel(const uint8_t* Row, int32_t Cr, const int32_t* ix, const int32_t* w, int32_t N, TDivisor Div,
                          uint8_t* o) {
  const int32_t C = CT > 0 ? CT : Cr;  // a constant count unrolls the channel loops
  int32_t a[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < N; ++k) {
    const uint8_t* p = Row + size_t(ix[k]) * size_t(C);
    for (int32_t c = 0; c < C; ++c) a[c] += w[k] * p[c];
  }
  for (int32_t c = 0; c < C; ++c) o[c] = DivideSum(a[c], Div);
}

template <int CT = 0>
inline void HorizFloatPixel(const uint8_t* Row, int32_t Cr, int32_t Start, const float* w, int32_t N, float* o) {
  const int32_t C = CT > 0 ? CT : Cr;  // a constant count unrolls the channel loops
  float a[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < N; ++k) {
    const uint8_t* p = Row + size_t(Start + k) * size_t(C);
    for (int32_t c = 0; c < C; ++c) a[c] += w[k] * float(p[c]);
  }
  for (int32_t c = 0; c < C; ++c) o[c] = a[c];
}

// Calls F with the channel count as a compile-time constant (0: another
// count, read at run time).
template <class F>
inline void WithChannels(int32_t C, F&& f) {
  switch (C) {
    case 1: f(std::integral_constant<int, 1>()); break;
    case 3: f(std::integral_constant<int, 3>()); break;
    case 4: f(std::integral_constant<int, 4>()); break;
    default: f(std::integral_constant<int, 0>()); break;
  }
}

void HorizIntPlain(const uint8_t* Row, int32_t C, uint8_t* Out, int32_t DstWidth, const int32_t* Idx, const int32_t* W,
                   int32_t N, const TDivisor* Div) {
  WithChannels(C, [&](auto ct) {
    for (int32_t x = 0; x < DstWidth; ++x)
      HorizIntPixel<ct()>(Row, C, Idx + size_t(x) * size_t(N), W + size_t(x) * size_t(N), N, Div[x],
                          Out + size_t(x) * size_t(C));
  });
}

template <int CT = 0>
inline void HorizIntDensePixel(const uint8_t* Row, int32_t Cr, int32_t Start, const int16_t* w, int32_t N, TDivisor Div,
                               uint8_t* o) {
  const int32_t C = CT > 0 ? CT : Cr;  // a constant count unrolls the channel loops
  int32_t a[4] = {0, 0, 0, 0};
  const uint8_t* p = Row + size_t(Start) * size_t(C);
  for (int32_t k = 0; k < N; ++k, p += C)
    for (int32_t c = 0; c < C; ++c) a[c] += int32_t(w[k]) * p[c];
  for (int32_t c = 0; c < C; ++c) o[c] = DivideSum(a[c], Div);
}

void VertIntPlain(const uint8_t* const* Rows, const int32_t* W, int32_t N, int32_t Len, TDivisor Div, int32_t* Acc,
                  uint8_t* Out) {
  std::fill(Acc, Acc + Len, 0);
  for (int32_t k = 0; k < N; ++k) {
    const uint8_t* __restrict r = Rows[k];
    const int32_t w = W[k];
    for (int32_t i = 0; i < Len; ++i) Acc[i] += w * r[i];
  }
  for (int32_t i = 0; i < Len; ++i) Out[i] = DivideSum(Acc[i], Div);
}

void HorizFloatPlain(const uint8_t* Row, int32_t C, float* Out, int32_t DstWidth, const int32_t* Start, const float* W,
                     int32_t N) {
  WithChannels(C, [&](auto ct) {
    for (int32_t x = 0; x < DstWidth; ++x)
      HorizFloatPixel<ct()>(Row, C, Start[x], W + size_t(x) * size_t(N), N, Out + size_t(x) * size_t(C));
  });
}

void VertFloatPlain(const float* const* Rows, const float* W, int32_t N, int32_t Len, float* Acc, uint8_t* Out) {
  std::fill(Acc, Acc + Len, 0.0f);
  for (int32_t k = 0; k < N; ++k) {
    const float* __restrict r = Rows[k];
    const float w = W[k];
    for (int32_t i = 0; i < Len; ++i) Acc[i] += w * r[i];
  }
  for (int32_t i = 0; i < Len; ++i) Out[i] = RoundByte(Acc[i]);
}

#if defined(IE_RESAMPLE_AVX2)

const bool kHaveAVX2 = IECpuHasAvx2();

[[gnu::target("avx2")]] inline __m128i Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// Eight int sums divided and clamped like DivideSum, as 32 x 32-bit
// products of 64 bits, even and odd lanes apart. The results stay below
// 2^31, so that the packs that follow clamp them to 255. Here each lane by
// the divisor of its half, Div[0] for lanes 0-3 and Div[1] for 4-7, each
// read whole into every 64-bit lane of its half: the multiplications use
// only the low 32 bits (M), and the high ones shifted down are the count
// (Shift), so that two loads and a blend set up both.
[[gnu::target("avx2")]] inline __m256i DivideSums8(__m256i Acc, const TDivisor* Div) {
  static_assert(sizeof(TDivisor) == 8 && offsetof(TDivisor, M) == 0 && offsetof(TDivisor, Shift) == 4);
  int64_t lo, hi;
  std::memcpy(&lo, Div, 8);
  std::memcpy(&hi, Div + 1, 8);
  const __m256i d = _mm256_blend_epi32(_mm256_set1_epi64x(lo), _mm256_set1_epi64x(hi), 0xF0);
  const __m256i s = _mm256_srli_epi64(d, 32);
  const __m256i n = _mm256_max_epi32(Acc, _mm256_setzero_si256());
  const __m256i even = _mm256_srlv_epi64(_mm256_mul_epu32(n, d), s);
  const __m256i odd = _mm256_srlv_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), d), s);
  return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}
// The same with one divisor for all eight lanes.
[[gnu::target("avx2")]] inline __m256i DivideSums8(__m256i Acc, __m256i M, __m128i Shift) {
  const __m256i n = _mm256_max_epi32(Acc, _mm256_setzero_si256());
  const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(n, M), Shift);
  const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), M), Shift);
  return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}
// Four int sums (the channels of one pixel).
[[gnu::target("avx2")]] inline __m128i DivideSums4(__m128i Acc, TDivisor Div) {
  const __m128i n = _mm_max_epi32(Acc, _mm_setzero_si128());
  const __m128i m = _mm_set1_epi32(int32_t(Div.M));
  const __m128i s = _mm_cvtsi32_si128(int32_t(Div.Shift));
  const __m128i even = _mm_srl_epi64(_mm_mul_epu32(n, m), s);
  const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), m), s);
  return _mm_blend_epi32(even, _mm_slli_epi64(odd, 32), 0xA);
}

// The four bytes of one pixel's divided sums, clamped to 0..255.
[[gnu::target("avx2")]] inline int32_t PackPixel(__m128i Q) {
  return _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(Q, Q), _mm_setzero_si128()));
}

// Channels 3 or 4: one pixel is one group of four 32-bit lanes; two taps go
// through the 256-bit registers at a time, their halves added at the end
// (integer sums, so the order does not matter).
[[gnu::target("avx2")]] void HorizIntAVX2(const uint8_t* Row, int32_t SrcWidth, int32_t C, uint8_t* Out,
                                          int32_t DstWidth, const int32_t* Idx, const int32_t* W, int32_t N,
                                          const TDivisor* Div) {
  for (int32_t x = 0; x < DstWidth; ++x) {
    const int32_t* ix = Idx + size_t(x) * size_t(N);
    const int32_t* w = W + size_t(x) * size_t(N);
    uint8_t* o = Out + size_t(x) * size_t(C);
    // A 3-byte pixel is read as 4 bytes: not the last pixel of the row,
    // and the 4-byte store not past the output row.
    bool safe = C == 4 || x + 1 < DstWidth;
    if (C == 3)
      for (int32_t k = 0; k < N && safe; ++k) safe = ix[k] + 1 < SrcWidth;
    if (!safe) {
      HorizIntPixel(Row, C, ix, w, N, Div[x], o);
      continue;
    }
    __m256i acc = _mm256_setzero_si256();
    int32_t k = 0;
    for (; k + 1 < N; k += 2) {
      const __m128i two = _mm_unpacklo_epi32(Load4(Row + size_t(ix[k]) * size_t(C)),
                                             Load4(Row + size_t(ix[k + 1]) * size_t(C)));
      const __m256i v = _mm256_cvtepu8_epi32(two);
      const __m256i wv = _mm256_setr_m128i(_mm_set1_epi32(w[k]), _mm_set1_epi32(w[k + 1]));
      acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(v, wv));
    }
    __m128i a = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    if (k < N)
      a = _mm_add_epi32(a, _mm_mullo_epi32(_mm_cvtepu8_epi32(Load4(Row + size_t(ix[k]) * size_t(C))),
                                           _mm_set1_epi32(w[k])));
    const int32_t bytes = PackPixel(DivideSums4(a, Div[x]));
    std::memcpy(o, &bytes, 4);
  }
}

// The sums of one pixel of the dense form, four taps per step, with one
// shuffle: the 16 source bytes, read into both 128-bit halves, are spread
// so that each 32-bit lane holds one channel of a pair of neighbouring
// pixels as 16-bit values (the low half channels 0 and 1, the high half 2
// and 3; pixels 0, 1 then 2, 3 within each channel), so that the four
// weights, read as one 64-bit value into every quarter, line up with them
// as they stand; pmaddwd multiplies and adds each pair. Lanes: channel 0
// (taps 0, 1), the same (taps 2, 3), channel 1 twice, then channels 2 and
// 3 likewise (integer sums, so the order of the additions does not matter).
// Steps is N / 4 when the caller knows it at compile time (0: read N),
// so that the short runs of the usual reductions unroll.
template <int Steps>
[[gnu::target("avx2")]] inline __m256i DenseSums(const uint8_t* p, const int16_t* w, int32_t N, int32_t C,
                                                 __m256i Spread) {
  if constexpr (Steps > 0) N = 4 * Steps;
  __m256i acc = _mm256_setzero_si256();
  for (int32_t k = 0; k < N; k += 4, p += 4 * C) {
    int64_t w4;
    std::memcpy(&w4, w + k, 8);
    const __m256i bytes = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), Spread);
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(bytes, _mm256_set1_epi64x(w4)));
  }
  // The sum is finished here, before the next pixel's: left to itself the
  // compiler starts the products of four pixels at once, more than the
  // registers hold.
  asm volatile("" : "+x"(acc));
  return acc;
}

// Neighbouring pixels go through together, so that the two halves of each
// one's sums are added, divided and packed for both at once, and the work
// of the one overlaps that of the other: four at a time along the row,
// with one pack and one store for the four, then two or one at the ends.
// C (3 or 4) is a constant, so that no step asks for it.
template <int C, int Steps>
[[gnu::target("avx2")]] void HorizIntDenseAVX2(const uint8_t* Row, int32_t SrcWidth, uint8_t* Out, int32_t DstWidth,
                                               const int32_t* Start, const int16_t* W, int32_t N, const int32_t* Idx,
                                               const int32_t* WL, int32_t NL, const TDivisor* Div) {
  static_assert(C == 3 || C == 4);
  if constexpr (Steps > 0) N = 4 * Steps;
  constexpr char z = -1;  // a zero byte: the high half of each 16-bit value
  const __m256i spread = C == 3 ? _mm256_setr_epi8(0, z, 3, z, 6, z, 9, z, 1, z, 4, z, 7, z, 10, z,  //
                                                   2, z, 5, z, 8, z, 11, z, z, z, z, z, z, z, z, z)
                                : _mm256_setr_epi8(0, z, 4, z, 8, z, 12, z, 1, z, 5, z, 9, z, 13, z,  //
                                                   2, z, 6, z, 10, z, 14, z, 3, z, 7, z, 11, z, 15, z);
  // Two pixels' bytes (four each) with the fourth of each dropped for
  // 3-byte pixels.
  const __m128i squeeze = C == 3 ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, z, z, z, z, z, z, z, z, z, z)
                                 : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, z, z, z, z, z, z, z, z);
  // A step reads 16 bytes: for 3-byte pixels 4 past the fourth pixel.
  auto fast = [&](int32_t x) { return Start[x] >= 0 && (C == 4 || Start[x] + N + 2 <= SrcWidth); };
  // The four pixels' bytes, which the packs below leave in the order of
  // pixels 0, 2, 1, 3, put in order, the fourth byte of each dropped for
  // 3-byte pixels.
  const __m128i order = C == 3 ? _mm_setr_epi8(0, 1, 2, 8, 9, 10, 4, 5, 6, 12, 13, 14, z, z, z, z)
                               : _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
  // fast() for four pixels at once: every Start above -1 and, for 3-byte
  // pixels, below SrcWidth - N - 1.
  const __m128i below = _mm_set1_epi32(C == 3 ? SrcWidth - N - 1 : INT32_MAX);
  auto fast4 = [&](int32_t x) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Start + x));
    const __m128i ok = _mm_and_si128(_mm_cmpgt_epi32(s, _mm_set1_epi32(-1)), _mm_cmplt_epi32(s, below));
    return _mm_movemask_ps(_mm_castsi128_ps(ok)) == 0xF;
  };
  for (int32_t x = 0; x < DstWidth;) {
    const int16_t* w = W + size_t(x) * size_t(N);
    uint8_t* o = Out + size_t(x) * size_t(C);
    // Sixteen bytes stored: for 3-byte pixels the last four fall on the two
    // pixels after these, which are written after them.
    if (x + (C == 3 ? 6 : 4) <= DstWidth && fast4(x)) {
      const __m256i a = DenseSums<Steps>(Row + size_t(Start[x]) * size_t(C), w, N, C, spread);
      const __m256i b = DenseSums<Steps>(Row + size_t(Start[x + 1]) * size_t(C), w + N, N, C, spread);
      const __m256i c = DenseSums<Steps>(Row + size_t(Start[x + 2]) * size_t(C), w + 2 * N, N, C, spread);
      const __m256i d = DenseSums<Steps>(Row + size_t(Start[x + 3]) * size_t(C), w + 3 * N, N, C, spread);
      // Channels 0-3 of pixel x, then those of x + 1; likewise x + 2, x + 3.
      const __m256i ab = DivideSums8(_mm256_permute4x64_epi64(_mm256_hadd_epi32(a, b), 0xD8), Div + x);
      const __m256i cd = DivideSums8(_mm256_permute4x64_epi64(_mm256_hadd_epi32(c, d), 0xD8), Div + x + 2);
      const __m256i words = _mm256_packus_epi32(ab, cd);  // pixels 0, 2 | 1, 3
      const __m128i bytes = _mm_shuffle_epi8(
          _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)), order);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
      x += 4;
      continue;
    }
    if (x + 1 < DstWidth && fast(x) && fast(x + 1)) {
      const __m256i a = DenseSums<Steps>(Row + size_t(Start[x]) * size_t(C), w, N, C, spread);
      const __m256i b = DenseSums<Steps>(Row + size_t(Start[x + 1]) * size_t(C), w + N, N, C, spread);
      // Channels 0-3 of pixel x, then those of pixel x + 1.
      const __m256i sums = _mm256_permute4x64_epi64(_mm256_hadd_epi32(a, b), 0xD8);
      const __m256i q = DivideSums8(sums, Div + x);
      const __m128i bytes = _mm_shuffle_epi8(
          _mm_packus_epi16(_mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1)),
                           _mm_setzero_si128()),
          squeeze);
      // Eight bytes stored: for 3-byte pixels the last two belong to the
      // next pixel, which is written after.
      if (C == 4 || x + 2 < DstWidth)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
      else {
        uint8_t tmp[8];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tmp), bytes);
        std::memcpy(o, tmp, 6);
      }
      x += 2;
      continue;
    }
    if (Start[x] < 0)
      HorizIntPixel(Row, C, Idx + size_t(x) * size_t(NL), WL + size_t(x) * size_t(NL), NL, Div[x], o);
    else if (!fast(x) || (C == 3 && x + 1 >= DstWidth))  // the 4-byte store needs a pixel after it
      HorizIntDensePixel(Row, C, Start[x], w, N, Div[x], o);
    else {
      const __m256i a = DenseSums<Steps>(Row + size_t(Start[x]) * size_t(C), w, N, C, spread);
      const __m256i sums = _mm256_permute4x64_epi64(_mm256_hadd_epi32(a, _mm256_setzero_si256()), 0xD8);
      const int32_t packed = PackPixel(DivideSums4(_mm256_castsi256_si128(sums), Div[x]));
      std::memcpy(o, &packed, 4);
    }
    ++x;
  }
}

// Weights of 16 bits: two rows at a time through pmaddwd, their bytes
// interleaved, 32 samples a step. Other weights: one row at a time.
[[gnu::target("avx2")]] void VertIntAVX2(const uint8_t* const* Rows, const int32_t* W, int32_t N, int32_t Len,
                                         TDivisor Div, uint8_t* Out) {
  const __m256i m = _mm256_set1_epi32(int32_t(Div.M));
  const __m128i shift = _mm_cvtsi32_si128(int32_t(Div.Shift));
  bool narrow = true;
  for (int32_t k = 0; k < N; ++k) narrow = narrow && W[k] >= INT16_MIN && W[k] <= INT16_MAX;
  int32_t i = 0;
  // The pairs of rows and their weights side by side, made once for the
  // row: an odd last row is paired with itself at weight 0.
  constexpr int32_t kPairs = 32;
  const int32_t pairs = (N + 1) / 2;
  if (narrow && pairs <= kPairs) {
    const uint8_t* ra[kPairs];
    const uint8_t* rb[kPairs];
    int32_t wab[kPairs];
    for (int32_t p = 0; p < pairs; ++p) {
      const int32_t k = 2 * p;
      const bool pair = k + 1 < N;
      ra[p] = Rows[k];
      rb[p] = pair ? Rows[k + 1] : Rows[k];
      wab[p] = int32_t(uint32_t(uint16_t(W[k])) | (uint32_t(pair ? uint16_t(W[k + 1]) : 0) << 16));
    }
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 32 <= Len; i += 32) {
      // The lanes of the four sums as in the loop below.
      __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
      for (int32_t p = 0; p < pairs; ++p) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ra[p] + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rb[p] + i));
        const __m256i wv = _mm256_set1_epi32(wab[p]);
        const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wv));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wv));
        acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wv));
        acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wv));
      }
      const __m256i q01 = _mm256_packus_epi32(DivideSums8(acc0, m, shift), DivideSums8(acc1, m, shift));
      const __m256i q23 = _mm256_packus_epi32(DivideSums8(acc2, m, shift), DivideSums8(acc3, m, shift));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + i), _mm256_packus_epi16(q01, q23));
    }
  } else if (narrow) {
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 32 <= Len; i += 32) {
      // Lanes of acc0: samples 0-3 and 16-19; acc1: 4-7, 20-23; acc2: 8-11,
      // 24-27; acc3: 12-15, 28-31 (the in-lane unpacks), which the in-lane
      // packs below put back in order.
      __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
      for (int32_t k = 0; k < N; k += 2) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Rows[k] + i));
        const bool pair = k + 1 < N;
        const __m256i b = pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Rows[k + 1] + i)) : zero;
        const uint32_t wb = pair ? uint32_t(uint16_t(W[k + 1])) : 0;
        const __m256i wv = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(W[k])) | (wb << 16)));
        const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wv));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wv));
        acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wv));
        acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wv));
      }
      const __m256i q01 = _mm256_packus_epi32(DivideSums8(acc0, m, shift), DivideSums8(acc1, m, shift));
      const __m256i q23 = _mm256_packus_epi32(DivideSums8(acc2, m, shift), DivideSums8(acc3, m, shift));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + i), _mm256_packus_epi16(q01, q23));
    }
  }
  for (; i + 8 <= Len; i += 8) {
    __m256i acc = _mm256_setzero_si256();
    for (int32_t k = 0; k < N; ++k) {
      const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Rows[k] + i)));
      acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(v, _mm256_set1_epi32(W[k])));
    }
    const __m256i q = DivideSums8(acc, m, shift);
    const __m128i s = _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + i), _mm_packus_epi16(s, s));
  }
  for (; i < Len; ++i) {
    int32_t a = 0;
    for (int32_t k = 0; k < N; ++k) a += W[k] * Rows[k][i];
    Out[i] = DivideSum(a, Div);
  }
}

// C (3 or 4) is a constant, so that no step asks for it.
template <int C>
[[gnu::target("avx2")]] void HorizFloatAVX2(const uint8_t* Row, int32_t SrcWidth, float* Out, int32_t DstWidth,
                                            const int32_t* Start, const float* W, int32_t N) {
  static_assert(C == 3 || C == 4);
  // Whether pixel x may load four bytes a tap and store four floats.
  const auto safe = [&](int32_t x) { return C == 4 || (x + 1 < DstWidth && Start[x] + N < SrcWidth); };
  int32_t x = 0;
  // The taps of one pixel lie side by side: its bytes come in 16 at a time
  // (5 taps of 3 bytes or 4 of 4), one pixel in each half of a register, and
  // one in-lane shuffle a tap spreads that tap's channels over the lanes,
  // instead of a load, an unpack, a widening and an insert for every tap.
  // The weights are two broadcasts from memory and a blend. Each lane sums
  // the same products in the same order as below, so the floats are the
  // same.
  const int32_t perChunk = C == 3 ? 5 : 4, chunkStep = perChunk * C;
  const int32_t lastChunk = (N - 1) / perChunk * chunkStep;
  // wide() for four pixels at once, by one bound on their starts (which
  // are never negative): below SrcWidth - N for the stores of 3-byte
  // pixels, and no step reading past the row.
  const int32_t room = SrcWidth * C - lastChunk - 16;  // the furthest first byte
  const int32_t bound = room < 0 ? -1 : std::min(C == 4 ? INT32_MAX : SrcWidth - N - 1, room / C);
  const __m128i atMost = _mm_set1_epi32(bound);
  const auto wide4 = [&](int32_t p) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Start + p));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(s, atMost))) == 0;
  };
  {
    constexpr char z = -1;  // a zero byte
    __m256i spread[5];
    for (int32_t j = 0; j < perChunk; ++j) {
      alignas(32) char m[32];
      for (int32_t i = 0; i < 32; ++i) {
        const int32_t lane = (i % 16) / 4, byte = i % 4;
        m[i] = byte == 0 && lane < C ? char(j * C + lane) : z;
      }
      spread[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
    }
    // Four pixels at a time, two sums side by side: each sum waits on
    // the one addition before it, so one chain alone leaves the adder idle.
    for (; x + (C == 3 ? 4 : 3) < DstWidth && wide4(x); x += 4) {
      const float* w0 = W + size_t(x) * size_t(N);
      const uint8_t* p[4];
      for (int32_t i = 0; i < 4; ++i) p[i] = Row + size_t(Start[x + i]) * size_t(C);
      __m256 accA = _mm256_setzero_ps(), accB = _mm256_setzero_ps();
      for (int32_t k = 0; k < N; k += perChunk) {
        const __m256i a = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p[1] + k * C),
                                              reinterpret_cast<const __m128i*>(p[0] + k * C));
        const __m256i b = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p[3] + k * C),
                                              reinterpret_cast<const __m128i*>(p[2] + k * C));
        const int32_t taps = std::min(perChunk, N - k);
        for (int32_t j = 0; j < taps; ++j) {
          const float* wk = w0 + k + j;
          const __m256 va = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(a, spread[j]));
          const __m256 vb = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(b, spread[j]));
          const __m256 wa = _mm256_blend_ps(_mm256_broadcast_ss(wk), _mm256_broadcast_ss(wk + N), 0xF0);
          const __m256 wb = _mm256_blend_ps(_mm256_broadcast_ss(wk + 2 * N), _mm256_broadcast_ss(wk + 3 * N), 0xF0);
          accA = _mm256_add_ps(accA, _mm256_mul_ps(wa, va));
          accB = _mm256_add_ps(accB, _mm256_mul_ps(wb, vb));
        }
      }
      // In rising order: for 3-byte pixels each store's fourth float is
      // the next pixel's first, written by the store after it.
      float* o = Out + size_t(x) * size_t(C);
      _mm_storeu_ps(o, _mm256_castps256_ps128(accA));
      _mm_storeu_ps(o + C, _mm256_extractf128_ps(accA, 1));
      _mm_storeu_ps(o + 2 * C, _mm256_castps256_ps128(accB));
      _mm_storeu_ps(o + 3 * C, _mm256_extractf128_ps(accB, 1));
    }
  }
  // Two pixels at a time, one in each half of the registers: each half
  // sums its taps in the same order as the single pixel below, so the
  // floats are the same.
  for (; x + 1 < DstWidth && safe(x + 1) && safe(x); x += 2) {
    const float* w0 = W + size_t(x) * size_t(N);
    const float* w1 = w0 + N;
    const uint8_t* p0 = Row + size_t(Start[x]) * size_t(C);
    const uint8_t* p1 = Row + size_t(Start[x + 1]) * size_t(C);
    __m256 acc = _mm256_setzero_ps();
    for (int32_t k = 0; k < N; ++k, p0 += C, p1 += C) {
      const __m128i two = _mm_unpacklo_epi32(Load4(p0), Load4(p1));
      const __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(two));
      acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_set_m128(_mm_set1_ps(w1[k]), _mm_set1_ps(w0[k])), v));
    }
    float* o = Out + size_t(x) * size_t(C);
    _mm_storeu_ps(o, _mm256_castps256_ps128(acc));
    _mm_storeu_ps(o + C, _mm256_extractf128_ps(acc, 1));
  }
  for (; x < DstWidth; ++x) {
    const float* w = W + size_t(x) * size_t(N);
    float* o = Out + size_t(x) * size_t(C);
    if (!safe(x)) {
      HorizFloatPixel(Row, C, Start[x], w, N, o);
      continue;
    }
    const uint8_t* p = Row + size_t(Start[x]) * size_t(C);
    __m128 acc = _mm_setzero_ps();
    for (int32_t k = 0; k < N; ++k, p += C)
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_cvtepi32_ps(_mm_cvtepu8_epi32(Load4(p)))));
    _mm_storeu_ps(o, acc);  // a fourth float of a 3-channel pixel is overwritten by the next pixel
  }
}

[[gnu::target("avx2")]] void VertFloatAVX2(const float* const* Rows, const float* W, int32_t N, int32_t Len,
                                           uint8_t* Out) {
  int32_t i = 0;
  const __m256 top = _mm256_set1_ps(255);
  for (; i + 8 <= Len; i += 8) {
    __m256 acc = _mm256_setzero_ps();
    for (int32_t k = 0; k < N; ++k)
      acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_set1_ps(W[k]), _mm256_loadu_ps(Rows[k] + i)));
    acc = _mm256_round_ps(acc, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    acc = _mm256_min_ps(_mm256_max_ps(acc, _mm256_setzero_ps()), top);
    const __m256i v = _mm256_cvtps_epi32(acc);
    const __m128i s = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + i), _mm_packus_epi16(s, s));
  }
  for (; i < Len; ++i) {
    float a = 0;
    for (int32_t k = 0; k < N; ++k) a += W[k] * Rows[k][i];
    Out[i] = RoundByte(a);
  }
}

#endif

}  // namespace

TDivisor MakeDivisor(int64_t D) {
  // Shift = 31 + ceil(log2 D) and M = ceil(2^Shift / D) < 2^32: the error
  // of M, below D / 2^Shift a unit of n, stays below 1 / D over n < 2^31,
  // too little to carry any quotient past a whole number.
  uint32_t l = 0;
  while ((int64_t(1) << l) < D) ++l;
  const uint32_t shift = 31 + l;
  const uint64_t m = ((uint64_t(1) << shift) + uint64_t(D) - 1) / uint64_t(D);
  return {uint32_t(m), shift};
}

void HorizInt(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, uint8_t* Out, int32_t DstWidth,
              const int32_t* Idx, const int32_t* W, int32_t N, const TDivisor* Div) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2 && (Channels == 3 || Channels == 4)) {
    HorizIntAVX2(Row, SrcWidth, Channels, Out, DstWidth, Idx, W, N, Div);
    return;
  }
#endif
  (void)SrcWidth;
  HorizIntPlain(Row, Channels, Out, DstWidth, Idx, W, N, Div);
}

void HorizIntDense(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, uint8_t* Out, int32_t DstWidth,
                   const int32_t* Start, const int16_t* DW, int32_t D, const int32_t* Idx, const int32_t* W, int32_t N,
                   const TDivisor* Div) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2 && (Channels == 3 || Channels == 4)) {
    auto run = [&](auto steps) {
      if (Channels == 3)
        HorizIntDenseAVX2<3, steps()>(Row, SrcWidth, Out, DstWidth, Start, DW, D, Idx, W, N, Div);
      else
        HorizIntDenseAVX2<4, steps()>(Row, SrcWidth, Out, DstWidth, Start, DW, D, Idx, W, N, Div);
    };
    switch (D / 4) {
      case 2: run(std::integral_constant<int, 2>()); break;
      case 3: run(std::integral_constant<int, 3>()); break;
      case 4: run(std::integral_constant<int, 4>()); break;
      case 5: run(std::integral_constant<int, 5>()); break;
      case 6: run(std::integral_constant<int, 6>()); break;
      case 7: run(std::integral_constant<int, 7>()); break;
      case 8: run(std::integral_constant<int, 8>()); break;
      default: run(std::integral_constant<int, 0>()); break;
    }
    return;
  }
#endif
  (void)SrcWidth;
  WithChannels(Channels, [&](auto ct) {
    for (int32_t x = 0; x < DstWidth; ++x) {
      uint8_t* o = Out + size_t(x) * size_t(Channels);
      if (Start[x] < 0)
        HorizIntPixel<ct()>(Row, Channels, Idx + size_t(x) * size_t(N), W + size_t(x) * size_t(N), N, Div[x], o);
      else
        HorizIntDensePixel<ct()>(Row, Channels, Start[x], DW + size_t(x) * size_t(D), D, Div[x], o);
    }
  });
}

void VertInt(const uint8_t* const* Rows, const int32_t* W, int32_t N, int32_t Len, TDivisor Div, int32_t* Acc,
             uint8_t* Out) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2) {
    VertIntAVX2(Rows, W, N, Len, Div, Out);
    return;
  }
#endif
  VertIntPlain(Rows, W, N, Len, Div, Acc, Out);
}

void HorizFloat(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, float* Out, int32_t DstWidth,
                const int32_t* Start, const float* W, int32_t N) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2 && (Channels == 3 || Channels == 4)) {
    if (Channels == 3)
      HorizFloatAVX2<3>(Row, SrcWidth, Out, DstWidth, Start, W, N);
    else
      HorizFloatAVX2<4>(Row, SrcWidth, Out, DstWidth, Start, W, N);
    return;
  }
#endif
  (void)SrcWidth;
  HorizFloatPlain(Row, Channels, Out, DstWidth, Start, W, N);
}

void VertFloat(const float* const* Rows, const float* W, int32_t N, int32_t Len, float* Acc, uint8_t* Out) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2) {
    VertFloatAVX2(Rows, W, N, Len, Out);
    return;
  }
#endif
  VertFloatPlain(Rows, W, N, Len, Acc, Out);
}

void AddFloatRow(const float* Row, float W, int32_t Len, float* Acc) {
  for (int32_t i = 0; i < Len; ++i) Acc[i] += W * Row[i];
}

void RoundFloatRow(const float* Acc, int32_t Len, uint8_t* Out) {
  for (int32_t i = 0; i < Len; ++i) Out[i] = RoundByte(Acc[i]);
}

}  // namespace resample_rows
