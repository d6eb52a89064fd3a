// rfBilinear and rfBicubic: every destination pixel is the area-weighted
// mean of the source under its footprint; along an enlarged axis the value
// inside a source pixel is interpolated (linearly or by cubic convolution)
// at the end of each segment instead of taken as constant.
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/resample/resample_rows.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

double IECubicInterpolate(double t, int32_t sm1, int32_t s0, int32_t s1, int32_t s2, double Low, double High) {
  auto K = [](double u) { return u * u * u - 2 * u * u + 1; };
  auto K2 = [](double u) { return -u * u * u + 5 * u * u - 8 * u + 4; };
  const double v = K(t) * s0 + K(1 - t) * s1 + K2(2 - t) * s2 + K2(1 + t) * sm1;
  return std::clamp(v, Low, High);
}

namespace {

constexpr double kEps = 0.0001;

struct TSegment {
  int32_t Pixel;   // source pixel the segment lies in
  double Width;    // its width in source pixels
  double Frac;     // its end inside the pixel (1 when the pixel ends it)
  bool EndsDest;   // a destination boundary ends it
};

// The merged boundaries of source pixels and destination pixels along one
// axis of SrcSize source and DstSize destination pixels.
std::vector<TSegment> Segments(int32_t SrcSize, int32_t DstSize) {
  const double r = double(SrcSize) / DstSize;
  std::vector<TSegment> out;
  out.reserve(size_t(SrcSize) + size_t(DstSize));
  int32_t i = 0, dests = 0;
  double d = 0, prev = 0;
  while (dests < DstSize) {
    const int32_t pixel = std::min(i, SrcSize - 1);
    if (i + 1 + kEps >= d + r || i >= SrcSize) {
      d += r;
      out.push_back({pixel, d - prev, d - i, true});
      prev = d;
      ++dests;
    } else {
      ++i;
      out.push_back({pixel, i - prev, 1.0, false});
      prev = i;
    }
  }
  return out;
}

inline int32_t RoundClamp(double v, int32_t Max) {
  const double r = std::nearbyint(v);
  return r < 0 ? 0 : (r > Max ? Max : int32_t(r));
}

// The last few source rows a worker read, copied out with their alpha
// weights. Rows come through Rows (row pointers of an image in memory) or,
// without them, through the container on the calling thread.
template <class T>
class TRowCache {
 public:
  TRowCache(TIEBitmap* Bitmap, const std::vector<uint8_t*>& Rows, int32_t Samples, TIEBitmap* Alpha,
            const std::vector<uint8_t*>& AlphaRows)
      : fBitmap(Bitmap), fRows(Rows), fAlpha(Alpha), fAlphaRows(AlphaRows), fSamples(Samples) {}
  const T* Row(int32_t y) { return Slot(y).Samples.data(); }
  const double* Weights(int32_t y) { return Slot(y).Weights.data(); }

 private:
  struct Entry {
    int32_t Y = -1;
    std::vector<T> Samples;
    std::vector<double> Weights;
  };
  Entry& Slot(int32_t y) {
    for (Entry& e : fSlots)
      if (e.Y == y) return e;
    // Rows are asked for in rising order, at most four at a time: the
    // lowest cached row is never one still needed.
    Entry* victim = &fSlots[0];
    for (Entry& e : fSlots)
      if (e.Y < victim->Y) victim = &e;
    Entry& e = *victim;
    e.Y = y;
    const T* r = static_cast<const T*>(fRows.empty() ? fBitmap->GetScanline(y) : fRows[size_t(y)]);
    if (!r) throw EIEException("Cannot read a row of the image");
    e.Samples.assign(r, r + fSamples);
    const int32_t w = fBitmap->Width();
    e.Weights.assign(size_t(w), 1.0);
    if (fAlpha) {
      const auto* a = static_cast<const uint8_t*>(fAlphaRows.empty() ? fAlpha->GetScanline(y) : fAlphaRows[size_t(y)]);
      if (a)
        for (int32_t x = 0; x < w; ++x) e.Weights[size_t(x)] = a[x] / 255.0;
    }
    return e;
  }

