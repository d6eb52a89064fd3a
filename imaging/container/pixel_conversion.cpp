// Row converters between the container's pixel formats, the 1-bit packers
// and the CIELab pixel routines.
//
// Every converter is a plain loop over one row with no branch on the format
// inside it, so the compiler can vectorise it; the format pair is settled
// once per conversion by IEGetRowConverter.
#include "imaging/container/pixel_conversion.h"

#include "imaging/container/cmyk_conversion.h"
#include "imaging/pixel/cpu_features.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/cielab_conversion.h"
#include "imaging/pixel/pixel_format_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IE_HAVE_AVX2_KERNELS 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// The loops that shuffle 3- and 4-byte pixels vectorise only with byte
// shuffles (SSSE3 and up), which the x86-64 baseline lacks: they are built
// for AVX2, SSSE3 and the baseline, and the best one is chosen at start-up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IE_VECTOR_CLONES [[gnu::target_clones("avx2", "ssse3", "default")]]
#else
#define IE_VECTOR_CLONES
#endif

namespace {

// ---- Loads and stores of 16-bit and float samples -----------------------------
// Through memcpy: rows of callers need not be aligned to the sample size.

inline uint16_t Load16(const uint8_t* p, int64_t i) {
  uint16_t v;
  std::memcpy(&v, p + 2 * i, 2);
  return v;
}
inline void Store16(uint8_t* p, int64_t i, uint16_t v) { std::memcpy(p + 2 * i, &v, 2); }
inline float LoadF(const uint8_t* p, int64_t i) {
  float v;
  std::memcpy(&v, p + 4 * i, 4);
  return v;
}
inline void StoreF(uint8_t* p, int64_t i, float v) { std::memcpy(p + 4 * i, &v, 4); }
inline void Store32(uint8_t* p, int64_t i, uint32_t v) { std::memcpy(p + 4 * i, &v, 4); }

inline uint8_t Bit(const uint8_t* row, int64_t x) { return uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1u); }

// ---- Value rules ----------------------------------------------------------------

// Float grey to 8 or 16 bits: Trunc(f x max), held to the range first (NaN 0).
inline uint8_t T8(float f) {
  const double v = std::min(std::max(0.0, double(f) * 255.0), 255.0);
  return uint8_t(int32_t(v));
}
inline uint16_t T16(float f) {
  const double v = std::min(std::max(0.0, double(f) * 65535.0), 65535.0);
  return uint16_t(int32_t(v));
}

// 16-bit grey with the fixed weights: 257 x (212, 713, 75) on 8-bit channels.
inline uint16_t Y16From8(uint32_t r, uint32_t g, uint32_t b) {
  return uint16_t((r * 54484u + g * 183241u + b * 19275u) / 1000u);
}
inline uint16_t Y16From16(uint32_t r, uint32_t g, uint32_t b) {
  return uint16_t((212u * r + 713u * g + 75u * b) / 1000u);
}
inline float YfFrom8(uint32_t r, uint32_t g, uint32_t b) {
  return float((0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0);
}
// 16-bit channels are scaled by their own maximum, so that white gives 1.0.
inline float YfFrom16(uint32_t r, uint32_t g, uint32_t b) {
  return float((0.2126 * r + 0.7152 * g + 0.0722 * b) / 65535.0);
}

// The grey percentages of the settings in one of two forms: small
// non-negative weights (the defaults and any that sum to at most 257) keep
// every sum inside 16 bits, which lets the loops run on 16-bit lanes; any
// other weights are summed in 64 bits. The low byte of the result is kept.
inline bool SmallWeights(const TIEConvertContext& c) {
  return c.CoefR >= 0 && c.CoefG >= 0 && c.CoefB >= 0 && int64_t(c.CoefR) + c.CoefG + c.CoefB <= 257;
}
inline uint8_t GcWide(int64_t r, int64_t g, int64_t b, const TIEConvertContext& c) {
  return uint8_t(uint64_t((r * c.CoefR + g * c.CoefG + b * c.CoefB) / 100));
}

// Grey of Count pixels laid out as Step bytes with b, g, r at offsets 0, 1, 2.
template <int Step>
inline void GrayOfBGRSmall(const uint8_t* s, uint8_t* d, int32_t n, uint16_t cr, uint16_t cg, uint16_t cb) {
  for (int32_t x = 0; x < n; ++x) {
    const uint16_t sum = uint16_t(s[Step * x + 2] * cr + s[Step * x + 1] * cg + s[Step * x] * cb);
    d[x] = uint8_t(sum / 100u);
  }
}
IE_VECTOR_CLONES void Gray3Small(const uint8_t* s, uint8_t* d, int32_t n, uint16_t cr, uint16_t cg, uint16_t cb) {
  GrayOfBGRSmall<3>(s, d, n, cr, cg, cb);
}
IE_VECTOR_CLONES void Gray4Small(const uint8_t* s, uint8_t* d, int32_t n, uint16_t cr, uint16_t cg, uint16_t cb) {
  GrayOfBGRSmall<4>(s, d, n, cr, cg, cb);
}

#if defined(IE_HAVE_AVX2_KERNELS)
// The grey of 8 pixels as 32-bit sums: each pixel spread to b, g, r, 0 and
// multiplied by cb, cg, cr, 0 in byte pairs (pmaddubsw), the pairs added.
template <int Step>
[[gnu::target("avx2")]] inline __m256i GraySums8(const uint8_t* p, __m256i weights, __m256i spread, __m256i ones) {
  __m256i v;
  if constexpr (Step == 3) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
  } else {
    v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  return _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones);
}

