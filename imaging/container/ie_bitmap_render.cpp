// Scaled rendering of a container into a 24-bit container: argument checks,
// clipping, the choice between nearest and filtered sampling, the column
// and row tables, the alpha decision and the dispatch to the per-format
// render stages.
//
// The filtered route resamples the needed source rectangle into a temporary
// container the size of the destination rectangle with a separable filter
// built here, then draws that temporary 1:1 through the nearest route, so
// that the display adjustments, alpha and blend mode apply exactly as they
// do unfiltered.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/pixel/cpu_features.h"
#include "imaging/pixel/resample_kernels.h"
#include "imaging/pixel/strip_pool.h"
#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IE_HAVE_AVX2_COLUMNS 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Restores the source's Access however the call ends.
class TAccessGuard {
 public:
  explicit TAccessGuard(TIEBitmap* b) : fBitmap(b), fSaved(b->Access()) { b->SetAccess(iedRead); }
  ~TAccessGuard() { fBitmap->SetAccess(fSaved); }
  TAccessGuard(const TAccessGuard&) = delete;
  TAccessGuard& operator=(const TAccessGuard&) = delete;

 private:
  TIEBitmap* fBitmap;
  TIEDataAccess fSaved;
};

constexpr int64_t kFar = 2147483646;

struct RenderArea {
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < x1 || y2 < y1; }
};

int32_t Step14(int64_t Src, int64_t Dst) {
  int64_t step = int64_t(std::trunc(double(Src) / double(Dst) * 16384.0));
  // The step alone tells a stage whether the scale is 1:1; sizes that
  // differ by less than one part in 16384 must not pass for 1:1.
  if (step == 16384 && Src != Dst) step = Src > Dst ? 16385 : 16383;
  return int32_t(std::clamp<int64_t>(step, 0, std::numeric_limits<int32_t>::max()));
}

// The drawn area of a destination rectangle, limited by an update
// rectangle (inclusive) when one counts.
RenderArea CalcRenderArea(int32_t DW, int32_t DH, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                          const TRect* UpdRect) {
  const int64_t xEnd = std::min<int64_t>(int64_t(xDst) + dxDst - 1, DW - 1);
  const int64_t yEnd = std::min<int64_t>(int64_t(yDst) + dyDst - 1, DH - 1);
  int64_t x1 = -kFar, y1 = -kFar, x2 = kFar, y2 = kFar;
  if (UpdRect) {
    x1 = UpdRect->Left;
    y1 = UpdRect->Top;
    x2 = UpdRect->Right;
    y2 = UpdRect->Bottom;
  }
  x1 = std::max<int64_t>(x1, xDst);
  x2 = std::min(x2, xEnd);
  y1 = std::max<int64_t>(y1, yDst);
  y2 = std::min(y2, yEnd);
  RenderArea a;
  a.x1 = int32_t(std::clamp<int64_t>(x1, 0, DW - 1));
  a.x2 = int32_t(std::clamp<int64_t>(x2, 0, DW - 1));
  a.y1 = int32_t(std::clamp<int64_t>(y1, 0, DH - 1));
  a.y2 = int32_t(std::clamp<int64_t>(y2, 0, DH - 1));
  if (x2 < x1 || y2 < y1) a.x2 = a.x1 - 1;
  return a;
}

// A caller's table (indexed from the destination origin) trimmed at its end
// while it points past the source; null when it cannot serve the area
// (too short or pointing outside the source), so that one is built.
const int32_t* UseCallerTable(const TIEArrayOfInteger* Table, int32_t Origin, int32_t First, int32_t& Last,
                              int32_t Limit) {
  if (!Table || Table->empty()) return nullptr;
  const int64_t size = int64_t(Table->size());
  int32_t last = Last;
  while (last >= First && last - Origin < size && (*Table)[size_t(last - Origin)] >= Limit) --last;
  if (last < First || last - Origin >= size) return nullptr;
  for (int32_t i = First - Origin; i <= last - Origin; ++i)
    if ((*Table)[size_t(i)] < 0 || (*Table)[size_t(i)] >= Limit) return nullptr;
  Last = last;
  return Table->data();
}

// A table from the destination origin to Last: entry i is the source
// column (row) of destination column Origin + i.
TIEArrayOfInteger BuildTable(int32_t Origin, int32_t Last, double Ratio, int32_t SrcStart, int32_t Limit) {
  TIEArrayOfInteger t(size_t(Last - Origin + 1));
  for (size_t i = 0; i < t.size(); ++i) {
    const double v = std::trunc(double(i) * Ratio + double(SrcStart));
    t[i] = int32_t(std::clamp(v, 0.0, double(Limit - 1)));
  }
  return t;
}

// ---- Separable filters of the filtered route ----

// The kernel a filter draws with: the table's, except that rfNearest
// draws as the area box (on reduction the average of the covered area) and
// a filter without a kernel as the triangle.
TIEResampleKernel KernelOf(TResampleFilter Filter) {
  if (Filter == rfNearest) return IEResampleKernel(rfWICFant);
  const TIEResampleKernel k = IEResampleKernel(Filter);
  return k ? k : IEResampleKernel(rfTriangle);
}

// Taps of one output position: First..First+Count-1 with their weights.
struct Contributions {
  std::vector<int32_t> First, Count;
  std::vector<float> Weights;  // MaxTaps per output position
  int32_t MaxTaps = 0;
};