  TIEBitmap* fBitmap;
  const std::vector<uint8_t*>& fRows;
  TIEBitmap* fAlpha;
  const std::vector<uint8_t*>& fAlphaRows;
  int32_t fSamples;
  Entry fSlots[5];
};

// Where the mean over a footprint is a sum of weights times samples along
// each axis (reduced axes, and linear interpolation along an enlarged
// one), the weights of one axis: destination pixel x sums source pixels
// Start[x] .. Start[x]+N-1 with weights W[x*N+k], the norm 1 / ratio
// included.
struct TAxisWeights {
  int32_t N = 1;
  std::vector<int32_t> Start;
  std::vector<float> W;
};

TAxisWeights AxisWeights(int32_t SrcSize, int32_t DstSize, bool Linear) {
  const std::vector<TSegment> segs = Segments(SrcSize, DstSize);
  const double norm = double(DstSize) / SrcSize;
  // Walks the segments, handing each (destination, source, weight) to Add.
  auto walk = [&](auto&& Add) {
    int32_t d = 0;
    for (const TSegment& s : segs) {
      const int32_t i = s.Pixel, right = i + 1 < SrcSize ? i + 1 : i;
      if (Linear) {
        Add(d, i, s.Width * (1 - s.Frac));
        Add(d, right, s.Width * s.Frac);
      } else {
        Add(d, i, s.Width);
      }
      if (s.EndsDest) d = std::min(d + 1, DstSize - 1);
    }
  };
  // The run of source pixels of each destination pixel (pixels only grow
  // along the segments), then the weights summed in doubles.
  std::vector<int32_t> first(size_t(DstSize), INT32_MAX), lastPixel(size_t(DstSize), -1);
  walk([&](int32_t d, int32_t i, double v) {
    if (v == 0) return;
    first[size_t(d)] = std::min(first[size_t(d)], i);
    lastPixel[size_t(d)] = std::max(lastPixel[size_t(d)], i);
  });
  TAxisWeights a;
  for (size_t x = 0; x < size_t(DstSize); ++x) {
    if (lastPixel[x] < 0) first[x] = lastPixel[x] = 0;
    a.N = std::max(a.N, lastPixel[x] - first[x] + 1);
  }
  a.N = std::min(a.N, SrcSize);
  a.Start.resize(size_t(DstSize));
  for (size_t x = 0; x < size_t(DstSize); ++x) a.Start[x] = std::min(first[x], SrcSize - a.N);
  std::vector<double> w(proc_rows::PlaneSize(DstSize, a.N, 1), 0.0);
  walk([&](int32_t d, int32_t i, double v) {
    if (v != 0) w[size_t(d) * size_t(a.N) + size_t(i - a.Start[size_t(d)])] += v;
  });
  a.W.resize(w.size());
  for (size_t k = 0; k < w.size(); ++k) a.W[k] = float(w[k] * norm);
  return a;
}

// The destination rows shared out over the worker pool in small strips,
// with progress by finished destination rows: a task calls RowDone after
// each row, and Poll goes to the pool's wait.
class TDestStrips {
 public:
  TDestStrips(int32_t Rows, int32_t Threads, const TIEProgressEvent& Event, TObject* Owner)
      : Workers(std::max(1, Threads)), FRows(Rows), FOnProgress(Event), FSender(Owner) {}
  void Poll() {
    ProgressFireChanged(FOnProgress, FSender, int32_t(std::trunc(double(FDone.load()) / FRows * 100)), FLast);
  }
  void RowDone() {
    ++FDone;
    if (Workers == 1) Poll();  // one task runs on the calling thread
  }
  // Worker(Next) once per task, as IERunRowQueue calls it.
  void Run(const std::function<void(const TIENextStrip& Next)>& Worker) {
    IERunRowQueue(FRows, Workers, Worker, [this] { Poll(); });
  }

  const int32_t Workers;