// 32 greys per step; returns how many pixels it did (the rest is left to
// the plain loop). Exact: the same sums and the same division by 100.
template <int Step>
[[gnu::target("avx2")]] int32_t GrayRowAVX2(const uint8_t* s, uint8_t* d, int32_t n, uint16_t cr, uint16_t cg,
                                            uint16_t cb) {
  const __m256i weights = _mm256_set1_epi32(int32_t(uint32_t(cb) | uint32_t(cg) << 8 | uint32_t(cr) << 16));
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                          -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i ones = _mm256_set1_epi16(1);
  // x div 100 = ((x shr 2) x 20972) shr 19 for every 16-bit x.
  const __m256i magic = _mm256_set1_epi16(20972);
  const __m256i low = _mm256_set1_epi16(0xFF);
  // The two packs leave the 4-pixel groups in the order 0 2 4 6 1 3 5 7.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  // The last load of a step reads up to 100 (3-byte) or 128 (4-byte) bytes
  // from its start: only steps that end inside the row.
  const int32_t end = Step == 3 ? n - 33 : n - 31;
  int32_t x = 0;
  for (; x < end; x += 32) {
    const uint8_t* p = s + int64_t(Step) * x;
    __m256i a = _mm256_packus_epi32(GraySums8<Step>(p, weights, spread, ones),
                                    GraySums8<Step>(p + 8 * Step, weights, spread, ones));
    __m256i b = _mm256_packus_epi32(GraySums8<Step>(p + 16 * Step, weights, spread, ones),
                                    GraySums8<Step>(p + 24 * Step, weights, spread, ones));
    a = _mm256_and_si256(_mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(a, 2), magic), 3), low);
    b = _mm256_and_si256(_mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(b, 2), magic), 3), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order));
  }
  return x;
}

const bool kHaveAVX2 = IECpuHasAvx2();
#endif

// Grey of a row with small weights, through the widest kernel the
// processor has. The byte-pair products must stay inside signed 16 bits.
template <int Step>
void GrayRowSmall(const uint8_t* s, uint8_t* d, int32_t n, uint16_t cr, uint16_t cg, uint16_t cb) {
  int32_t done = 0;
#if defined(IE_HAVE_AVX2_KERNELS)
  if (kHaveAVX2 && cr <= 127 && cb + cg <= 128) done = GrayRowAVX2<Step>(s, d, n, cr, cg, cb);
#endif
  if constexpr (Step == 3)
    Gray3Small(s + 3 * int64_t(done), d + done, n - done, cr, cg, cb);
  else
    Gray4Small(s + 4 * int64_t(done), d + done, n - done, cr, cg, cb);
}

template <int Step>
void GrayOfBGR(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  if (SmallWeights(c)) {
    GrayRowSmall<Step>(s, d, n, uint16_t(c.CoefR), uint16_t(c.CoefG), uint16_t(c.CoefB));
  } else {
    for (int32_t x = 0; x < n; ++x) d[x] = GcWide(s[Step * x + 2], s[Step * x + 1], s[Step * x], c);
  }
}

// ---- ie1g sources ----------------------------------------------------------------