Contributions BuildContributions(int32_t SrcCount, int32_t DstCount, const TIEResampleKernel& K) {
  Contributions c;
  const double scale = double(DstCount) / double(SrcCount);
  const double fscale = std::min(scale, 1.0);
  const double width = K.Support / fscale;
  c.MaxTaps = int32_t(std::ceil(width * 2)) + 2;
  c.First.resize(size_t(DstCount));
  c.Count.resize(size_t(DstCount));
  c.Weights.assign(size_t(DstCount) * size_t(c.MaxTaps), 0.0f);
  std::vector<double> w(size_t(c.MaxTaps));
  for (int32_t i = 0; i < DstCount; ++i) {
    const double center = (i + 0.5) / scale - 0.5;
    int32_t left = int32_t(std::ceil(center - width));
    int32_t right = int32_t(std::floor(center + width));
    left = std::max(left, 0);
    right = std::min({right, SrcCount - 1, left + c.MaxTaps - 1});
    double sum = 0;
    int32_t n = 0;
    for (int32_t j = left; j <= right; ++j, ++n) {
      w[size_t(n)] = K.f((j - center) * fscale);
      sum += w[size_t(n)];
    }
    if (n == 0 || std::fabs(sum) < 1e-12) {
      // Nothing under the kernel: the nearest pixel.
      left = std::clamp(int32_t(std::floor(center + 0.5)), 0, SrcCount - 1);
      n = 1;
      w[0] = sum = 1;
    }
    c.First[size_t(i)] = left;
    c.Count[size_t(i)] = n;
    for (int32_t k = 0; k < n; ++k) c.Weights[size_t(i) * size_t(c.MaxTaps) + size_t(k)] = float(w[size_t(k)] / sum);
  }
  return c;
}

template <class T>
T StoreSample(float v) {
  if constexpr (std::is_floating_point_v<T>) {
    return T(v);
  } else {
    constexpr float hi = float(std::numeric_limits<T>::max());
    if (!(v > 0)) return 0;
    if (v >= hi) return std::numeric_limits<T>::max();
    return T(int32_t(v + 0.5f));
  }
}

// Output rows in strips on the shared pool when both images are plain
// memory (file-backed rows may only be reached from one thread at a time)
// and the work repays waking other threads: a large target, or a small one
// (a thumbnail) that reads a large source. A small image stays on the
// calling thread.
template <class Band>
void RunBands(TIEBitmap* Src, TIEBitmap* Dest, int32_t SrcW, int32_t SrcH, int32_t DstW, int32_t DstH,
              const Band& band) {
  const bool large = int64_t(DstW) * DstH >= 65536 || int64_t(SrcW) * SrcH >= 262144;
  const bool threads =
      large && Src->Location() == ieMemory && Dest->Location() == ieMemory && !Src->IsVirtual() && !Dest->IsVirtual();
  const std::vector<TIERowStrip> strips = IESplitRows(DstH, threads ? IEWorkerPoolSize() : 1);
  IERunStrips(int32_t(strips.size()), [&](int32_t i) {
    const TIERowStrip& s = strips[size_t(i)];
    band(s.First, s.First + s.Count);
  });
}

// One channel count: the horizontal pass filters each source row once, the
// vertical pass sums the filtered rows of each output row.
template <class T, int32_t Ch>
void ResampleRectCh(TIEBitmap* Src, int32_t SrcX, int32_t SrcY, int32_t SrcW, int32_t SrcH, TIEBitmap* Dest,
                    int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH, const TIEResampleKernel& K) {
  const Contributions cx = BuildContributions(SrcW, DstW, K);
  const Contributions cy = BuildContributions(SrcH, DstH, K);
  auto band = [&](int32_t y0, int32_t y1) {
    // Horizontally filtered source rows, kept in a ring large enough for
    // the taps of one output row; every source row of the band is
    // filtered once.
    const int32_t ring = cy.MaxTaps + 1;
    const size_t rowValues = size_t(DstW) * size_t(Ch);
    std::vector<float> cache(size_t(ring) * rowValues);
    std::vector<int32_t> tag(size_t(ring), -1);
    std::vector<float> acc(rowValues);
    auto filtered = [&](int32_t r) -> const float* {
      float* out = &cache[size_t(r % ring) * rowValues];
      if (tag[size_t(r % ring)] == r) return out;
      tag[size_t(r % ring)] = r;
      const auto* src = static_cast<const T*>(Src->GetScanline(SrcY + r));
      if (!src) {
        std::fill(out, out + rowValues, 0.0f);
        return out;
      }
      src += size_t(SrcX) * size_t(Ch);
      for (int32_t x = 0; x < DstW; ++x) {
        const T* p = src + size_t(cx.First[size_t(x)]) * size_t(Ch);
        const float* w = &cx.Weights[size_t(x) * size_t(cx.MaxTaps)];
        const int32_t n = cx.Count[size_t(x)];
        float sum[Ch] = {};
        for (int32_t k = 0; k < n; ++k, p += Ch)
          for (int32_t c = 0; c < Ch; ++c) sum[c] += float(p[c]) * w[k];
        for (int32_t c = 0; c < Ch; ++c) out[size_t(x) * size_t(Ch) + size_t(c)] = sum[c];
      }
      return out;
    };
    for (int32_t y = y0; y < y1; ++y) {
      std::fill(acc.begin(), acc.end(), 0.0f);
      const int32_t first = cy.First[size_t(y)], n = cy.Count[size_t(y)];
      const float* w = &cy.Weights[size_t(y) * size_t(cy.MaxTaps)];
      for (int32_t k = 0; k < n; ++k) {
        const float* row = filtered(first + k);
        const float wk = w[k];
        for (size_t i = 0; i < rowValues; ++i) acc[i] += row[i] * wk;
      }
      auto* d = static_cast<T*>(Dest->GetScanline(DstY + y));
      if (!d) continue;
      d += size_t(DstX) * size_t(Ch);
      for (size_t i = 0; i < rowValues; ++i) d[i] = StoreSample<T>(acc[i]);
    }
  };
  RunBands(Src, Dest, SrcW, SrcH, DstW, DstH, band);
}

// ---- Area average of 8-bit samples ----
//
// A reduction through the box takes the mean of the source area each
// target pixel covers, edge pixels counted by the part of them inside. On
// 8-bit samples this runs in fixed point, vertically first: the source rows
// of one target row are summed across their whole width (a plain loop over
// contiguous samples, which the compiler vectorises), then each target
// pixel sums its columns of that one row with weights in 1/16384.
//
// Up to 64 rows a target row, the row weights are kept in 1/256 so that the
// vertical sums (at most 255 * 256) stay 16 bits wide, eight samples to a
// vector step; the horizontal sums then reach at most 65280 * 16384 < 2^32.
// Stronger reductions need finer row weights: 32-bit vertical sums and
// 64-bit horizontal ones.

