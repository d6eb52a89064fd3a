#include "imaging/processing/filter/gaussian_blur.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/cpu_features.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

void IEMakeGaussianKernel(TIEGaussianKernel& Kernel, double Radius) {
  double weights[201];
  double sum = 0;
  for (int32_t j = -100; j <= 100; ++j) {
    const double t = j / Radius;
    weights[j + 100] = std::exp(-(t * t) / 2);
    sum += weights[j + 100];
  }
  for (int32_t j = -100; j <= 100; ++j) Kernel.Taps[j + 100] = int32_t(std::nearbyint(weights[j + 100] * 65536 / sum));
  Kernel.HalfWidth = 100;
  while (Kernel.HalfWidth > 1 && Kernel.Tap(Kernel.HalfWidth) == 0 && Kernel.Tap(-Kernel.HalfWidth) == 0)
    --Kernel.HalfWidth;
}

namespace {

template <int C>
void GaussianRow(const TIEGaussianKernel& K, const uint8_t* Src, uint8_t* Dst, int32_t n) {
  if (n <= 0) return;
  const int32_t R = K.HalfWidth;
  for (int32_t x = 0; x < n; ++x) {
    uint32_t acc[C];
    for (int c = 0; c < C; ++c) acc[c] = 32768;
    for (int32_t k = -R; k <= R; ++k) {
      const int32_t i = std::clamp(x + k, 0, n - 1);
      const uint32_t t = uint32_t(K.Tap(k));
      for (int c = 0; c < C; ++c) acc[c] += t * Src[size_t(i) * C + size_t(c)];
    }
    // The taps may sum to a few units above 65536: kept inside a byte.
    for (int c = 0; c < C; ++c) Dst[size_t(x) * C + size_t(c)] = uint8_t(std::min<uint32_t>(acc[c] >> 16, 255));
  }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IE_BLUR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define IE_BLUR_CLONES
#endif

// Samples worked on at a time: their sums stay in the first-level cache
// while every tap passes over them.
constexpr int32_t kChunk = 1024;

// Dst[i] = (32768 + sum over k = -R .. R of Tap(k) * Rows[R + k][i]) >> 16
// for i in 0 .. Count-1: Rows[R + k] points at the samples of neighbour k
// (the rows above and below in the vertical pass, the same row moved by k
// whole pixels in the horizontal one). The taps are
// even (Tap(-k) == Tap(k), the kernel is built that way), so each pair of
// neighbours takes one product. Same integers as GaussianRow, in another
// order: the same bytes.
IE_BLUR_CLONES void WeighLinesPlain(const TIEGaussianKernel& K, const uint8_t* const* Rows, uint8_t* Dst,
                                    int32_t Count) {
  const int32_t R = K.HalfWidth;
  uint32_t acc[kChunk];
  for (int32_t start = 0; start < Count; start += kChunk) {
    const int32_t n = std::min(kChunk, Count - start);
    const uint32_t t0 = uint32_t(K.Tap(0));
    const uint8_t* centre = Rows[R] + start;
    for (int32_t i = 0; i < n; ++i) acc[i] = 32768u + t0 * centre[i];
    for (int32_t k = 1; k <= R; ++k) {
      const uint32_t t = uint32_t(K.Tap(k));
      if (t == 0) continue;
      const uint8_t* a = Rows[R - k] + start;
      const uint8_t* b = Rows[R + k] + start;
      for (int32_t i = 0; i < n; ++i) acc[i] += t * uint32_t(uint16_t(a[i] + b[i]));
    }
    // The taps may sum to a few units above 65536: kept inside a byte.
    uint8_t* out = Dst + start;
    for (int32_t i = 0; i < n; ++i) out[i] = uint8_t(std::min<uint32_t>(acc[i] >> 16, 255));
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// One term of the sums: the samples of one neighbour or a pair of them
// (k and -k) with their tap.
struct TBlurTerm {
  const uint8_t* A;
  const uint8_t* B;  // null for the centre
  int16_t Tap;
};

// The 16 samples of a term from i on, as 16-bit values (a pair added).
[[gnu::target("avx2")]] inline __m256i TermSamples(const TBlurTerm& t, int32_t i) {
  __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.A + i)));
  if (t.B != nullptr)
    v = _mm256_add_epi16(v, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.B + i))));
  return v;
}