IE_VECTOR_CLONES void C_1g_8g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) d[x] = uint8_t(0u - Bit(s, x));
}
void C_1g_16g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) Store16(d, x, uint16_t(0u - Bit(s, x)));
}
IE_VECTOR_CLONES void C_1g_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t v = uint8_t(0u - Bit(s, x));
    d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = v;
  }
}
void C_1g_32f(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) StoreF(d, x, float(Bit(s, x)));
}
void C_1g_48(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    const uint16_t v = uint16_t(0u - Bit(s, x));
    Store16(d, 3 * int64_t(x), v);
    Store16(d, 3 * int64_t(x) + 1, v);
    Store16(d, 3 * int64_t(x) + 2, v);
  }
}
void C_1g_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) Store32(d, x, Bit(s, x) ? 0xFFFFFFFFu : 0xFF000000u);
}

// ---- ie8p sources ---------------------------------------------------------------

void C_8p_8g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  // The grey of each of the 256 entries once, then a table lookup per pixel.
  uint8_t gray[256];
  GrayOfBGR<3>(reinterpret_cast<const uint8_t*>(c.Palette), gray, 256, c);
  for (int32_t x = 0; x < n; ++x) d[x] = gray[s[x]];
}
void C_8p_16g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  uint16_t gray[256];
  for (int i = 0; i < 256; ++i) gray[i] = Y16From8(c.Palette[i].r, c.Palette[i].g, c.Palette[i].b);
  for (int32_t x = 0; x < n; ++x) Store16(d, x, gray[s[x]]);
}
void C_8p_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  for (int32_t x = 0; x < n; ++x) std::memcpy(d + 3 * int64_t(x), &c.Palette[s[x]], 3);
}
void C_8p_32f(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  float gray[256];
  for (int i = 0; i < 256; ++i) gray[i] = YfFrom8(c.Palette[i].r, c.Palette[i].g, c.Palette[i].b);
  for (int32_t x = 0; x < n; ++x) StoreF(d, x, gray[s[x]]);
}
void C_8p_48(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  for (int32_t x = 0; x < n; ++x) {
    const TRGB& e = c.Palette[s[x]];
    Store16(d, 3 * int64_t(x), uint16_t(e.r * 257u));
    Store16(d, 3 * int64_t(x) + 1, uint16_t(e.g * 257u));
    Store16(d, 3 * int64_t(x) + 2, uint16_t(e.b * 257u));
  }
}
void C_8p_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  uint32_t entry[256];
  for (int i = 0; i < 256; ++i)
    entry[i] = 0xFF000000u | uint32_t(c.Palette[i].r) << 16 | uint32_t(c.Palette[i].g) << 8 | c.Palette[i].b;
  for (int32_t x = 0; x < n; ++x) Store32(d, x, entry[s[x]]);
}

// ---- ie8g sources ---------------------------------------------------------------

void C_8g_16g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) Store16(d, x, uint16_t(s[x] * 257u));
}
IE_VECTOR_CLONES void C_8g_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  if (c.GrayToRGB) {
    const uint8_t* t = c.GrayToRGB;
    for (int32_t x = 0; x < n; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = t[s[x]];
  } else {
    for (int32_t x = 0; x < n; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
  }
}
void C_8g_32f(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) StoreF(d, x, float(s[x] / 255.0));
}
void C_8g_48(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    const uint16_t v = uint16_t(s[x] * 257u);
    Store16(d, 3 * int64_t(x), v);
    Store16(d, 3 * int64_t(x) + 1, v);
    Store16(d, 3 * int64_t(x) + 2, v);
  }
}
IE_VECTOR_CLONES void C_8g_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) Store32(d, x, 0xFF000000u | s[x] * 0x010101u);
}

// ---- ie16g sources --------------------------------------------------------------

IE_VECTOR_CLONES void C_16g_8g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) d[x] = uint8_t(Load16(s, x) >> 8);
}
void C_16g_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  if (c.GrayToRGB) {
    const uint8_t* t = c.GrayToRGB;
    for (int32_t x = 0; x < n; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = t[Load16(s, x)];
  } else {
    for (int32_t x = 0; x < n; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = uint8_t(Load16(s, x) >> 8);
  }
}
void C_16g_32f(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) StoreF(d, x, float(Load16(s, x) / 65535.0));
}
void C_16g_48(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    const uint16_t w = Load16(s, x);
    Store16(d, 3 * int64_t(x), w);
    Store16(d, 3 * int64_t(x) + 1, w);
    Store16(d, 3 * int64_t(x) + 2, w);
  }
}
void C_16g_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) Store32(d, x, 0xFF000000u | uint32_t(Load16(s, x) >> 8) * 0x010101u);
}