// The covered source pixels of each target pixel and their weights, which
// add up to One exactly.
struct Coverage {
  std::vector<int32_t> First, Count;
  std::vector<uint16_t> Weights;  // MaxTaps per target pixel
  int32_t MaxTaps = 0;
};

Coverage BuildCoverage(int32_t SrcCount, int32_t DstCount, int32_t One) {
  Coverage c;
  const double step = double(SrcCount) / double(DstCount);
  c.MaxTaps = int32_t(std::ceil(step)) + 1;
  c.First.resize(size_t(DstCount));
  c.Count.resize(size_t(DstCount));
  c.Weights.assign(size_t(DstCount) * size_t(c.MaxTaps), 0);
  for (int32_t i = 0; i < DstCount; ++i) {
    const double a = i * step, b = std::min(double(SrcCount), (i + 1) * step);
    const int32_t first = std::min(int32_t(std::floor(a)), SrcCount - 1);
    const int32_t last = std::clamp(int32_t(std::ceil(b)) - 1, first, std::min(SrcCount - 1, first + c.MaxTaps - 1));
    uint16_t* w = &c.Weights[size_t(i) * size_t(c.MaxTaps)];
    int32_t sum = 0, widest = 0;
    for (int32_t j = first; j <= last; ++j) {
      const double part = std::min(b, double(j + 1)) - std::max(a, double(j));
      const int32_t v = int32_t(std::lround(std::max(part, 0.0) / step * One));
      w[j - first] = uint16_t(v);
      sum += v;
      if (v > w[widest]) widest = j - first;
    }
    // Rounding leaves the sum a unit or two off: the widest tap takes it.
    w[widest] = uint16_t(int32_t(w[widest]) + One - sum);
    c.First[size_t(i)] = first;
    c.Count[size_t(i)] = last - first + 1;
  }
  return c;
}

constexpr int32_t kColumnOne = 16384;

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IE_RENDER_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define IE_RENDER_CLONES
#endif

// The vertical step of the 16-bit sums: up to four source rows (weights of
// 1/256) at once, so that each sum is loaded and stored once for them
// instead of once a row. Add keeps what Acc holds. The sums never pass
// 255 x 256, so 16 bits hold them whatever the order.
IE_RENDER_CLONES
void RowSums16(const uint8_t* const* Rows, const uint16_t* Weights, int32_t Count, size_t Values, uint16_t* Acc,
               bool Add) {
  const uint8_t* r0 = Rows[0];
  const uint16_t w0 = Weights[0];
  if (Count >= 4) {
    const uint8_t *r1 = Rows[1], *r2 = Rows[2], *r3 = Rows[3];
    const uint16_t w1 = Weights[1], w2 = Weights[2], w3 = Weights[3];
    if (Add)
      for (size_t i = 0; i < Values; ++i)
        Acc[i] = uint16_t(Acc[i] + r0[i] * w0 + r1[i] * w1 + r2[i] * w2 + r3[i] * w3);
    else
      for (size_t i = 0; i < Values; ++i) Acc[i] = uint16_t(r0[i] * w0 + r1[i] * w1 + r2[i] * w2 + r3[i] * w3);
  } else if (Count >= 2) {
    const uint8_t* r1 = Rows[1];
    const uint16_t w1 = Weights[1];
    if (Add)
      for (size_t i = 0; i < Values; ++i) Acc[i] = uint16_t(Acc[i] + r0[i] * w0 + r1[i] * w1);
    else
      for (size_t i = 0; i < Values; ++i) Acc[i] = uint16_t(r0[i] * w0 + r1[i] * w1);
  } else if (Add) {
    for (size_t i = 0; i < Values; ++i) Acc[i] = uint16_t(Acc[i] + r0[i] * w0);
  } else {
    for (size_t i = 0; i < Values; ++i) Acc[i] = uint16_t(r0[i] * w0);
  }
}

#if defined(__SSE2__)
// The four sums of a target pixel rounded down to bytes at Out; OutCh 3
// stores the first three only. Three-byte targets take four bytes but at
// the end (Last): the fourth is the next pixel's first, written next, and
// one wide store beats two.
template <int32_t OutCh>
[[gnu::always_inline]] inline void StoreSums4(__m128i Sums, bool Last, uint8_t* Out) {
  const __m128i scaled = _mm_srli_epi32(_mm_add_epi32(Sums, _mm_set1_epi32(1 << 21)), 22);
  const __m128i words = _mm_packs_epi32(scaled, scaled);
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  if (OutCh == 4 || !Last)
    std::memcpy(Out, &bytes, 4);
  else
    std::memcpy(Out, &bytes, 3);
}

// The horizontal step of four-sample pixels: the four sums of a target
// pixel in one vector, two source pixels a step; OutCh 3 stores the first
// three samples only. The 16 x 16-bit products
// are put together from their low and high halves (SSE2 has no 32-bit
// multiply), and every sum stays below 2^31.
template <int32_t OutCh>
void ColumnSums4(const uint16_t* Row, const Coverage& cx, int32_t DstW, uint8_t* Out) {
  for (int32_t x = 0; x < DstW; ++x, Out += OutCh) {
    const uint16_t* p = Row + size_t(cx.First[size_t(x)]) * 4;
    const uint16_t* wx = &cx.Weights[size_t(x) * size_t(cx.MaxTaps)];
    const int32_t taps = cx.Count[size_t(x)];
    __m128i sum = _mm_setzero_si128();
    int32_t t = 0;
    for (; t + 2 <= taps; t += 2, p += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(short(wx[t])), _mm_set1_epi16(short(wx[t + 1])));
      const __m128i lo = _mm_mullo_epi16(v, w), hi = _mm_mulhi_epu16(v, w);
      sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi)));
    }
    if (t < taps) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i w = _mm_set1_epi16(short(wx[t]));
      sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_mullo_epi16(v, w), _mm_mulhi_epu16(v, w)));
    }
    StoreSums4<OutCh>(sum, x + 1 == DstW, Out);
  }
}
#endif