 private:
  const int32_t FRows;
  const TIEProgressEvent& FOnProgress;
  TObject* FSender;
  std::atomic<int64_t> FDone{0};
  int32_t FLast = -1;
};

// Floats a worker's ring of horizontal rows may hold (16 MB).
constexpr uint64_t kRingFloats = uint64_t(4) << 20;

// The separable form of the area-weighted mean for 8-bit samples with 1, 3
// or 4 channels: each source row the destination rows need is brought to
// the destination width once (kept in a small ring of float rows per
// worker), and every destination row is a weighted sum of those rows.
// Agrees with the segment walk below up to the rounding of its sums.
void InterpolateSeparable8(TIEBitmap* Source, TIEBitmap* Dest, int32_t n, bool LinearX, bool LinearY,
                           const TIEProgressEvent& OnProgress, TObject* Sender) {
  const int32_t W = Source->Width(), H = Source->Height(), DW = Dest->Width(), DH = Dest->Height();
  const TAxisWeights hx = AxisWeights(W, DW, LinearX);
  const TAxisWeights vy = AxisWeights(H, DH, LinearY);
  const size_t rowLen = size_t(DW) * size_t(n);
  const std::vector<uint8_t*> srcRows = proc_rows::MemoryRows(Source);
  const std::vector<uint8_t*> dstRows = proc_rows::MemoryRows(Dest);
  const bool threaded = !srcRows.empty() && !dstRows.empty();
  TDestStrips strips(DH, threaded ? IEProcThreadCount(Source) : 1, OnProgress, Sender);
  strips.Run([&](const TIENextStrip& Next) {
        TIERowStrip strip;
        // A strong reduction of a wide image needs more rows per
        // destination row than the ring should hold: then each row is
        // added as soon as it is made (rows shared with the next
        // destination row are made again).
        const bool streaming = uint64_t(vy.N) * rowLen > kRingFloats;
        const size_t ringSize = streaming ? 1 : size_t(vy.N);
        std::vector<float> ring(proc_rows::PlaneSize(int64_t(ringSize), int64_t(rowLen), 1));
        std::vector<int32_t> tags(ringSize, -1);
        std::vector<float> acc(rowLen);
        std::vector<const float*> rows;
        std::vector<float> weights;
        while (Next(strip))
          for (int32_t r = strip.First; r < strip.First + strip.Count; ++r) {
            rows.clear();
            weights.clear();
            if (streaming) std::fill(acc.begin(), acc.end(), 0.0f);
            for (int32_t k = 0; k < vy.N; ++k) {
              const float w = vy.W[size_t(r) * size_t(vy.N) + size_t(k)];
              if (w == 0) continue;
              const int32_t j = vy.Start[size_t(r)] + k;
              const size_t slot = size_t(j) % ringSize;
              float* h = ring.data() + slot * rowLen;
              if (tags[slot] != j) {
                const auto* src =
                    static_cast<const uint8_t*>(srcRows.empty() ? Source->GetScanline(j) : srcRows[size_t(j)]);
                if (!src) throw EIEException("Cannot read a row of the image");
                resample_rows::HorizFloat(src, W, n, h, DW, hx.Start.data(), hx.W.data(), hx.N);
                tags[slot] = j;
              }
              if (streaming) {
                resample_rows::AddFloatRow(h, w, int32_t(rowLen), acc.data());
              } else {
                rows.push_back(h);
                weights.push_back(w);
              }
            }
            auto* out = static_cast<uint8_t*>(dstRows.empty() ? Dest->GetScanline(r) : dstRows[size_t(r)]);
            if (!out) throw EIEException("Cannot write a row of the image");
            if (streaming)
              resample_rows::RoundFloatRow(acc.data(), int32_t(rowLen), out);
            else
              resample_rows::VertFloat(rows.data(), weights.data(), int32_t(rows.size()), int32_t(rowLen), acc.data(),
                                       out);
            strips.RowDone();
          }
  });
  Dest->UnmapAllRows();
}

template <class T>
void Interpolate(TIEBitmap* Source, TIEBitmap* Dest, TIEBitmap* Alpha, int32_t n, bool Bicubic, int32_t Max,
                 const TIEProgressEvent& OnProgress, TObject* Sender) {
  const int32_t W = Source->Width(), H = Source->Height(), DW = Dest->Width(), DH = Dest->Height();
  if (W <= 0 || H <= 0 || DW <= 0 || DH <= 0) return;
  const double rx = double(W) / DW, ry = double(H) / DH;
  const bool enlargeX = rx < 1, enlargeY = ry < 1;
  const std::vector<TSegment> hs = Segments(W, DW);
  const std::vector<TSegment> vs = Segments(H, DH);
  // The first vertical segment of every destination row.
  std::vector<size_t> rowStart(size_t(DH) + 1, vs.size());
  {
    int32_t r = 0;
    rowStart[0] = 0;
    for (size_t k = 0; k < vs.size() && r < DH; ++k)
      if (vs[k].EndsDest) rowStart[size_t(++r)] = k + 1;
  }
  if (Alpha && (n != 3 || Alpha->Width() != W || Alpha->Height() != H || Alpha->PixelFormat() != ie8g))
    Alpha = nullptr;
  const double norm = 1.0 / (rx * ry);
  const bool alphaBlend = Alpha != nullptr && !Bicubic;
  // Sums of weights times samples along each axis unless a cubic is
  // clamped or the alpha weights choose samples.
  if constexpr (sizeof(T) == 1) {
    if ((n == 1 || n == 3 || n == 4) && (Bicubic ? !enlargeX && !enlargeY : !(alphaBlend && enlargeX && enlargeY))) {
      InterpolateSeparable8(Source, Dest, n, enlargeX, enlargeY, OnProgress, Sender);
      return;
    }
  }

  const std::vector<uint8_t*> srcRows = proc_rows::MemoryRows(Source);
  const std::vector<uint8_t*> alphaRows = Alpha ? proc_rows::MemoryRows(Alpha) : std::vector<uint8_t*>();
  const std::vector<uint8_t*> dstRows = proc_rows::MemoryRows(Dest);
  const bool threaded = !srcRows.empty() && !dstRows.empty() && (!Alpha || !alphaRows.empty());
  TDestStrips strips(DH, threaded ? IEProcThreadCount(Source) : 1, OnProgress, Sender);

  strips.Run([&](const TIENextStrip& Next) {
        TIERowStrip strip;
        TRowCache<T> cache(Source, srcRows, W * n, alphaBlend ? Alpha : nullptr, alphaRows);
        std::vector<double> acc(size_t(DW) * size_t(n), 0.0);
        while (Next(strip))
          for (int32_t r = strip.First; r < strip.First + strip.Count; ++r) {
            std::fill(acc.begin(), acc.end(), 0.0);
            for (size_t k = rowStart[size_t(r)]; k < rowStart[size_t(r) + 1]; ++k) {
              const TSegment& v = vs[k];
              const double h = v.Width, fy = v.Frac;
              const int32_t jc = v.Pixel;
              const int32_t up = jc > 0 ? jc - 1 : jc;
              const int32_t down = jc + 1 < H ? jc + 1 : jc;
              const int32_t down2 = jc + 1 >= H - 1 ? down : jc + 2;
              const T* C = cache.Row(jc);
              const T* U = Bicubic && enlargeY ? cache.Row(up) : nullptr;
              const T* D = enlargeY ? cache.Row(down) : nullptr;
              const T* D2 = Bicubic && enlargeY ? cache.Row(down2) : nullptr;
              const double* wc = alphaBlend ? cache.Weights(jc) : nullptr;
              const double* wd = alphaBlend && D ? cache.Weights(down) : nullptr;
              int32_t dx = 0;
              for (const TSegment& s : hs) {
                const int32_t i = s.Pixel;
                const int32_t left = i > 0 ? i - 1 : i, right = i + 1 < W ? i + 1 : i;
                const int32_t right2 = i + 2 < W ? i + 2 : right;
                const double fx = s.Frac;
                const double weight = s.Width * h;
                double* a = acc.data() + size_t(dx) * size_t(n);
                for (int32_t ch = 0; ch < n; ++ch) {
                  auto at = [&](const T* row, int32_t x) { return int32_t(row[size_t(x) * size_t(n) + size_t(ch)]); };
                  double value;
                  if (!enlargeX && !enlargeY) {
                    value = at(C, i);
                  } else if (!Bicubic) {
                    if (enlargeX && !enlargeY) {
                      value = at(C, i) * (1 - fx) + at(C, right) * fx;
                    } else if (!enlargeX) {
                      value = at(C, i) * (1 - fy) + at(D, i) * fy;
                    } else {
                      int32_t p00 = at(C, i), p01 = at(C, right), p10 = at(D, i), p11 = at(D, right);
                      if (alphaBlend) {
                        const double w4[4] = {wc[i], wc[right], wd[i], wd[right]};
                        const double lo = std::min({w4[0], w4[1], w4[2], w4[3]});
                        if (!(w4[0] == w4[1] && w4[1] == w4[2] && w4[2] == w4[3])) {
                          const int32_t p4[4] = {p00, p01, p10, p11};
                          int32_t pick = p00;
                          for (int q = 0; q < 4; ++q)
                            if (w4[q] > lo) pick = p4[q];
                          p00 = p01 = p10 = p11 = pick;
                        }
                      }
                      value = (1 - fy) * ((1 - fx) * p00 + fx * p01) + fy * ((1 - fx) * p10 + fx * p11);
                    }
                  } else if (enlargeX && !enlargeY) {
                    value = IECubicInterpolate(fx, at(C, left), at(C, i), at(C, right), at(C, right2), 0, Max);
                  } else if (!enlargeX) {
                    value = IECubicInterpolate(fy, at(U, i), at(C, i), at(D, i), at(D2, i), 0, Max);
                  } else {
                    auto hc = [&](const T* row) {
                      return RoundClamp(
                          IECubicInterpolate(fx, at(row, left), at(row, i), at(row, right), at(row, right2), 0, Max),
                          Max);
                    };
                    value = IECubicInterpolate(fy, hc(U), hc(C), hc(D), hc(D2), 0, Max);
                  }
                  a[ch] += weight * value;
                }
                if (s.EndsDest) dx = std::min(dx + 1, DW - 1);
              }
            }
            T* out = static_cast<T*>(dstRows.empty() ? Dest->GetScanline(r) : dstRows[size_t(r)]);
            if (!out) throw EIEException("Cannot write a row of the image");
            for (size_t k = 0; k < acc.size(); ++k) out[k] = T(RoundClamp(acc[k] * norm, Max));
            strips.RowDone();
          }
  });
  Dest->UnmapAllRows();
}

int32_t ChannelsOf(TIEPixelFormat f) {
  switch (f) {
    case ie8g: return 1;
    case ie24RGB: return 3;
    case ie32RGB: return 4;
    case ie16g: return 1;
    case ie48RGB: return 3;
    default: return 0;
  }
}

}  // namespace

void IEResampleInterpolated(TIEBitmap* Source, TIEBitmap* Dest, TIEBitmap* Alpha, bool Bicubic,
                            const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Source || !Dest) return;
  const TIEPixelFormat f = Source->PixelFormat();
  if ((f != ie8g && f != ie24RGB && f != ie32RGB) || Dest->PixelFormat() != f) return;
  Interpolate<uint8_t>(Source, Dest, Alpha, ChannelsOf(f), Bicubic, 255, OnProgress, Sender);
}

void IEResampleInterpolated16(TIEBitmap* Source, TIEBitmap* Dest, bool Bicubic, const TIEProgressEvent& OnProgress,
                              TObject* Sender) {
  if (!Source || !Dest) return;
  const TIEPixelFormat f = Source->PixelFormat();
  if ((f != ie16g && f != ie48RGB) || Dest->PixelFormat() != f) return;
  Interpolate<uint16_t>(Source, Dest, nullptr, ChannelsOf(f), Bicubic, 65535, OnProgress, Sender);
}
