// The row loops of the separable resamplers. The AVX2 forms keep every
// operation of the plain ones in the same order (no fused multiply-add, the
// same per-channel sums), so the result does not depend on the processor.
#include "imaging/processing/resample/resample_rows.h"

#include <algorithm>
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

// Added before the floor so that a quotient that is a whole number, but
// comes out of the multiplication a hair below it, stays that number. Any
// other quotient of two integers is at least 1 / |sum| (above 1e-7, since
// |sum| stays below 2^31 / 255) away from a whole number.
constexpr double kTruncEps = 1e-7;

inline uint8_t TruncDiv(int32_t Acc, double Inv) {
  const double q = std::floor(double(Acc) * Inv + kTruncEps);
  return uint8_t(q < 0 ? 0 : (q > 255 ? 255 : q));
}

inline uint8_t RoundByte(float v) {
  const float r = std::nearbyint(v);
  return uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// One destination pixel of the integer horizontal step, plain.
template <int CT = 0>
inline void HorizIntPixel(const uint8_t* Row, int32_t Cr, const int32_t* ix, const int32_t* w, int32_t N, double Inv,
                          uint8_t* o) {
  const int32_t C = CT > 0 ? CT : Cr;  // a constant count unrolls the channel loops
  int32_t a[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < N; ++k) {
    const uint8_t* p = Row + size_t(ix[k]) * size_t(C);
    for (int32_t c = 0; c < C; ++c) a[c] += w[k] * p[c];
  }
  for (int32_t c = 0; c < C; ++c) o[c] = TruncDiv(a[c], Inv);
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
                   int32_t N, const double* Inv) {
  WithChannels(C, [&](auto ct) {
    for (int32_t x = 0; x < DstWidth; ++x)
      HorizIntPixel<ct()>(Row, C, Idx + size_t(x) * size_t(N), W + size_t(x) * size_t(N), N, Inv[x],
                          Out + size_t(x) * size_t(C));
  });
}

template <int CT = 0>
inline void HorizIntDensePixel(const uint8_t* Row, int32_t Cr, int32_t Start, const int16_t* w, int32_t N, double Inv,
                               uint8_t* o) {
  const int32_t C = CT > 0 ? CT : Cr;  // a constant count unrolls the channel loops
  int32_t a[4] = {0, 0, 0, 0};
  const uint8_t* p = Row + size_t(Start) * size_t(C);
  for (int32_t k = 0; k < N; ++k, p += C)
    for (int32_t c = 0; c < C; ++c) a[c] += int32_t(w[k]) * p[c];
  for (int32_t c = 0; c < C; ++c) o[c] = TruncDiv(a[c], Inv);
}

void VertIntPlain(const uint8_t* const* Rows, const int32_t* W, int32_t N, int32_t Len, double Inv, int32_t* Acc,
                  uint8_t* Out) {
  std::fill(Acc, Acc + Len, 0);
  for (int32_t k = 0; k < N; ++k) {
    const uint8_t* __restrict r = Rows[k];
    const int32_t w = W[k];
    for (int32_t i = 0; i < Len; ++i) Acc[i] += w * r[i];
  }
  for (int32_t i = 0; i < Len; ++i) Out[i] = TruncDiv(Acc[i], Inv);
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

const bool kHaveAVX2 = [] {
  __builtin_cpu_init();  // this may run before the library's own start-up
  return __builtin_cpu_supports("avx2") != 0;
}();

[[gnu::target("avx2")]] inline __m128i Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// Four int sums (lanes of one pixel) divided and clamped like TruncDiv.
[[gnu::target("avx2")]] inline __m128i TruncDiv4(__m128i Acc, __m256d Inv) {
  __m256d q = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(Acc), Inv), _mm256_set1_pd(kTruncEps));
  q = _mm256_floor_pd(q);
  q = _mm256_min_pd(_mm256_max_pd(q, _mm256_setzero_pd()), _mm256_set1_pd(255));
  return _mm256_cvttpd_epi32(q);
}