#if defined(IE_HAVE_AVX2_COLUMNS)
// The column weights of the AVX2 step: each target pixel's taps padded with
// zero weights to a multiple of four, so that four taps always load
// together whatever the count.
struct Coverage4 {
  std::vector<uint16_t> Weights;  // Stride per target pixel
  int32_t Stride = 0;
};

Coverage4 PadCoverage(const Coverage& c) {
  Coverage4 p;
  p.Stride = (c.MaxTaps + 3) / 4 * 4;
  p.Weights.assign(c.First.size() * size_t(p.Stride), 0);
  for (size_t i = 0; i < c.First.size(); ++i)
    std::copy_n(&c.Weights[i * size_t(c.MaxTaps)], c.Count[i], &p.Weights[i * size_t(p.Stride)]);
  return p;
}

const bool kHaveAVX2Columns = IECpuHasAvx2();

// The horizontal step of four-sample pixels, four source pixels a step:
// the same integer sums as the SSE2 step, so the same bytes. Row must have
// room for three pixels past its last one: a group of four taps may reach
// them, with zero weights.
template <int32_t OutCh>
[[gnu::target("avx2")]] void ColumnSums4AVX2(const uint16_t* Row, const Coverage& cx, const Coverage4& w4,
                                              int32_t DstW, uint8_t* Out) {
  // Four weights w0..w3 as w0 x4, w1 x4 | w2 x4, w3 x4.
  const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                          4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
  const int32_t* first = cx.First.data();
  const int32_t* count = cx.Count.data();
  const uint16_t* wx = w4.Weights.data();
  const size_t stride = size_t(w4.Stride);
  for (int32_t x = 0; x < DstW; ++x, Out += OutCh, wx += stride) {
    const uint16_t* p = Row + size_t(first[x]) * 4;
    const int32_t taps = count[x];
    __m256i sum = _mm256_setzero_si256();
    for (int32_t t = 0; t < taps; t += 4, p += 16) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      uint64_t four;
      std::memcpy(&four, wx + t, 8);
      const __m256i w = _mm256_shuffle_epi8(_mm256_set1_epi64x(int64_t(four)), spread);
      const __m256i lo = _mm256_mullo_epi16(v, w), hi = _mm256_mulhi_epu16(v, w);
      sum = _mm256_add_epi32(sum, _mm256_add_epi32(_mm256_unpacklo_epi16(lo, hi), _mm256_unpackhi_epi16(lo, hi)));
    }
    StoreSums4<OutCh>(_mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)), x + 1 == DstW,
                      Out);
  }
}
#endif

// Ch samples a source pixel, OutCh (Ch, or 3 of 4) a target pixel.
template <int32_t Ch, class Acc, int32_t OutCh>
void AreaAverage8(TIEBitmap* Src, int32_t SrcX, int32_t SrcY, int32_t SrcW, int32_t SrcH, TIEBitmap* Dest,
                  int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH) {
  constexpr bool narrow = sizeof(Acc) == 2;
  constexpr int32_t rowOne = narrow ? 256 : kColumnOne;
  using Sum = std::conditional_t<narrow, uint32_t, uint64_t>;
  constexpr int shift = narrow ? 22 : 28;
  const Coverage cx = BuildCoverage(SrcW, DstW, kColumnOne);
  const Coverage cy = BuildCoverage(SrcH, DstH, rowOne);
#if defined(IE_HAVE_AVX2_COLUMNS)
  const bool wideColumns = narrow && Ch == 4 && kHaveAVX2Columns;
  const Coverage4 cx4 = wideColumns ? PadCoverage(cx) : Coverage4{};
#endif
  auto band = [&](int32_t y0, int32_t y1) {
    const size_t srcValues = size_t(SrcW) * size_t(Ch);
    // The sums of one target row, and room for the wide column step to
    // read up to three pixels past the last one (with zero weights).
    std::vector<Acc> acc(srcValues + 4 * size_t(Ch));
    for (int32_t y = y0; y < y1; ++y) {
      const int32_t first = cy.First[size_t(y)];
      int32_t n = cy.Count[size_t(y)];
      const uint16_t* wy = &cy.Weights[size_t(y) * size_t(cy.MaxTaps)];
      bool started = false;  // the first row sets the sums, the others add
      if constexpr (narrow) {
        // The rows with a weight, four at a time.
        const uint8_t* rows[4];
        uint16_t weights[4];
        int32_t m = 0;
        auto flush = [&] {
          for (int32_t done = 0; done < m;) {
            const int32_t take = m - done >= 4 ? 4 : m - done >= 2 ? 2 : 1;
            RowSums16(rows + done, weights + done, take, srcValues, acc.data(), started);
            started = true;
            done += take;
          }
          m = 0;
        };
        for (int32_t k = 0; k < n; ++k) {
          if (wy[k] == 0) continue;
          const auto* src = static_cast<const uint8_t*>(Src->GetScanline(SrcY + first + k));
          if (!src) continue;
          rows[m] = src + size_t(SrcX) * size_t(Ch);
          weights[m] = wy[k];
          if (++m == 4) flush();
        }
        flush();
        n = 0;  // done: the loop below is the wide sums' own
      }
      for (int32_t k = 0; k < n; ++k) {
        const Acc weight = Acc(wy[k]);
        if (weight == 0) continue;
        const auto* src = static_cast<const uint8_t*>(Src->GetScanline(SrcY + first + k));
        if (!src) continue;
        src += size_t(SrcX) * size_t(Ch);
        Acc* a = acc.data();
        if (started) {
          for (size_t i = 0; i < srcValues; ++i) a[i] = Acc(a[i] + Acc(src[i]) * weight);
        } else {
          for (size_t i = 0; i < srcValues; ++i) a[i] = Acc(Acc(src[i]) * weight);
          started = true;
        }
      }
      if (!started) std::fill(acc.begin(), acc.begin() + std::ptrdiff_t(srcValues), Acc(0));
      auto* d = static_cast<uint8_t*>(Dest->GetScanline(DstY + y));
      if (!d) continue;
      d += size_t(DstX) * size_t(OutCh);
#if defined(IE_HAVE_AVX2_COLUMNS)
      if constexpr (narrow && Ch == 4) {
        if (wideColumns) {
          ColumnSums4AVX2<OutCh>(acc.data(), cx, cx4, DstW, d);
          continue;
        }
      }
#endif
#if defined(__SSE2__)
      if constexpr (narrow && Ch == 4) {
        ColumnSums4<OutCh>(acc.data(), cx, DstW, d);
        continue;
      }
#endif
      for (int32_t x = 0; x < DstW; ++x, d += OutCh) {
        const Acc* p = acc.data() + size_t(cx.First[size_t(x)]) * size_t(Ch);
        const uint16_t* wx = &cx.Weights[size_t(x) * size_t(cx.MaxTaps)];
        const int32_t taps = cx.Count[size_t(x)];
        Sum sum[Ch] = {};
        for (int32_t t = 0; t < taps; ++t, p += Ch)
          for (int32_t c = 0; c < Ch; ++c) sum[c] += Sum(p[c]) * wx[t];
        for (int32_t c = 0; c < OutCh; ++c) d[c] = uint8_t((sum[c] + (Sum(1) << (shift - 1))) >> shift);
      }
    }
  };
  RunBands(Src, Dest, SrcW, SrcH, DstW, DstH, band);
}