// ---- ie24RGB sources ------------------------------------------------------------

void C_24_8g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) { GrayOfBGR<3>(s, d, n, c); }
void C_24_16g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) Store16(d, x, Y16From8(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
}
void C_24_32f(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) StoreF(d, x, YfFrom8(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
}
void C_24_CMYK(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) { IERGBRowToCMYK(s, d, n); }
IE_VECTOR_CLONES void C_24_48(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    Store16(d, 3 * int64_t(x), uint16_t(s[3 * x + 2] * 257u));
    Store16(d, 3 * int64_t(x) + 1, uint16_t(s[3 * x + 1] * 257u));
    Store16(d, 3 * int64_t(x) + 2, uint16_t(s[3 * x] * 257u));
  }
}
void C_24_Lab(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    const TCIELab lab = IEPixelRGBToLab(TRGB{s[3 * x], s[3 * x + 1], s[3 * x + 2]});
    d[3 * x] = lab.l;
    d[3 * x + 1] = uint8_t(lab.a);
    d[3 * x + 2] = uint8_t(lab.b);
  }
}
IE_VECTOR_CLONES void C_24_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x)
    Store32(d, x, 0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x]);
}

// ---- ie32f sources --------------------------------------------------------------

void C_32f_8g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) d[x] = T8(LoadF(s, x));
}
void C_32f_16g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) Store16(d, x, T16(LoadF(s, x)));
}
void C_32f_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = T8(LoadF(s, x));
}
void C_32f_48(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    const uint16_t w = T16(LoadF(s, x));
    Store16(d, 3 * int64_t(x), w);
    Store16(d, 3 * int64_t(x) + 1, w);
    Store16(d, 3 * int64_t(x) + 2, w);
  }
}
void C_32f_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) Store32(d, x, 0xFF000000u | T8(LoadF(s, x)) * 0x010101u);
}

// ---- ieCMYK sources -------------------------------------------------------------

void C_CMYK_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) { IECMYKRowToRGB(s, d, n); }
void C_CMYK_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  // The row routine gives the same pixels as IECMYKToRGB one by one, faster.
  constexpr int32_t kChunk = 512;
  uint8_t rgb[kChunk * 3];
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t m = std::min(kChunk, n - done);
    IECMYKRowToRGB(s + 4 * int64_t(done), rgb, m);
    uint8_t* out = d + 4 * int64_t(done);
    for (int32_t x = 0; x < m; ++x)
      Store32(out, x, 0xFF000000u | uint32_t(rgb[3 * x + 2]) << 16 | uint32_t(rgb[3 * x + 1]) << 8 | rgb[3 * x]);
  }
}

// ---- ie48RGB sources (words r, g, b) ---------------------------------------------

void C_48_8g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) {
  // Little-endian words: the high byte of each is at its odd offset.
  if (SmallWeights(c)) {
    const uint16_t cr = uint16_t(c.CoefR), cg = uint16_t(c.CoefG), cb = uint16_t(c.CoefB);
    for (int32_t x = 0; x < n; ++x) {
      const uint16_t sum = uint16_t(s[6 * x + 1] * cr + s[6 * x + 3] * cg + s[6 * x + 5] * cb);
      d[x] = uint8_t(sum / 100u);
    }
  } else {
    for (int32_t x = 0; x < n; ++x) d[x] = GcWide(s[6 * x + 1], s[6 * x + 3], s[6 * x + 5], c);
  }
}
void C_48_16g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x)
    Store16(d, x, Y16From16(Load16(s, 3 * int64_t(x)), Load16(s, 3 * int64_t(x) + 1), Load16(s, 3 * int64_t(x) + 2)));
}
IE_VECTOR_CLONES void C_48_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    d[3 * x] = s[6 * x + 5];
    d[3 * x + 1] = s[6 * x + 3];
    d[3 * x + 2] = s[6 * x + 1];
  }
}
void C_48_32f(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x)
    StoreF(d, x, YfFrom16(Load16(s, 3 * int64_t(x)), Load16(s, 3 * int64_t(x) + 1), Load16(s, 3 * int64_t(x) + 2)));
}
IE_VECTOR_CLONES void C_48_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x)
    Store32(d, x, 0xFF000000u | uint32_t(s[6 * x + 1]) << 16 | uint32_t(s[6 * x + 3]) << 8 | s[6 * x + 5]);
}