// Channels 3 or 4: one pixel is one group of four 32-bit lanes; two taps go
// through the 256-bit registers at a time, their halves added at the end
// (integer sums, so the order does not matter).
[[gnu::target("avx2")]] void HorizIntAVX2(const uint8_t* Row, int32_t SrcWidth, int32_t C, uint8_t* Out,
                                          int32_t DstWidth, const int32_t* Idx, const int32_t* W, int32_t N,
                                          const double* Inv) {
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
      HorizIntPixel(Row, C, ix, w, N, Inv[x], o);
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
    const __m128i q = TruncDiv4(a, _mm256_set1_pd(Inv[x]));
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), _mm_setzero_si128()));
    std::memcpy(o, &bytes, 4);
  }
}

// Four taps per step, with one shuffle: the 16 source bytes, read into both
// 128-bit halves, are spread so that each 32-bit lane holds one channel of
// a pair of neighbouring pixels as 16-bit values (the low half channels 0
// and 1, the high half 2 and 3; pixels 0, 1 then 2, 3 within each channel),
// so that the four weights, read as one 64-bit value into every quarter,
// line up with them as they stand; pmaddwd multiplies and adds each pair,
// and the two sums of each channel are added at the end (integer sums, so
// the order does not matter).
[[gnu::target("avx2")]] void HorizIntDenseAVX2(const uint8_t* Row, int32_t SrcWidth, int32_t C, uint8_t* Out,
                                               int32_t DstWidth, const int32_t* Start, const int16_t* W, int32_t N,
                                               const int32_t* Idx, const int32_t* WL, int32_t NL, const double* Inv) {
  constexpr char z = -1;  // a zero byte: the high half of each 16-bit value
  const __m256i spread = C == 3 ? _mm256_setr_epi8(0, z, 3, z, 6, z, 9, z, 1, z, 4, z, 7, z, 10, z,  //
                                                   2, z, 5, z, 8, z, 11, z, z, z, z, z, z, z, z, z)
                                : _mm256_setr_epi8(0, z, 4, z, 8, z, 12, z, 1, z, 5, z, 9, z, 13, z,  //
                                                   2, z, 6, z, 10, z, 14, z, 3, z, 7, z, 11, z, 15, z);
  for (int32_t x = 0; x < DstWidth; ++x) {
    const int16_t* w = W + size_t(x) * size_t(N);
    uint8_t* o = Out + size_t(x) * size_t(C);
    if (Start[x] < 0) {
      HorizIntPixel(Row, C, Idx + size_t(x) * size_t(NL), WL + size_t(x) * size_t(NL), NL, Inv[x], o);
      continue;
    }
    // A step reads 16 bytes: for 3-byte pixels 4 past the fourth pixel.
    // The 4-byte store of a 3-byte pixel needs a pixel after it.
    if (C == 3 && (Start[x] + N + 2 > SrcWidth || x + 1 >= DstWidth)) {
      HorizIntDensePixel(Row, C, Start[x], w, N, Inv[x], o);
      continue;
    }
    const uint8_t* p = Row + size_t(Start[x]) * size_t(C);
    __m256i acc = _mm256_setzero_si256();
    for (int32_t k = 0; k < N; k += 4, p += 4 * C) {
      int64_t w4;
      std::memcpy(&w4, w + k, 8);
      const __m256i bytes = _mm256_shuffle_epi8(
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), spread);
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(bytes, _mm256_set1_epi64x(w4)));
    }
    // Lanes: channel 0 (taps 0, 1), the same (taps 2, 3), channel 1 twice,
    // then channels 2 and 3 likewise.
    const __m256i sums = _mm256_permute4x64_epi64(_mm256_hadd_epi32(acc, acc), 0x08);
    const __m128i q = TruncDiv4(_mm256_castsi256_si128(sums), _mm256_set1_pd(Inv[x]));
    const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), _mm_setzero_si128()));
    std::memcpy(o, &packed, 4);
  }
}