template <int32_t Ch, int32_t OutCh = Ch>
void AreaAverage8(TIEBitmap* Src, int32_t SrcX, int32_t SrcY, int32_t SrcW, int32_t SrcH, TIEBitmap* Dest,
                  int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH) {
  if (int64_t(SrcH) <= int64_t(DstH) * 64)
    AreaAverage8<Ch, uint16_t, OutCh>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH);
  else
    AreaAverage8<Ch, uint32_t, OutCh>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH);
}

// Resamples columns SrcX..SrcX+SrcW-1 of rows SrcY..SrcY+SrcH-1 (Ch values
// of type T a pixel) into the DstW x DstH pixels of Dest from DstX, DstY.
template <class T>
void ResampleRect(TIEBitmap* Src, int32_t SrcX, int32_t SrcY, int32_t SrcW, int32_t SrcH, int32_t Ch, TIEBitmap* Dest,
                  int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH, const TIEResampleKernel& K) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (K.Area && DstW <= SrcW && DstH <= SrcH) {
      switch (Ch) {
        case 1: AreaAverage8<1>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH); return;
        case 3: AreaAverage8<3>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH); return;
        case 4:
          // A 32-bit source whose fourth byte shows nothing lands in 24 bits.
          if (Dest->PixelFormat() == ie24RGB)
            AreaAverage8<4, 3>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH);
          else
            AreaAverage8<4>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH);
          return;
        default: break;
      }
    }
  }
  switch (Ch) {
    case 1: ResampleRectCh<T, 1>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH, K); break;
    case 3: ResampleRectCh<T, 3>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH, K); break;
    case 4: ResampleRectCh<T, 4>(Src, SrcX, SrcY, SrcW, SrcH, Dest, DstX, DstY, DstW, DstH, K); break;
    default: break;
  }
}

using TIERenderStage = void (TIEBitmap::*)(const TIERenderStageArgs&);
struct TIERenderStagePair {
  TIERenderStage Plain = nullptr;
  TIERenderStage Alpha = nullptr;
};

// The plain and the alpha stage of a pixel format; none for a format that
// is not drawn.
TIERenderStagePair RenderStagesOf(TIEPixelFormat Format) {
  switch (Format) {
    case ie24RGB: return {&TIEBitmap::Render_ie24RGB, &TIEBitmap::RenderAlpha_ie24RGB};
    case ie32RGB: return {&TIEBitmap::Render_ie32RGB, &TIEBitmap::RenderAlpha_ie32RGB};
    case ie1g: return {&TIEBitmap::Render_ie1g, &TIEBitmap::RenderAlpha_ie1g};
    case ie8g: return {&TIEBitmap::Render_ie8g, &TIEBitmap::RenderAlpha_ie8g};
    case ie8p: return {&TIEBitmap::Render_ie8p, &TIEBitmap::RenderAlpha_ie8p};
    case ie16g: return {&TIEBitmap::Render_ie16g, &TIEBitmap::RenderAlpha_ie16g};
    case ie32f: return {&TIEBitmap::Render_ie32f, &TIEBitmap::RenderAlpha_ie32f};
    case ieCMYK: return {&TIEBitmap::Render_ieCMYK, &TIEBitmap::RenderAlpha_ieCMYK};
    case ieCIELab: return {&TIEBitmap::Render_ieCIELab, &TIEBitmap::RenderAlpha_ieCIELab};
    case ie48RGB: return {&TIEBitmap::Render_ie48RGB, &TIEBitmap::RenderAlpha_ie48RGB};
    default: return {};
  }
}

}  // namespace

