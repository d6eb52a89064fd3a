// Vector forms where the processor has SSSE3 (byte shuffles), with plain
// loops for the rest of a row and for other processors.
#include "imaging/pixel/rgb_rows.h"
#include "imaging/pixel/cpu_features.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
// Sixteen pixels (48 bytes, three vectors) a step: output byte i takes input
// byte 3 * (i / 3) + 2 - i % 3, which lies in the same input vector or a
// neighbouring one; kSwapMasks[k][m] picks the bytes of output vector k
// that come from input vector m (0x80 zeroes the others).
struct TSwapMasks {
  uint8_t m[3][3][16];
};
constexpr TSwapMasks MakeSwapMasks() {
  TSwapMasks t{};
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 3; ++m)
      for (int j = 0; j < 16; ++j) {
        const int i = 16 * k + j;
        const int src = 3 * (i / 3) + 2 - i % 3;
        t.m[k][m][j] = src / 16 == m ? uint8_t(src % 16) : uint8_t(0x80);
      }
  return t;
}
constexpr TSwapMasks kSwapMasks = MakeSwapMasks();

// Returns the pixels done; the caller finishes the row. All three vectors
// are loaded before any is stored, so a row may be swapped in place. Plain
// stores: the rows of a new bitmap are written right after the system has
// cleared their pages, so their lines are still in the caches; streaming
// stores would push them out and make each line travel to memory twice.
__attribute__((target("ssse3"))) int32_t SwapRedBlueSSSE3(const uint8_t* in, uint8_t* out, int32_t Width) {
  int32_t x = 0;
  auto mask = [](int k, int m) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSwapMasks.m[k][m])); };
  const __m128i m00 = mask(0, 0), m01 = mask(0, 1), m10 = mask(1, 0), m11 = mask(1, 1), m12 = mask(1, 2),
                m21 = mask(2, 1), m22 = mask(2, 2);
  for (; x + 16 <= Width; x += 16, in += 48, out += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, m00), _mm_shuffle_epi8(b, m01));
    const __m128i o1 =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m10), _mm_shuffle_epi8(b, m11)), _mm_shuffle_epi8(c, m12));
    const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(b, m21), _mm_shuffle_epi8(c, m22));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), o0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), o1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), o2);
  }
  return x;
}

// Four pixels a step: one shuffle puts their B, G, R in bytes 0-11 and their
// alphas in bytes 12-15. The 16-byte store reaches four bytes past the
// twelve it means, which the next step overwrites; the loop stops while
// those bytes still belong to the row.
__attribute__((target("ssse3"))) int32_t SplitRGBASSSE3(const uint8_t* in, uint8_t* out, uint8_t* alpha,
                                                        int32_t Width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 3, 7, 11, 15);
  int32_t x = 0;
  for (; x + 6 <= Width; x += 4, in += 16, out += 12) {
    const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    const int32_t a = _mm_cvtsi128_si32(_mm_srli_si128(v, 12));
    std::memcpy(alpha + x, &a, 4);
  }
  return x;
}

#endif

}  // namespace

void IESwapRedBlueRow(const uint8_t* In, uint8_t* Out, int32_t Width) {
  int32_t x = 0;
#if defined(__x86_64__)
  if (IECpuHasSsse3()) {
    x = SwapRedBlueSSSE3(In, Out, Width);
    In += size_t(x) * 3;
    Out += size_t(x) * 3;
  }
#endif
  for (; x + 4 <= Width; x += 4, In += 12, Out += 12) {
    uint8_t t[12];
    std::memcpy(t, In, 12);
    const uint8_t o[12] = {t[2], t[1], t[0], t[5], t[4], t[3], t[8], t[7], t[6], t[11], t[10], t[9]};
    std::memcpy(Out, o, 12);
  }
  for (; x < Width; ++x, In += 3, Out += 3) {
    const uint8_t r = In[0], g = In[1], b = In[2];
    Out[0] = b;
    Out[1] = g;
    Out[2] = r;
  }
}

void IESplitRGBARow(const uint8_t* In, uint8_t* Out, uint8_t* Alpha, int32_t Width) {
  int32_t x = 0;
#if defined(__x86_64__)
  if (IECpuHasSsse3()) {
    x = SplitRGBASSSE3(In, Out, Alpha, Width);
    In += size_t(x) * 4;
    Out += size_t(x) * 3;
  }
#endif
  for (; x < Width; ++x, In += 4, Out += 3) {
    Out[0] = In[2], Out[1] = In[1], Out[2] = In[0];
    Alpha[x] = In[3];
  }
}