// ---- ieCIELab sources -----------------------------------------------------------

void C_Lab_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    const TRGB c = IEPixelLabToRGB(TCIELab{s[3 * x], int8_t(s[3 * x + 1]), int8_t(s[3 * x + 2])});
    d[3 * x] = c.b;
    d[3 * x + 1] = c.g;
    d[3 * x + 2] = c.r;
  }
}
void C_Lab_32RGB(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    const TRGB c = IEPixelLabToRGB(TCIELab{s[3 * x], int8_t(s[3 * x + 1]), int8_t(s[3 * x + 2])});
    Store32(d, x, 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
  }
}

// ---- ie32RGB sources ------------------------------------------------------------

IE_VECTOR_CLONES void C_32RGB_24(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext&) {
  for (int32_t x = 0; x < n; ++x) {
    d[3 * x] = s[4 * x];
    d[3 * x + 1] = s[4 * x + 1];
    d[3 * x + 2] = s[4 * x + 2];
  }
}
// The same grey as through ie24RGB, without the intermediate row.
void C_32RGB_8g(const uint8_t* s, uint8_t* d, int32_t n, const TIEConvertContext& c) { GrayOfBGR<4>(s, d, n, c); }

// ---- The pair table -------------------------------------------------------------

constexpr int kF = kPixelFormatCount;

struct PairTable {
  TIERowConverter t[kF][kF] = {};
  constexpr PairTable() {
    t[ie1g][ie8g] = C_1g_8g;
    t[ie1g][ie16g] = C_1g_16g;
    t[ie1g][ie24RGB] = C_1g_24;
    t[ie1g][ie32f] = C_1g_32f;
    t[ie1g][ie48RGB] = C_1g_48;
    t[ie1g][ie32RGB] = C_1g_32RGB;
    t[ie8p][ie8g] = C_8p_8g;
    t[ie8p][ie16g] = C_8p_16g;
    t[ie8p][ie24RGB] = C_8p_24;
    t[ie8p][ie32f] = C_8p_32f;
    t[ie8p][ie48RGB] = C_8p_48;
    t[ie8p][ie32RGB] = C_8p_32RGB;
    t[ie8g][ie16g] = C_8g_16g;
    t[ie8g][ie24RGB] = C_8g_24;
    t[ie8g][ie32f] = C_8g_32f;
    t[ie8g][ie48RGB] = C_8g_48;
    t[ie8g][ie32RGB] = C_8g_32RGB;
    t[ie16g][ie8g] = C_16g_8g;
    t[ie16g][ie24RGB] = C_16g_24;
    t[ie16g][ie32f] = C_16g_32f;
    t[ie16g][ie48RGB] = C_16g_48;
    t[ie16g][ie32RGB] = C_16g_32RGB;
    t[ie24RGB][ie8g] = C_24_8g;
    t[ie24RGB][ie16g] = C_24_16g;
    t[ie24RGB][ie32f] = C_24_32f;
    t[ie24RGB][ieCMYK] = C_24_CMYK;
    t[ie24RGB][ie48RGB] = C_24_48;
    t[ie24RGB][ieCIELab] = C_24_Lab;
    t[ie24RGB][ie32RGB] = C_24_32RGB;
    t[ie32f][ie8g] = C_32f_8g;
    t[ie32f][ie16g] = C_32f_16g;
    t[ie32f][ie24RGB] = C_32f_24;
    t[ie32f][ie48RGB] = C_32f_48;
    t[ie32f][ie32RGB] = C_32f_32RGB;
    t[ieCMYK][ie24RGB] = C_CMYK_24;
    t[ieCMYK][ie32RGB] = C_CMYK_32RGB;
    t[ie48RGB][ie8g] = C_48_8g;
    t[ie48RGB][ie16g] = C_48_16g;
    t[ie48RGB][ie24RGB] = C_48_24;
    t[ie48RGB][ie32f] = C_48_32f;
    t[ie48RGB][ie32RGB] = C_48_32RGB;
    t[ieCIELab][ie24RGB] = C_Lab_24;
    t[ieCIELab][ie32RGB] = C_Lab_32RGB;
    t[ie32RGB][ie24RGB] = C_32RGB_24;
    t[ie32RGB][ie8g] = C_32RGB_8g;
  }
};
constexpr PairTable kPairs;