void TIEBitmap::RenderToTIEBitmap(TIEBitmap* Dest, TIEArrayOfInteger* XLUT, TIEArrayOfInteger* YLUT,
                                  const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                  int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha,
                                  bool SolidBackground, int32_t Transparency, TResampleFilter Filter,
                                  bool FreeTables, TIERenderOperation RenderOperation, double Opacity) {
  TAccessGuard access(this);
  if (dxDst < 1 || dyDst < 1 || dxSrc < 1 || dySrc < 1) return;
  if (!Dest || Dest->PixelFormat() != ie24RGB) throw EIEException(String::fromLatin1("Dest bitmap must be ie24RGB"));
  const int32_t DW = Dest->Width(), DH = Dest->Height();
  const int32_t W = Width(), H = Height();
  if (W < 1 || H < 1 || DW < 1 || DH < 1) return;
  if (yDst > DH - 1 || xDst > DW - 1) return;

  const double sy = double(dySrc) / double(dyDst);
  const double sx = double(dxSrc) / double(dxDst);
  // Clipping in 64 bits: the rectangles come from callers and may be far
  // outside either image.
  int64_t xd = xDst, yd = yDst, dxd = dxDst, dyd = dyDst, xs = xSrc, ys = ySrc, dxs = dxSrc, dys = dySrc;
  auto Round = [](double v) { return int64_t(std::nearbyint(std::clamp(v, -4e18, 4e18))); };
  auto Trunc = [](double v) { return int64_t(std::trunc(std::clamp(v, -4e18, 4e18))); };
  if (yd < 0) {
    const int64_t d = -yd, r = Round(double(d) * sy);
    yd = 0, dyd -= d, ys += r, dys -= r;
  }
  if (xd < 0) {
    const int64_t d = -xd, r = Round(double(d) * sx);
    xd = 0, dxd -= d, xs += r, dxs -= r;
  }
  if (yd + dyd > DH) {
    const int64_t d = yd + dyd - DH;
    dyd = DH - yd, dys -= Trunc(double(d) * sy);
  }
  if (xd + dxd > DW) {
    const int64_t d = xd + dxd - DW;
    dxd = DW - xd, dxs -= Trunc(double(d) * sx);
  }
  if (ys < 0) {
    const int64_t d = -ys, r = Round(double(d) / sy);
    ys = 0, dys -= d, yd += r, dyd -= r;
  }
  if (xs < 0) {
    const int64_t d = -xs, r = Round(double(d) / sx);
    xs = 0, dxs -= d, xd += r, dxd -= r;
  }
  if (ys + dys > H) {
    const int64_t d = ys + dys - H;
    dys = H - ys, dyd -= Trunc(double(d) / sy);
  }
  if (xs + dxs > W) {
    const int64_t d = xs + dxs - W;
    dxs = W - xs, dxd -= Trunc(double(d) / sx);
  }
  xd = std::clamp<int64_t>(xd, 0, DW - 1);
  yd = std::clamp<int64_t>(yd, 0, DH - 1);
  dxd = std::clamp<int64_t>(dxd, 0, DW);
  dyd = std::clamp<int64_t>(dyd, 0, DH);
  xs = std::clamp<int64_t>(xs, 0, W - 1);
  ys = std::clamp<int64_t>(ys, 0, H - 1);
  dxs = std::clamp<int64_t>(dxs, 0, W);
  dys = std::clamp<int64_t>(dys, 0, H);
  // The clamps may leave a source rectangle running past the image.
  dxs = std::min(dxs, W - xs);
  dys = std::min(dys, H - ys);
  if (dxd == 0 || dyd == 0 || dxs == 0 || dys == 0) return;
  xDst = int32_t(xd), yDst = int32_t(yd), dxDst = int32_t(dxd), dyDst = int32_t(dyd);
  xSrc = int32_t(xs), ySrc = int32_t(ys), dxSrc = int32_t(dxs), dySrc = int32_t(dys);

  if (Filter != rfNone && (dxSrc != dxDst || dySrc != dyDst) && RenderFiltered(Dest, UpdRect, xDst, yDst, dxDst,
                                                                                dyDst, xSrc, ySrc, dxSrc, dySrc,
                                                                                EnableAlpha, SolidBackground,
                                                                                Transparency, Filter,
                                                                                RenderOperation, Opacity))
    return;

  // ---- Nearest route ----
  Transparency = std::clamp(Transparency, 0, 255);
  if (!(Opacity >= 0)) Opacity = 0;  // NaN counts as 0
  Opacity = std::min(Opacity, 1.0);
  RenderArea a = CalcRenderArea(DW, DH, xDst, yDst, dxDst, dyDst, UpdRect);
  if (a.Empty()) return;
  std::vector<uint8_t> alphaRow;
  TIEArrayOfInteger builtX, builtY;
  bool builtXTable = false, builtYTable = false;
  // A failing stage goes to the caller: a paint event catches it where it
  // paints (the view), a processing step must not go on with half a picture.
  if (Transparency < 255 || Opacity < 1)
    alphaRow.assign(size_t(W), uint8_t(int32_t(std::trunc(double(Transparency) * Opacity))));
  {
    const int32_t xStep = Step14(dxSrc, dxDst), yStep = Step14(dySrc, dyDst);
    const bool useAlpha =
        EnableAlpha && (AlphaLocation() == iaRGBA || (HasAlphaChannel(false) && !AlphaChannelOpt()->Full()));
    const bool plain = Transparency >= 255 && Opacity >= 1 && !useAlpha;
    const bool needTables = !(xStep == 16384 && yStep == 16384 && PixelFormat() == ie24RGB && !IsVirtual() &&
                              plain && !fEnableChannelOffset && fContrast == 0 && RenderOperation == ielNormal &&
                              fBlackValue == 0 && fWhiteValue == 0 && fColorMap.empty());
    const int32_t* xt = nullptr;
    const int32_t* yt = nullptr;
    if (needTables) {
      xt = UseCallerTable(XLUT, xDst, a.x1, a.x2, W);
      if (!xt) {
        builtX = BuildTable(xDst, a.x2, sx, xSrc, W);
        builtXTable = true;
        xt = builtX.data();
      }
      yt = UseCallerTable(YLUT, yDst, a.y1, a.y2, H);
      if (!yt) {
        builtY = BuildTable(yDst, a.y2, sy, ySrc, H);
        builtYTable = true;
        yt = builtY.data();
      }
      xt += a.x1 - xDst;
      yt += a.y1 - yDst;
    }
    const TIERenderStageArgs args{.Dest = Dest, .XTable = xt, .YTable = yt,
                                  .xSrc = xSrc, .ySrc = ySrc, .xDst = xDst, .yDst = yDst,
                                  .x1 = a.x1, .y1 = a.y1, .x2 = a.x2, .y2 = a.y2,
                                  .XStep = xStep, .YStep = yStep,
                                  .SolidBackground = SolidBackground, .RenderOperation = RenderOperation,
                                  .Transparency = Transparency, .Opacity = Opacity, .UseAlpha = useAlpha,
                                  .AlphaRow = alphaRow.empty() ? nullptr : alphaRow.data()};
    const TIERenderStagePair stages = RenderStagesOf(PixelFormat());
    if (const TIERenderStage stage = plain ? stages.Plain : stages.Alpha) (this->*stage)(args);
  }
  if (!FreeTables) {
    if (XLUT && builtXTable) *XLUT = std::move(builtX);
    if (YLUT && builtYTable) *YLUT = std::move(builtY);
  }
  Dest->Changed();
}

