#include "imaging/codecs/png_reader_idat.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct TDecompressorFree {
  void operator()(libdeflate_decompressor* D) const { libdeflate_free_decompressor(D); }
};

uint8_t Paeth(int A, int B, int C) {
  const int pa = B > C ? B - C : C - B;
  const int pb = A > C ? A - C : C - A;
  const int pcs = A + B - 2 * C;
  const int pc = pcs < 0 ? -pcs : pcs;
  if (pa <= pb && pa <= pc) return uint8_t(A);
  return uint8_t(pb <= pc ? B : C);
}

// Byte by byte, for every pixel size.
void UnfilterPlain(uint8_t* Row, const uint8_t* Prior, size_t N, size_t Bpp, uint8_t Filter) {
  switch (Filter) {
    case 1:
      for (size_t i = Bpp; i < N; ++i) Row[i] = uint8_t(Row[i] + Row[i - Bpp]);
      break;
    case 2:
      for (size_t i = 0; i < N; ++i) Row[i] = uint8_t(Row[i] + Prior[i]);
      break;
    case 3:
      for (size_t i = 0; i < N && i < Bpp; ++i) Row[i] = uint8_t(Row[i] + (Prior[i] >> 1));
      for (size_t i = Bpp; i < N; ++i) Row[i] = uint8_t(Row[i] + ((Row[i - Bpp] + Prior[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < N && i < Bpp; ++i) Row[i] = uint8_t(Row[i] + Prior[i]);
      for (size_t i = Bpp; i < N; ++i) Row[i] = uint8_t(Row[i] + Paeth(Row[i - Bpp], Prior[i], Prior[i - Bpp]));
      break;
    default: break;
  }
}

#if defined(__SSE2__)

// Three- and four-byte pixels one at a time in vector lanes: the filters
// that look left depend on the pixel before, so the bytes of one pixel are
// what can be done together. A three-byte pixel is moved as four bytes
// where a fourth follows it: the next pixel is read before this one is
// written (a read of bytes just written in part would wait for the write),
// and its first byte is written back as it was read.
uint32_t Load4(const uint8_t* P) {
  uint32_t v;
  std::memcpy(&v, P, 4);
  return v;
}

uint32_t Load3(const uint8_t* P) {
  uint32_t v = 0;
  std::memcpy(&v, P, 3);
  return v;
}

__m128i Abs16(__m128i V) { return _mm_max_epi16(V, _mm_sub_epi16(_mm_setzero_si128(), V)); }

// One pixel's filter undone: X and B (the pixel above) as read, A (the
// result to the left) and C (the pixel above that) carried along.
struct TSubStep {
  __m128i A = _mm_setzero_si128();
  uint32_t operator()(uint32_t X, uint32_t) {
    A = _mm_add_epi8(_mm_cvtsi32_si128(int(X)), A);
    return uint32_t(_mm_cvtsi128_si32(A));
  }
};

struct TAverageStep {
  __m128i A = _mm_setzero_si128();
  uint32_t operator()(uint32_t X, uint32_t B) {
    // The floor of the mean: the rounded-up mean less the odd bit.
    const __m128i b = _mm_cvtsi32_si128(int(B));
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(A, b), _mm_and_si128(_mm_xor_si128(A, b), _mm_set1_epi8(1)));
    A = _mm_add_epi8(_mm_cvtsi32_si128(int(X)), mean);
    return uint32_t(_mm_cvtsi128_si32(A));
  }
};

// Samples in 16-bit lanes: A and C stay widened from pixel to pixel.
struct TPaethStep {
  __m128i A = _mm_setzero_si128(), C = _mm_setzero_si128();
  uint32_t operator()(uint32_t X, uint32_t B) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(B)), zero);
    const __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(X)), zero);
    const __m128i dbc = _mm_sub_epi16(b, C), dac = _mm_sub_epi16(A, C);
    const __m128i pa = Abs16(dbc), pb = Abs16(dac), pc = Abs16(_mm_add_epi16(dbc, dac));
    const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i useA = _mm_cmpeq_epi16(least, pa);
    const __m128i useB = _mm_andnot_si128(useA, _mm_cmpeq_epi16(least, pb));
    const __m128i useC = _mm_andnot_si128(_mm_or_si128(useA, useB), _mm_set1_epi16(-1));
    const __m128i pred =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(useA, A), _mm_and_si128(useB, b)), _mm_and_si128(useC, C));
    A = _mm_and_si128(_mm_add_epi16(x, pred), _mm_set1_epi16(0xFF));
    C = b;
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(A, A)));
  }
};

template <int Bpp, class Step>
void UnfilterPixels(uint8_t* Row, const uint8_t* Prior, size_t Pixels, Step S) {
  if (Pixels == 0) return;
  uint32_t x = Bpp == 4 || Pixels > 1 ? Load4(Row) : Load3(Row);
  for (size_t p = 0; p + 1 < Pixels; ++p) {
    uint8_t* at = Row + p * Bpp;
    const uint32_t next = p + 2 < Pixels || Bpp == 4 ? Load4(at + Bpp) : Load3(at + Bpp);
    uint32_t v = S(x, Load4(Prior + p * Bpp));
    if (Bpp == 3) v = (v & 0x00FFFFFFu) | (next << 24);
    std::memcpy(at, &v, 4);
    x = next;
  }
  const size_t last = (Pixels - 1) * Bpp;
  const uint32_t v = S(x, Bpp == 4 ? Load4(Prior + last) : Load3(Prior + last));
  std::memcpy(Row + last, &v, Bpp);
}

template <int Bpp>
void UnfilterPixels(uint8_t* Row, const uint8_t* Prior, size_t N, uint8_t Filter) {
  const size_t pixels = N / Bpp;
  switch (Filter) {
    case 1: UnfilterPixels<Bpp>(Row, Prior, pixels, TSubStep{}); break;
    case 3: UnfilterPixels<Bpp>(Row, Prior, pixels, TAverageStep{}); break;
    case 4: UnfilterPixels<Bpp>(Row, Prior, pixels, TPaethStep{}); break;
    default: break;
  }
}

#endif

}  // namespace

bool IEPNGInflateImageData(const uint8_t* In, size_t InSize, uint8_t* Out, size_t OutSize) {
  const std::unique_ptr<libdeflate_decompressor, TDecompressorFree> d(libdeflate_alloc_decompressor());
  if (!d) return false;
  size_t used = 0, made = 0;
  return libdeflate_zlib_decompress_ex(d.get(), In, InSize, Out, OutSize, &used, &made) == LIBDEFLATE_SUCCESS &&
         made == OutSize && used == InSize;
}

bool IEPNGUnfilterRow(uint8_t* Row, const uint8_t* Prior, size_t RowBytes, int Bpp, uint8_t Filter) {
  if (Filter > 4) return false;
  if (Filter == 0 || RowBytes == 0) return true;
#if defined(__SSE2__)
  if (Filter != 2 && (Bpp == 3 || Bpp == 4) && RowBytes % size_t(Bpp) == 0) {
    if (Bpp == 3)
      UnfilterPixels<3>(Row, Prior, RowBytes, Filter);
    else
      UnfilterPixels<4>(Row, Prior, RowBytes, Filter);
    return true;
  }
#endif
  UnfilterPlain(Row, Prior, RowBytes, size_t(Bpp > 0 ? Bpp : 1), Filter);
  return true;
}