// The same sums, 16 samples at a time, with two neighbours in one
// multiply-add of 16-bit pairs (each pair of samples and each tap fits in
// 16 signed bits, every sum in 32): the accumulators stay in registers
// while all taps pass over them. Taps of 32768 and more (a radius below
// one pixel) go the plain way.
[[gnu::target("avx2")]] void WeighLinesAvx2(const TIEGaussianKernel& K, const uint8_t* const* Rows, uint8_t* Dst,
                                            int32_t Count) {
  const int32_t R = K.HalfWidth;
  // The terms: the centre alone, then each pair of neighbours k and -k;
  // taps of 0 add nothing and are left out.
  TBlurTerm terms[102];
  int32_t n = 0;
  terms[n++] = {Rows[R], nullptr, int16_t(K.Tap(0))};
  for (int32_t k = 1; k <= R; ++k)
    if (K.Tap(k) != 0) terms[n++] = {Rows[R - k], Rows[R + k], int16_t(K.Tap(k))};
  if (n % 2 == 1) terms[n++] = {Rows[R], nullptr, 0};  // a partner that weighs nothing
  int32_t i = 0;
  for (; i + 16 <= Count; i += 16) {
    __m256i lo = _mm256_set1_epi32(32768), hi = lo;
    for (int32_t t = 0; t < n; t += 2) {
      const __m256i a = TermSamples(terms[t], i), b = TermSamples(terms[t + 1], i);
      const __m256i taps = _mm256_set1_epi32(int32_t(uint16_t(terms[t].Tap)) | (int32_t(terms[t + 1].Tap) << 16));
      // Samples 0-3 and 8-11 in lo, 4-7 and 12-15 in hi (the unpacks work
      // within each 128-bit half); the packs below put them back in order.
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), taps));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), taps));
    }
    // The taps may sum to a few units above 65536: the packs keep the
    // result inside a byte.
    const __m256i words = _mm256_packus_epi32(_mm256_srli_epi32(lo, 16), _mm256_srli_epi32(hi, 16));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), _mm256_castsi256_si128(bytes));
  }
  for (; i < Count; ++i) {
    uint32_t acc = 32768;
    for (int32_t t = 0; t < n; ++t)
      acc += uint32_t(terms[t].Tap) * (uint32_t(terms[t].A[i]) + (terms[t].B ? uint32_t(terms[t].B[i]) : 0u));
    Dst[i] = uint8_t(std::min<uint32_t>(acc >> 16, 255));
  }
}
#endif

void WeighLines(const TIEGaussianKernel& K, const uint8_t* const* Rows, uint8_t* Dst, int32_t Count) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (IECpuHasAvx2() && K.Tap(0) < 32768) {
    WeighLinesAvx2(K, Rows, Dst, Count);
    return;
  }
#endif
  WeighLinesPlain(K, Rows, Dst, Count);
}

// One row of W pixels through the padded copy Pad (W + 2R pixels): the
// ends repeated R times so that no sample needs a clamp.
template <int C>
void BlurRow(const TIEGaussianKernel& K, const uint8_t* Src, uint8_t* Dst, int32_t W, std::vector<uint8_t>& Pad,
             std::vector<const uint8_t*>& Taps) {
  const int32_t R = K.HalfWidth;
  uint8_t* p = Pad.data();
  for (int32_t x = 0; x < R; ++x) std::memcpy(p + size_t(x) * C, Src, C);
  std::memcpy(p + size_t(R) * C, Src, size_t(W) * C);
  for (int32_t x = 0; x < R; ++x) std::memcpy(p + size_t(R + W + x) * C, Src + size_t(W - 1) * C, C);
  for (int32_t j = 0; j <= 2 * R; ++j) Taps[size_t(j)] = p + size_t(j) * C;
  WeighLines(K, Taps.data(), Dst, W * C);
}