// ---- Filtered route ----

namespace {

// The sample type and count of a format that the filters here resample in
// place; 0 channels for formats that are first turned into another one.
struct SampleLayout {
  int32_t Channels = 0;
  int32_t Bytes = 0;  // of one sample
  bool Float = false;
};

SampleLayout LayoutOf(TIEPixelFormat f) {
  switch (f) {
    case ie8g: return {1, 1, false};
    case ie24RGB: return {3, 1, false};
    case ie32RGB: return {4, 1, false};
    case ieCMYK: return {4, 1, false};
    case ie16g: return {1, 2, false};
    case ie48RGB: return {3, 2, false};
    case ie32f: return {1, 4, true};
    default: return {};
  }
}

// The rectangle of a 1-bit, palette or Lab source as ie8g (1-bit) or
// ie24RGB pixels, which the filters can average.
std::unique_ptr<TIEBitmap> FilterableCopy(TIEBitmap* Src, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc) {
  const TIEPixelFormat f = Src->PixelFormat();
  auto copy = std::make_unique<TIEBitmap>();
  if (!copy->Allocate(dxSrc, dySrc, f == ie1g ? ie8g : ie24RGB, -1, 255)) return nullptr;
  TRGB pal[256];
  if (f == ie8p)
    for (int32_t i = 0; i < 256; ++i) pal[i] = Src->GetPalette(i);
  for (int32_t y = 0; y < dySrc; ++y) {
    const auto* s = static_cast<const uint8_t*>(Src->GetScanline(ySrc + y));
    auto* d = static_cast<uint8_t*>(copy->GetScanline(y));
    if (!s || !d) continue;
    for (int32_t x = 0; x < dxSrc; ++x) {
      const int32_t sx = xSrc + x;
      if (f == ie1g) {
        d[x] = (s[sx >> 3] & uint8_t(0x80u >> (uint32_t(sx) & 7u))) ? 255 : 0;
      } else if (f == ie8p) {
        std::memcpy(d + size_t(x) * 3, &pal[s[sx]], 3);
      } else {
        TCIELab lab;
        std::memcpy(&lab, s + size_t(sx) * 3, 3);
        const TRGB c = IEPixelLabToRGB(lab);
        std::memcpy(d + size_t(x) * 3, &c, 3);
      }
    }
  }
  return copy;
}

void ResampleAny(TIEBitmap* Src, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, const SampleLayout& l,
                 TIEBitmap* Dest, int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH, const TIEResampleKernel& K) {
  if (l.Float)
    ResampleRect<float>(Src, xSrc, ySrc, dxSrc, dySrc, l.Channels, Dest, DstX, DstY, DstW, DstH, K);
  else if (l.Bytes == 2)
    ResampleRect<uint16_t>(Src, xSrc, ySrc, dxSrc, dySrc, l.Channels, Dest, DstX, DstY, DstW, DstH, K);
  else
    ResampleRect<uint8_t>(Src, xSrc, ySrc, dxSrc, dySrc, l.Channels, Dest, DstX, DstY, DstW, DstH, K);
}

}  // namespace