bool IsFormat(TIEPixelFormat f) { return f > ieNull && int(f) < kF; }

// Pixels per chunk through the intermediate row: a multiple of 8, so that a
// 1-bit source chunk starts on a byte.
constexpr int32_t kChunkPixels = 1024;

// The 1-bit result of 8 grey values packed most significant bit first.
inline uint8_t PackByte(const bool* white) {
  uint8_t b = 0;
  for (int k = 0; k < 8; ++k) b = uint8_t(b | (white[k] ? 0x80u >> k : 0u));
  return b;
}

// The last byte of a row of Count pixels: the new bits, the others kept.
inline void MergeTail(uint8_t* dst, int32_t count, uint8_t bits) {
  const int32_t rest = count & 7;
  if (rest == 0) return;
  const uint8_t mask = uint8_t(0xFF00u >> rest);
  uint8_t& last = dst[count >> 3];
  last = uint8_t((last & ~mask) | (bits & mask));
}

}  // namespace

// ---- Converters ---------------------------------------------------------------

TIEConvertContext IEConvertContextFromSettings() {
  TIEConvertContext c;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(c.CoefR, c.CoefG, c.CoefB);
  return c;
}

TIERowConverter IEGetRowConverter(TIEPixelFormat Source, TIEPixelFormat Dest) {
  if (!IsFormat(Source) || !IsFormat(Dest)) return nullptr;
  return kPairs.t[Source][Dest];
}

TIERowConversion::TIERowConversion(TIEPixelFormat Source, TIEPixelFormat Dest, const TIEConvertContext& Ctx)
    : fCtx(Ctx) {
  if (!IsFormat(Source) || !IsFormat(Dest) || Source == Dest || Dest == ie1g || Dest == ie8p) return;
  fSourceBits = PixelFormatBitsPerPixel(Source);
  fDestBits = PixelFormatBitsPerPixel(Dest);
  fDirect = IEGetRowConverter(Source, Dest);
  if (fDirect) return;
  fToRGB = IEGetRowConverter(Source, ie24RGB);
  fFromRGB = IEGetRowConverter(ie24RGB, Dest);
  if (fToRGB && fFromRGB) fBuffer.resize(size_t(kChunkPixels) * 3);
}

void TIERowConversion::Convert(const void* Src, void* Dst, int32_t Count) {
  if (!Src || !Dst || Count <= 0) return;
  const auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  if (fDirect) {
    fDirect(s, d, Count, fCtx);
    return;
  }
  if (!fToRGB || !fFromRGB) return;
  for (int32_t done = 0; done < Count; done += kChunkPixels) {
    const int32_t n = std::min(kChunkPixels, Count - done);
    fToRGB(s + int64_t(done) * fSourceBits / 8, fBuffer.data(), n, fCtx);
    fFromRGB(fBuffer.data(), d + int64_t(done) * fDestBits / 8, n, fCtx);
  }
}

void IEBuildGrayWindowTable(double BlackValue, double WhiteValue, int32_t Levels, uint8_t* Table) {
  if (!Table || Levels <= 0) return;
  const double d = WhiteValue - BlackValue;
  if (d == 0 || std::isnan(d)) {
    const int shift = Levels > 256 ? 8 : 0;
    for (int32_t v = 0; v < Levels; ++v) Table[v] = uint8_t(v >> shift);
    return;
  }
  const double mid = (WhiteValue + BlackValue) / 2;
  for (int32_t v = 0; v < Levels; ++v) {
    double out;
    if (v <= mid - d / 2)
      out = 0;
    else if (v > mid + d / 2)
      out = 255;
    else
      out = std::floor(((v - mid) / d + 0.5) * 255 + 0.5);
    // Infinite window values give NaN here: read as black.
    out = std::min(std::max(0.0, out), 255.0);
    Table[v] = uint8_t(int32_t(out));
  }
}

// ---- 1-bit packers --------------------------------------------------------------