// Rows first into a plane of the row results, then the columns from it,
// a whole output row at a time (rows past the ends repeat the first and
// the last one). An image in memory shares both passes out over the worker
// pool; otherwise every row is reached through GetScanline one at a time
// on the calling thread (a file-backed image hands out one row at a time).
template <int C>
void BlurImage(TIEBitmap* B, const TIEGaussianKernel& K, const TIEProgressEvent* OnProgress, TObject* Sender) {
  const int32_t W = B->Width(), H = B->Height(), R = K.HalfWidth;
  const size_t rowBytes = size_t(W) * C;
  const std::vector<uint8_t*> rows = proc_rows::MemoryRows(B);
  const int32_t workers = rows.empty() ? 1 : IEProcThreadCount(B);
  // Progress by finished rows of both passes: W + H steps in all, the
  // columns' share W / (W + H) spread over the rows of the second pass.
  const double step = 100.0 / (double(W) + H), columnStep = step * double(W) / H;
  std::atomic<int32_t> rowsDone{0}, columnsDone{0};
  int32_t last = -1;
  auto poll = [&] {
    if (OnProgress)
      ProgressFireChanged(*OnProgress, Sender, int32_t(std::trunc(step * rowsDone + columnStep * columnsDone)), last);
  };
  // Left unfilled: every byte is written by the row pass before the column
  // pass reads it, and zeroing it here would be a pass on one thread while
  // the workers' first touch of their own rows spreads the page faults.
  const auto plane = std::make_unique_for_overwrite<uint8_t[]>(proc_rows::PlaneSize(int64_t(W) * C, H, 1));
  IERunRowQueue(
      H, workers,
      [&](const TIENextStrip& Next) {
        std::vector<uint8_t> pad((size_t(W) + 2 * size_t(R)) * C);
        std::vector<const uint8_t*> taps(size_t(2 * R + 1));
        TIERowStrip strip;
        while (Next(strip))
          for (int32_t y = strip.First; y < strip.First + strip.Count; ++y) {
            const auto* row = rows.empty() ? static_cast<const uint8_t*>(B->GetScanline(y)) : rows[size_t(y)];
            if (!row) throw EIEException("Cannot read a row of the image");
            BlurRow<C>(K, row, plane.get() + size_t(y) * rowBytes, W, pad, taps);
            // The first row counts for nothing yet: the progress of row y
            // is the share of the y rows before it.
            if (workers == 1) poll();
            ++rowsDone;
          }
      },
      poll);
  rowsDone = H;
  IERunRowQueue(
      H, workers,
      [&](const TIENextStrip& Next) {
        std::vector<const uint8_t*> taps(size_t(2 * R + 1));
        TIERowStrip strip;
        while (Next(strip))
          for (int32_t y = strip.First; y < strip.First + strip.Count; ++y) {
            for (int32_t j = -R; j <= R; ++j)
              taps[size_t(j + R)] = plane.get() + size_t(std::clamp(y + j, 0, H - 1)) * rowBytes;
            auto* row = rows.empty() ? static_cast<uint8_t*>(B->GetScanline(y)) : rows[size_t(y)];
            if (!row) throw EIEException("Cannot write a row of the image");
            WeighLines(K, taps.data(), row, W * C);
            if (workers == 1) poll();
            ++columnsDone;
          }
      },
      poll);
  B->UnmapAllRows();
}

}  // namespace

void IEGaussianRow24(const TIEGaussianKernel& Kernel, const uint8_t* Src, uint8_t* Dst, int32_t Count) {
  GaussianRow<3>(Kernel, Src, Dst, Count);
}

void IEGaussianRow8(const TIEGaussianKernel& Kernel, const uint8_t* Src, uint8_t* Dst, int32_t Count) {
  GaussianRow<1>(Kernel, Src, Dst, Count);
}

void IEGaussianBlur(TIEBitmap* Bitmap, double Radius, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || !(Radius > 0) || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  TIEGaussianKernel K;
  IEMakeGaussianKernel(K, Radius);
  if (Bitmap->PixelFormat() == ie8g)
    BlurImage<1>(Bitmap, K, &OnProgress, Sender);
  else if (Bitmap->PixelFormat() == ie24RGB)
    BlurImage<3>(Bitmap, K, &OnProgress, Sender);
}