bool TIEBitmap::RenderFiltered(TIEBitmap* Dest, const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst,
                               int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc,
                               bool EnableAlpha, bool SolidBackground, int32_t Transparency, TResampleFilter Filter,
                               TIERenderOperation RenderOperation, double Opacity) {
  const TIEPixelFormat f = PixelFormat();
  // Virtual sources make pixels on demand and the two projection filters
  // keep 1-bit pixels: both are drawn by the nearest route.
  if (IsVirtual() || f == ieNull || Filter == rfProjectBW || Filter == rfProjectWB) return false;
  const RenderArea area = CalcRenderArea(Dest->Width(), Dest->Height(), xDst, yDst, dxDst, dyDst, nullptr);
  if (area.Empty()) return true;

  // Formats the filters cannot average directly go through a copy.
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* from = this;
  int32_t fx = xSrc, fy = ySrc;
  SampleLayout layout = LayoutOf(f);
  if (layout.Channels == 0) {
    copy = FilterableCopy(this, xSrc, ySrc, dxSrc, dySrc);
    if (!copy) return true;
    from = copy.get();
    fx = fy = 0;
    layout = LayoutOf(copy->PixelFormat());
  }
  const bool rgba = f == ie32RGB && AlphaLocation() == iaRGBA;
  if (rgba) Filter = rfWICFant;
  // Fast linear reduces by averaging the source pixels each target pixel
  // covers, as the resampler's own fast linear does.
  const bool reduces = dxDst <= dxSrc && dyDst <= dySrc;
  const TIEResampleKernel K = KernelOf(Filter == rfFastLinear && reduces ? rfWICFant : Filter);

  // The area average of a 32-bit source whose fourth byte is no alpha
  // writes three bytes a pixel: the temporary is then drawn by a row copy.
  const bool threeOfFour = f == ie32RGB && !rgba && K.Area && reduces;
  const TIEPixelFormat tempFormat = threeOfFour ? ie24RGB : from->PixelFormat();

  // A temporary that would be drawn by a plain row copy (24-bit pixels, no
  // alpha, no adjustments, no blend, the whole rectangle inside the update
  // area) is not needed: the filter writes straight into the target. That
  // saves clearing, filling and copying a target-sized image on every
  // thumbnail and zoomed-out view.
  const bool adjusts = fEnableChannelOffset || fContrast != 0 || fWhiteValue != fBlackValue || !fColorMap.empty();
  const bool direct = tempFormat == ie24RGB && Dest != this && !Dest->IsVirtual() && !adjusts &&
                      !(EnableAlpha && HasAlphaChannel(false)) && Transparency >= 255 && Opacity >= 1 &&
                      RenderOperation == ielNormal && area.x1 == xDst && area.y1 == yDst &&
                      area.x2 == xDst + dxDst - 1 && area.y2 == yDst + dyDst - 1 && [&] {
                        const RenderArea u = CalcRenderArea(Dest->Width(), Dest->Height(), xDst, yDst, dxDst,
                                                            dyDst, UpdRect);
                        return u.x1 == area.x1 && u.y1 == area.y1 && u.x2 == area.x2 && u.y2 == area.y2;
                      }();
  if (direct) {
    ResampleAny(from, fx, fy, dxSrc, dySrc, layout, Dest, xDst, yDst, dxDst, dyDst, K);
    Dest->Changed();
    return true;
  }

  TIEBitmap temp;
  if (!temp.Allocate(dxDst, dyDst, tempFormat, -1, 255)) return true;
  if (rgba) temp.fAlphaLocation = iaRGBA;
  ResampleAny(from, fx, fy, dxSrc, dySrc, layout, &temp, 0, 0, dxDst, dyDst, K);

  if (EnableAlpha && HasAlphaChannel(false) && !rgba) {
    TIEBitmap* alpha = AlphaChannelOpt();
    if (alpha && alpha->PixelFormat() == ie8g && alpha->Width() >= xSrc + dxSrc && alpha->Height() >= ySrc + dySrc) {
      TIEBitmap* tempAlpha = temp.AlphaChannel();
      if (tempAlpha) {
        TAccessGuard alphaAccess(alpha);
        ResampleRect<uint8_t>(alpha, xSrc, ySrc, dxSrc, dySrc, 1, tempAlpha, 0, 0, dxDst, dyDst, K);
        tempAlpha->SetFull(alpha->Full());
      }
    }
  }

  // The adjustments follow the pixels; the mask is carried by sampling it
  // at the source pixel of each temporary pixel.
  bool carry = true;
  TIEMask* mask = fAdjustmentsMask.get();
  if (mask && !mask->IsEmpty()) {
    std::unique_ptr<TIEMask> m = std::make_unique<TIEMask>();
    m->AllocateBits(dxDst, dyDst, 8, 0, true);
    for (int32_t y = 0; y < dyDst; ++y) {
      const int32_t sy = ySrc + int32_t(std::min<int64_t>(int64_t(y) * dySrc / dyDst, dySrc - 1));
      for (int32_t x = 0; x < dxDst; ++x) {
        const int32_t sx = xSrc + int32_t(std::min<int64_t>(int64_t(x) * dxSrc / dxDst, dxSrc - 1));
        if (mask->IsPointInside(sx, sy)) m->SetPixel(x, y, 255);
      }
    }
    if (m->IsEmpty())
      carry = false;
    else
      temp.fAdjustmentsMask = IEOwn(m.release());
  }
  if (carry) {
    if (!copy) {
      for (int c = 0; c < 3; ++c) temp.fChannelOffset[c] = fChannelOffset[c];
      temp.fEnableChannelOffset = fEnableChannelOffset;
      temp.fContrast = fContrast;
      temp.fWhiteValue = fWhiteValue;
      temp.fBlackValue = fBlackValue;
    }
    // 1-bit, palette and Lab sources show only the colour map.
    temp.fColorMap = fColorMap;
  }
  temp.RenderToTIEBitmap(Dest, nullptr, nullptr, UpdRect, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, EnableAlpha,
                         SolidBackground, Transparency, rfNone, true, RenderOperation, Opacity);
  return true;
}

// ---- Front ends ----

void TIEBitmap::RenderToTIEBitmapEx(TIEBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                    int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool bEnableAlpha,
                                    int32_t Transparency, TResampleFilter Filter, TIERenderOperation RenderOperation,
                                    double Opacity) {
  RenderToTIEBitmap(Dest, nullptr, nullptr, nullptr, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc,
                    bEnableAlpha, false, Transparency, Filter, true, RenderOperation, Opacity);
}

void TIEBitmap::DrawToTIEBitmap(TIEBitmap* Dest, int32_t XDest, int32_t YDest) {
  RenderToTIEBitmapEx(Dest, XDest, YDest, Width(), Height(), 0, 0, Width(), Height(), true, 255, rfNone, ielNormal,
                      1.0);
}

void TIEBitmap::DrawToTIEBitmap(TIEBitmap* Dest, int32_t XDest, int32_t YDest, const TIERectangle& SrcRect) {
  if (SrcRect.width == 0 || SrcRect.height == 0) return;
  const int32_t w = std::min(SrcRect.width, Width()), h = std::min(SrcRect.height, Height());
  RenderToTIEBitmapEx(Dest, XDest, YDest, w, h, SrcRect.x, SrcRect.y, w, h, true, 255, rfNone, ielNormal, 1.0);
}

void TIEBitmap::DrawToTIEBitmap(TIEBitmap* Dest, const TIERectangle& DestRect, const TIERectangle& SrcRect,
                                TResampleFilter Filter) {
  if (DestRect.width == 0 || DestRect.height == 0 || SrcRect.width == 0 || SrcRect.height == 0) return;
  const int64_t w = std::min<int64_t>(SrcRect.width, int64_t(Width()) - SrcRect.x);
  const int64_t h = std::min<int64_t>(SrcRect.height, int64_t(Height()) - SrcRect.y);
  if (w < 1 || h < 1) return;
  RenderToTIEBitmapEx(Dest, DestRect.x, DestRect.y, DestRect.width, DestRect.height, SrcRect.x, SrcRect.y,
                      int32_t(w), int32_t(h), true, 255, Filter, ielNormal, 1.0);
}

void TIEBitmap::DrawToTIEBitmap(TIEBitmap* Dest, int32_t XDest, int32_t YDest, int32_t Transparency,
                                TIERenderOperation RenderOperation) {
  RenderToTIEBitmapEx(Dest, XDest, YDest, Width(), Height(), 0, 0, Width(), Height(), true, Transparency, rfNone,
                      RenderOperation, 1.0);
}