[[gnu::target("avx2")]] void VertIntAVX2(const uint8_t* const* Rows, const int32_t* W, int32_t N, int32_t Len,
                                         double Inv, uint8_t* Out) {
  const __m256d inv = _mm256_set1_pd(Inv);
  int32_t i = 0;
  for (; i + 8 <= Len; i += 8) {
    __m256i acc = _mm256_setzero_si256();
    for (int32_t k = 0; k < N; ++k) {
      const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Rows[k] + i)));
      acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(v, _mm256_set1_epi32(W[k])));
    }
    const __m128i lo = TruncDiv4(_mm256_castsi256_si128(acc), inv);
    const __m128i hi = TruncDiv4(_mm256_extracti128_si256(acc, 1), inv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + i), _mm_packus_epi16(_mm_packus_epi32(lo, hi), lo));
  }
  for (; i < Len; ++i) {
    int32_t a = 0;
    for (int32_t k = 0; k < N; ++k) a += W[k] * Rows[k][i];
    Out[i] = TruncDiv(a, Inv);
  }
}

[[gnu::target("avx2")]] void HorizFloatAVX2(const uint8_t* Row, int32_t SrcWidth, int32_t C, float* Out,
                                            int32_t DstWidth, const int32_t* Start, const float* W, int32_t N) {
  for (int32_t x = 0; x < DstWidth; ++x) {
    const float* w = W + size_t(x) * size_t(N);
    float* o = Out + size_t(x) * size_t(C);
    const bool safe = C == 4 || (x + 1 < DstWidth && Start[x] + N < SrcWidth);
    if (!safe) {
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

void HorizInt(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, uint8_t* Out, int32_t DstWidth,
              const int32_t* Idx, const int32_t* W, int32_t N, const double* Inv) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2 && (Channels == 3 || Channels == 4)) {
    HorizIntAVX2(Row, SrcWidth, Channels, Out, DstWidth, Idx, W, N, Inv);
    return;
  }
#endif
  (void)SrcWidth;
  HorizIntPlain(Row, Channels, Out, DstWidth, Idx, W, N, Inv);
}

void HorizIntDense(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, uint8_t* Out, int32_t DstWidth,
                   const int32_t* Start, const int16_t* DW, int32_t D, const int32_t* Idx, const int32_t* W, int32_t N,
                   const double* Inv) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2 && (Channels == 3 || Channels == 4)) {
    HorizIntDenseAVX2(Row, SrcWidth, Channels, Out, DstWidth, Start, DW, D, Idx, W, N, Inv);
    return;
  }
#endif
  (void)SrcWidth;
  WithChannels(Channels, [&](auto ct) {
    for (int32_t x = 0; x < DstWidth; ++x) {
      uint8_t* o = Out + size_t(x) * size_t(Channels);
      if (Start[x] < 0)
        HorizIntPixel<ct()>(Row, Channels, Idx + size_t(x) * size_t(N), W + size_t(x) * size_t(N), N, Inv[x], o);
      else
        HorizIntDensePixel<ct()>(Row, Channels, Start[x], DW + size_t(x) * size_t(D), D, Inv[x], o);
    }
  });
}

void VertInt(const uint8_t* const* Rows, const int32_t* W, int32_t N, int32_t Len, double Inv, int32_t* Acc,
             uint8_t* Out) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2) {
    VertIntAVX2(Rows, W, N, Len, Inv, Out);
    return;
  }
#endif
  VertIntPlain(Rows, W, N, Len, Inv, Acc, Out);
}

void HorizFloat(const uint8_t* Row, int32_t SrcWidth, int32_t Channels, float* Out, int32_t DstWidth,
                const int32_t* Start, const float* W, int32_t N) {
#if defined(IE_RESAMPLE_AVX2)
  if (kHaveAVX2 && (Channels == 3 || Channels == 4)) {
    HorizFloatAVX2(Row, SrcWidth, Channels, Out, DstWidth, Start, W, N);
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