// The recursive Bayer layout; one line per x and 7, y and 7 across.
// clang-format off
const int32_t kIEOrderedDitherMatrix[8][8] = {
    { 0, 32,  8, 40,  2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44,  4, 36, 14, 46,  6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    { 3, 35, 11, 43,  1, 33,  9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47,  7, 39, 13, 45,  5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
};
// clang-format on

void IEGrayRowToBWOrdered(const uint8_t* Gray, uint8_t* Dst, int32_t Count, int32_t Row) {
  if (!Gray || !Dst || Count <= 0) return;
  // Within a byte x and 7 runs 0..7: the eight thresholds of this row.
  uint8_t t[8];
  for (int k = 0; k < 8; ++k) t[k] = uint8_t(kIEOrderedDitherMatrix[k][Row & 7]);
  const int32_t full = Count >> 3;
  for (int32_t i = 0; i < full; ++i) {
    const uint8_t* g = Gray + 8 * int64_t(i);
    bool white[8];
    for (int k = 0; k < 8; ++k) white[k] = (g[k] >> 2) > t[k];
    Dst[i] = PackByte(white);
  }
  if (Count & 7) {
    bool white[8] = {};
    for (int k = 0; k < (Count & 7); ++k) white[k] = (Gray[8 * int64_t(full) + k] >> 2) > t[k];
    MergeTail(Dst, Count, PackByte(white));
  }
}

void IEGrayRowToBWThreshold(const uint8_t* Gray, uint8_t* Dst, int32_t Count, int32_t Threshold) {
  if (!Gray || !Dst || Count <= 0) return;
  const int32_t full = Count >> 3;
  if (Threshold <= 0 || Threshold > 255) {
    // Every grey reaches a threshold of 0; none reaches one above 255.
    const uint8_t all = Threshold <= 0 ? 0xFF : 0x00;
    std::memset(Dst, all, size_t(full));
    MergeTail(Dst, Count, all);
    return;
  }
  int32_t i = 0;
#if defined(__SSE2__) || defined(IE_HAVE_AVX2_KERNELS)
  // Sixteen compares at once: max(g, t) = g exactly when g >= t (unsigned).
  const __m128i t = _mm_set1_epi8(char(uint8_t(Threshold)));
  for (; 2 * i + 1 < full; i += 1) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Gray + 16 * int64_t(i)));
    const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(g, t), g)));
    // movemask gives pixel k in bit k; 1-bit rows want the first pixel in bit 7.
    Dst[2 * i] = kReverseBitsTable[m & 0xFFu];
    Dst[2 * i + 1] = kReverseBitsTable[m >> 8];
  }
  i *= 2;
#endif
  for (; i < full; ++i) {
    const uint8_t* g = Gray + 8 * int64_t(i);
    bool white[8];
    for (int k = 0; k < 8; ++k) white[k] = g[k] >= Threshold;
    Dst[i] = PackByte(white);
  }
  if (Count & 7) {
    bool white[8] = {};
    for (int k = 0; k < (Count & 7); ++k) white[k] = Gray[8 * int64_t(full) + k] >= Threshold;
    MergeTail(Dst, Count, PackByte(white));
  }
}

TIEErrorDiffusion::TIEErrorDiffusion(int32_t Width)
    : fWidth(std::max(Width, 0)), fThis(size_t(fWidth) + 2, 0), fNext(size_t(fWidth) + 2, 0) {}

void TIEErrorDiffusion::Row(const uint8_t* Gray, uint8_t* Dst) {
  if (!Gray || !Dst || fWidth == 0) return;
  std::fill(fNext.begin(), fNext.end(), 0);
  // Errors in sixteenths; slot x + 1 belongs to pixel x.
  int32_t* cur = fThis.data() + 1;
  int32_t* next = fNext.data() + 1;
  uint8_t bits = 0;
  for (int32_t x = 0; x < fWidth; ++x) {
    const int32_t v = Gray[x] + cur[x] / 16;
    const bool white = v >= 128;
    const int32_t e = v - (white ? 255 : 0);
    cur[x + 1] += 7 * e;
    next[x - 1] += 3 * e;
    next[x] += 5 * e;
    next[x + 1] += e;
    bits = uint8_t(bits | (white ? 0x80u >> (x & 7) : 0u));
    if ((x & 7) == 7) {
      Dst[x >> 3] = bits;
      bits = 0;
    }
  }
  MergeTail(Dst, fWidth, bits);
  std::swap(fThis, fNext);
}

// ---- CIELab pixels --------------------------------------------------------------

// White's L* of 100 times 2.55 falls just short of 255 in doubles and stores
// 254, like every stored Lab of this library.
TCIELab IEPixelRGBToLab(const TRGB& Color) { return RGBToCIELab(Color); }

TRGB IEPixelLabToRGB(const TCIELab& Lab) { return CIELabToRGB(Lab); }
