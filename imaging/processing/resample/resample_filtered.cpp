// The separable resampler: contributor lists of the filter kernels with
// integer weights, a horizontal pass into a work plane and a vertical pass
// out of it, both split over the worker pool for images in memory; and the
// dispatcher IEResampleFiltered that sends each filter and format to its
// worker.
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/resample_kernels.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/resample/resample_rows.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Weights are kept in 1/65536 units: with coarser ones every weight of a
// strong reduction (more than a few hundred times) rounds to 0.
constexpr double kWeightOne = 65536.0;

struct TContrib {
  int32_t Index;
  int32_t Weight;
};
struct TContribList {
  std::vector<TContrib> Items;
  int64_t Sum = 0;
};

// The spacing of destination samples in source samples along one side.
struct TAxis {
  int32_t SrcSize;
  double Scale;  // destination samples a source sample
  double Width;  // half-width of the kernel in source samples
  double FilterScale;
  TAxis(int32_t Src, int32_t Dst, const TIEResampleKernel& K)
      : SrcSize(Src),
        Scale((Src == 1 || Dst == 1) ? double(Dst) / Src : double(Dst - 1) / (Src - 1)),
        Width(Scale < 1 ? K.Support / Scale : K.Support),
        FilterScale(Scale < 1 ? Scale : 1.0) {}
};

// The list of destination sample i: the source samples and their weights.
void BuildContrib(const TAxis& A, const TIEResampleKernel& K, int32_t i, TContribList& l) {
  const double c = i / A.Scale;
  const int64_t lo = int64_t(std::floor(c - A.Width)), hi = int64_t(std::ceil(c + A.Width));
  l.Items.reserve(size_t(hi - lo + 1));
  for (int64_t j = lo; j <= hi; ++j) {
    const int32_t weight = int32_t(std::nearbyint(K.f((c - double(j)) * A.FilterScale) * kWeightOne * A.FilterScale));
    if (weight == 0) continue;
    // Mirrored at the edges, then kept inside for very small sources.
    int64_t m = j < 0 ? -j : (j >= A.SrcSize ? 2 * int64_t(A.SrcSize) - 1 - j : j);
    m = std::clamp<int64_t>(m, 0, A.SrcSize - 1);
    l.Items.push_back({int32_t(m), weight});
    l.Sum += weight;
  }
  // No weight survived: the nearest source sample stands in.
  if (l.Items.empty()) {
    l.Items.push_back({int32_t(std::clamp<int64_t>(std::llround(c), 0, A.SrcSize - 1)), int32_t(kWeightOne)});
    l.Sum = int64_t(kWeightOne);
  }
}

// The lists of both sides, one per destination column and one per
// destination row. The kernel is evaluated a few times for every list (a
// Lanczos reduction of a large photograph calls the sine a hundred
// thousand times), which on one thread would leave the others idle for a
// tenth of the call: the lists are shared out over Workers threads, each
// made on its own, so that they are the same whichever thread makes them.
void BuildContribs(int32_t sw, int32_t sh, int32_t dw, int32_t dh, const TIEResampleKernel& K, int32_t Workers,
                   std::vector<TContribList>& Horiz, std::vector<TContribList>& Vert) {
  const TAxis h(sw, dw, K), v(sh, dh, K);
  Horiz.assign(size_t(dw), TContribList());
  Vert.assign(size_t(dh), TContribList());
  IERunRowQueue(dw + dh, Workers, [&](const TIENextStrip& Next) {
    TIERowStrip strip;
    while (Next(strip))
      for (int32_t i = strip.First; i < strip.First + strip.Count; ++i)
        if (i < dw)
          BuildContrib(h, K, i, Horiz[size_t(i)]);
        else
          BuildContrib(v, K, i - dw, Vert[size_t(i - dw)]);
  });
}

template <class T>
inline T ClampSample(int64_t v, int64_t Max) {
  return T(v < 0 ? 0 : (v > Max ? Max : v));
}

// Accumulated value divided by the weights (a zero sum counts as one unit).
inline int64_t Divide(int64_t acc, int64_t sum) { return sum != 0 ? acc / sum : acc / int64_t(kWeightOne); }

// The row loops divide by a positive sum: a list whose weights add up to
// less than zero has them all turned round (the same quotient), and a
// zero sum counts as one unit.
inline int32_t SumSign(const TContribList& l) { return l.Sum < 0 ? -1 : 1; }
inline resample_rows::TDivisor ListDivisor(const TContribList& l) {
  return resample_rows::MakeDivisor(l.Sum != 0 ? l.Sum * SumSign(l) : int64_t(kWeightOne));
}

// Progress of the two passes, in steps of the source height plus the
// destination height.
struct TPassProgress {
  TPassProgress(const TIEProgressEvent& Event, TObject* Owner, int32_t sh, int32_t dh)
      : OnProgress(Event), Sender(Owner), Step(100.0 / (double(sh) + dh + 0.5)) {}
  void Poll() { ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(Step * double(RowsDone.load()))), Last); }

  const TIEProgressEvent& OnProgress;
  TObject* Sender;
  const double Step;
  std::atomic<int64_t> RowsDone{0};
  int32_t Last = -1;
};

// One pass over the rows of Image, shared out over the worker pool in small
// strips when its rows lie in memory (one strip otherwise). Every task calls
// MakeRow() once for a row worker with scratch of its own, and hands that
// worker (y, the row's pixels or null) for each row of its strips in order.
template <class MakeRow>
void RunPass(TIEBitmap* Image, TPassProgress& Progress, const MakeRow& makeRow) {
  const std::vector<uint8_t*> rows = proc_rows::MemoryRows(Image);
  const int32_t workers = rows.empty() ? 1 : IEProcThreadCount(Image);
  IERunRowQueue(
      Image->Height(), workers,
      [&](const TIENextStrip& Next) {
        auto row = makeRow();
        TIERowStrip strip;
        while (Next(strip))
          for (int32_t y = strip.First; y < strip.First + strip.Count; ++y) {
            row(y, rows.empty() ? Image->GetScanline(y) : rows[size_t(y)]);
            ++Progress.RowsDone;
            if (workers == 1) Progress.Poll();  // one task runs on the calling thread
          }
      },
      [&] { Progress.Poll(); });
}

// Items of one step of the work that the tasks of one pool call share:
// each task takes items from a shared counter and then waits until those
// the others took are done, so that the tasks go on to the next step
// together without a pool call (and a wake of its threads) a step. A task
// that fails marks the work failed, which ends the waits of the others.
class TSharedStep {
 public:
  TSharedStep(int32_t Count, std::atomic<bool>& Failed) : fCount(Count), fFailed(Failed) {}
  // Fn(i) for the items this task takes; false when a task failed.
  template <class Fn>
  bool Work(Fn&& F) {
    for (int32_t i; (i = fNext.fetch_add(1, std::memory_order_relaxed)) < fCount;) {
      try {
        F(i);
      } catch (...) {
        fFailed.store(true);
        throw;
      }
      fDone.fetch_add(1, std::memory_order_release);
    }
    while (fDone.load(std::memory_order_acquire) < fCount) {
      if (fFailed.load()) return false;
      std::this_thread::yield();
    }
    return !fFailed.load();
  }

 private:
  const int32_t fCount;
  std::atomic<bool>& fFailed;
  std::atomic<int32_t> fNext{0}, fDone{0};
};

inline void RaiseTo(std::atomic<int32_t>& A, int32_t V) {
  for (int32_t now = A.load(std::memory_order_relaxed); now < V && !A.compare_exchange_weak(now, V);) {
  }
}

// The span of source samples a list reaches, first to last.
int32_t ListSpan(const TContribList& l) {
  int32_t a = INT32_MAX, b = 0;
  for (const TContrib& c : l.Items) {
    a = std::min(a, c.Index);
    b = std::max(b, c.Index);
  }
  return b - a + 1;
}

// Whether every weighted sum of the list stays in 32 bits for samples up
// to Max (a thousandfold reduction has thousands of small weights).
bool ListFitsInt32(const TContribList& l, int64_t Max) {
  int64_t sum = 0;
  for (const TContrib& c : l.Items) sum += c.Weight < 0 ? -int64_t(c.Weight) : int64_t(c.Weight);
  return sum * Max < INT32_MAX && (l.Sum < 0 ? -l.Sum : l.Sum) * Max < INT32_MAX;
}

// The two passes over 8-bit samples with 32-bit sums: the horizontal lists
// padded to one length (zero weights) so that the row loop has no per-pixel
// bookkeeping. Same results as the general form below. False, with the
// lists made, when a sum could need more than 32 bits.
//
// Everything runs in one pool call: the weight lists, the tables of the
// horizontal step made from them, then the passes, each a step the tasks
// share (TSharedStep), so that no thread waits for one doing the set-up
// alone and the threads wake once a call.
bool SeparableResample8(TIEBitmap* Source, TIEBitmap* Dest, const TIEResampleKernel& K, int32_t C,
                        const TIEProgressEvent& OnProgress, TObject* Sender, std::vector<TContribList>& horiz,
                        std::vector<TContribList>& vert) {
  const int32_t sw = Source->Width(), sh = Source->Height();
  const int32_t dw = Dest->Width(), dh = Dest->Height();
  const std::vector<uint8_t*> srcRows = proc_rows::MemoryRows(Source);
  const std::vector<uint8_t*> dstRows = srcRows.empty() ? std::vector<uint8_t*>() : proc_rows::MemoryRows(Dest);
  // Threads when both images lie in memory and either is large enough.
  const int32_t workers = dstRows.empty() ? 1 : std::max(IEProcThreadCount(Source), IEProcThreadCount(Dest));
  const TAxis hAxis(sw, dw, K), vAxis(sh, dh, K);
  horiz.assign(size_t(dw), TContribList());
  vert.assign(size_t(dh), TContribList());

  // The lists, and what the tables need of them: the most taps of a
  // horizontal list (n), the widest reach of a horizontal list and of a
  // vertical one, and whether the sums fit.
  constexpr int32_t kListsAStep = 32;
  std::atomic<bool> failed{false};
  TSharedStep listStep((dw + dh + kListsAStep - 1) / kListsAStep, failed);
  std::atomic<int32_t> nMax{1}, hSpan{1}, vSpan{1};
  std::atomic<bool> fits{true};
  auto makeLists = [&](int32_t Step) {
    int32_t n = 1, hs = 1, vs = 1;
    bool ok = true;
    for (int32_t i = Step * kListsAStep; i < std::min(dw + dh, (Step + 1) * kListsAStep); ++i) {
      TContribList& l = i < dw ? horiz[size_t(i)] : vert[size_t(i - dw)];
      BuildContrib(i < dw ? hAxis : vAxis, K, i < dw ? i : i - dw, l);
      ok = ok && ListFitsInt32(l, 255);
      if (i < dw) {
        n = std::max(n, int32_t(l.Items.size()));
        hs = std::max(hs, ListSpan(l));
      } else {
        vs = std::max(vs, ListSpan(l));
      }
    }
    RaiseTo(nMax, n);
    RaiseTo(hSpan, hs);
    RaiseTo(vSpan, vs);
    if (!ok) fits.store(false);
  };

  // The tables, made room for before the call: a list has fewer taps, and
  // reaches over fewer source samples, than its kernel's whole width plus
  // two (mirrored samples fall inside that reach).
  const int64_t tapsBound = int64_t(2 * hAxis.Width) + 4;
  std::unique_ptr<int32_t[]> idx(new int32_t[proc_rows::PlaneSize(dw, tapsBound, 1)]);
  std::unique_ptr<int32_t[]> wts(new int32_t[proc_rows::PlaneSize(dw, tapsBound, 1)]);
  std::vector<resample_rows::TDivisor> div(static_cast<size_t>(dw));
  // The dense form: every list as one run of source pixels with 16-bit
  // weights (repeated mirror pixels merged), when the weights fit, which
  // they do for reductions of about half and more.
  std::vector<int32_t> denseStart(static_cast<size_t>(dw));
  std::unique_ptr<int16_t[]> denseWts(new int16_t[proc_rows::PlaneSize(dw, tapsBound + 3, 1)]);
  std::atomic<int32_t> wide{0};
  constexpr int32_t kColumnsAStep = 64;
  TSharedStep tableStep((dw + kColumnsAStep - 1) / kColumnsAStep, failed);
  // What the lists give, once they are done: the padded length of the
  // lists, the dense length, the reach of the vertical ones.
  struct TShape {
    int32_t N, N4, VertSpan;
  };
  auto shape = [&] { return TShape{nMax.load(), (hSpan.load() + 3) / 4 * 4, vSpan.load()}; };
  auto makeTables = [&](int32_t Step, int32_t n, int32_t n4) {
    std::vector<int32_t> merged(static_cast<size_t>(n4));
    int32_t w = 0;
    for (size_t x = size_t(Step) * kColumnsAStep; x < std::min(size_t(dw), size_t(Step + 1) * kColumnsAStep); ++x) {
      const TContribList& l = horiz[x];
      for (size_t k = 0; k < size_t(n); ++k) {
        const TContrib& c = l.Items[k < l.Items.size() ? k : 0];
        idx[x * size_t(n) + k] = c.Index;
        wts[x * size_t(n) + k] = k < l.Items.size() ? c.Weight * SumSign(l) : 0;
      }
      div[x] = ListDivisor(l);
      if (n4 > sw) continue;
      int32_t a = INT32_MAX;
      for (const TContrib& c : l.Items) a = std::min(a, c.Index);
      a = std::min(a, sw - n4);
      std::fill(merged.begin(), merged.end(), 0);
      for (const TContrib& c : l.Items) merged[size_t(c.Index - a)] += c.Weight * SumSign(l);
      denseStart[x] = a;
      for (size_t k = 0; k < size_t(n4); ++k) {
        if (merged[k] < INT16_MIN || merged[k] > INT16_MAX) denseStart[x] = -1;
        denseWts[x * size_t(n4) + k] = int16_t(merged[k]);
      }
      if (denseStart[x] < 0) ++w;
    }
    wide += w;
  };
  // Mostly mirror pixels whose weights need more than 16 bits (an
  // enlargement, weights up to one whole unit): the plain lists.
  auto useDense = [&](const TShape& Shape) { return Shape.N4 <= sw && int64_t(wide.load()) * 8 <= dw; };
  const size_t planeRow = size_t(dw) * size_t(C);
  auto horizRow = [&](const uint8_t* row, uint8_t* out, int32_t n, int32_t n4, bool dense) {
    if (!row) throw EIEException("Cannot read a row of the image");
    if (dense)
      resample_rows::HorizIntDense(row, sw, C, out, dw, denseStart.data(), denseWts.get(), n4, idx.get(), wts.get(), n,
                                   div.data());
    else
      resample_rows::HorizInt(row, sw, C, out, dw, idx.get(), wts.get(), n, div.data());
  };

  // The two passes run together, band by band of destination rows: each
  // task keeps the horizontally filtered rows its destination rows need in
  // a ring of its own, small enough to stay in the core's cache, instead of
  // a work plane of the destination width by the whole source height that
  // every pass wrote to and read back from memory. A band filters again
  // only the few rows it shares with the band above; every filtered row is
  // the same bytes whichever band makes it.
  //
  // A strong reduction of the height, where the runs of the tasks (below)
  // would share most of their rows (more than a quarter of a run of an
  // eighth of a task's share), runs the passes one after the other over a
  // whole work plane instead, after the call.
  auto planeNeeded = [&](const TShape& Shape) {
    return workers > 1 && std::min({dh, workers * 8, sh / (4 * Shape.VertSpan)}) < workers;
  };
  // Each task owns a run of neighbouring bands and works down it, so that
  // the rows a band shares with the one before are still in its ring; a
  // task whose run is done takes the upper half of the longest run left and
  // works down that, so that one held up on a busy machine does not hold up
  // the call, and rows are filtered twice only where a run is split. Many
  // small bands: what a task holds up when the machine stops it is one
  // band, and the tasks end close together.
  const int32_t bands = workers == 1 ? 1 : std::min(dh, workers * 32);
  std::mutex runsLock;
  std::vector<std::pair<int32_t, int32_t>> runs(static_cast<size_t>(workers));  // bands [first, end) left
  for (int32_t t = 0; t < workers; ++t)
    runs[size_t(t)] = {int32_t(int64_t(bands) * t / workers), int32_t(int64_t(bands) * (t + 1) / workers)};
  auto takeBand = [&](int32_t Task) {
    std::lock_guard<std::mutex> hold(runsLock);
    std::pair<int32_t, int32_t>& own = runs[size_t(Task)];
    if (own.first < own.second) return own.first++;
    auto longest = std::max_element(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
      return a.second - a.first < b.second - b.first;
    });
    const int32_t left = longest->second - longest->first;
    if (left <= 0) return -1;
    const int32_t mid = longest->first + left / 2;  // its owner keeps [first, mid)
    own = {mid + 1, longest->second};
    longest->second = mid;
    return mid;
  };
  TPassProgress progress(OnProgress, Sender, sh, dh);
  IERunStrips(
      workers,
      [&](int32_t task) {
        if (!listStep.Work(makeLists) || !fits.load()) return;
        const TShape sp = shape();
        if (!tableStep.Work([&](int32_t Step) { makeTables(Step, sp.N, sp.N4); })) return;
        const bool dense = useDense(sp);
        if (planeNeeded(sp)) return;  // the work plane, after this call
        // Rows of one list lie within VertSpan of each other: in a ring
        // this long they never take each other's slot.
        const int32_t ring = std::min(sp.VertSpan + 2, sh);
        std::unique_ptr<uint8_t[]> cache(new uint8_t[proc_rows::PlaneSize(ring, dw, C)]);
        std::vector<int32_t> tag(size_t(ring), -1);
        std::vector<int32_t> acc(planeRow), w;
        std::vector<const uint8_t*> rows;
        for (int32_t band; (band = takeBand(task)) >= 0;) {
          const int32_t y0 = int32_t(int64_t(dh) * band / bands), y1 = int32_t(int64_t(dh) * (band + 1) / bands);
          for (int32_t y = y0; y < y1; ++y) {
            const TContribList& l = vert[size_t(y)];
            rows.clear();
            w.clear();
            for (const TContrib& c : l.Items) {
              uint8_t* slot = cache.get() + size_t(c.Index % ring) * planeRow;
              if (tag[size_t(c.Index % ring)] != c.Index) {
                tag[size_t(c.Index % ring)] = c.Index;
                horizRow(static_cast<const uint8_t*>(srcRows.empty() ? Source->GetScanline(c.Index)
                                                                     : srcRows[size_t(c.Index)]),
                         slot, sp.N, sp.N4, dense);
              }
              rows.push_back(slot);
              w.push_back(c.Weight * SumSign(l));
            }
            auto* out = static_cast<uint8_t*>(dstRows.empty() ? Dest->GetScanline(y) : dstRows[size_t(y)]);
            if (!out) throw EIEException("Cannot write a row of the image");
            resample_rows::VertInt(rows.data(), w.data(), int32_t(w.size()), int32_t(planeRow), ListDivisor(l),
                                   acc.data(), out);
            // Progress counts the source rows as the bands pass over them
            // (each band its share, once) and one step a destination row.
            const int64_t below = int64_t(sh) * y / dh, upTo = int64_t(sh) * (y + 1) / dh;
            progress.RowsDone += 1 + (upTo - below);
            if (workers == 1) progress.Poll();
          }
        }
      },
      [&] { progress.Poll(); });
  if (!fits.load()) return false;
  const TShape sp = shape();
  if (planeNeeded(sp)) {
    const bool dense = useDense(sp);
    std::unique_ptr<uint8_t[]> plane(new uint8_t[proc_rows::PlaneSize(dw, sh, C)]);
    RunPass(Source, progress, [&] {
      return [&](int32_t y, void* pixels) {
        horizRow(static_cast<const uint8_t*>(pixels), plane.get() + size_t(y) * planeRow, sp.N, sp.N4, dense);
      };
    });
    RunPass(Dest, progress, [&] {
      return [&, acc = std::vector<int32_t>(planeRow), rows = std::vector<const uint8_t*>(),
              w = std::vector<int32_t>()](int32_t y, void* pixels) mutable {
        const TContribList& l = vert[size_t(y)];
        rows.clear();
        w.clear();
        for (const TContrib& c : l.Items) {
          rows.push_back(plane.get() + size_t(c.Index) * planeRow);
          w.push_back(c.Weight * SumSign(l));
        }
        auto* out = static_cast<uint8_t*>(pixels);
        if (!out) throw EIEException("Cannot write a row of the image");
        resample_rows::VertInt(rows.data(), w.data(), int32_t(w.size()), int32_t(planeRow), ListDivisor(l),
                               acc.data(), out);
      };
    });
  }
  Dest->UnmapAllRows();
  return true;
}

// The two passes over samples of type T with C channels (Max: the largest
// sample). Rows of 1-bit sources arrive already expanded to bytes.
template <class T, int C>
void SeparableResample(TIEBitmap* Source, TIEBitmap* Dest, const TIEResampleKernel& K, int64_t Max,
                       const TIEProgressEvent& OnProgress, TObject* Sender) {
  const int32_t sw = Source->Width(), sh = Source->Height();
  const int32_t dw = Dest->Width(), dh = Dest->Height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  std::vector<TContribList> horiz, vert;
  if constexpr (sizeof(T) == 1) {
    if (SeparableResample8(Source, Dest, K, C, OnProgress, Sender, horiz, vert)) return;
  } else {
    BuildContribs(sw, sh, dw, dh, K, std::max(IEProcThreadCount(Source), IEProcThreadCount(Dest)), horiz, vert);
  }
  std::vector<T> plane(proc_rows::PlaneSize(dw, sh, C));
  const size_t planeRow = size_t(dw) * C;

  TPassProgress progress(OnProgress, Sender, sh, dh);
  // Horizontal pass.
  RunPass(Source, progress, [&] {
    return [&](int32_t y, void* pixels) {
      const T* row = static_cast<const T*>(pixels);
      if (!row) throw EIEException("Cannot read a row of the image");
      T* out = plane.data() + size_t(y) * planeRow;
      for (int32_t x = 0; x < dw; ++x) {
        const TContribList& l = horiz[size_t(x)];
        int64_t acc[C] = {};
        for (const TContrib& c : l.Items) {
          const T* px = row + size_t(c.Index) * C;
          for (int ch = 0; ch < C; ++ch) acc[ch] += int64_t(c.Weight) * px[ch];
        }
        for (int ch = 0; ch < C; ++ch) out[size_t(x) * C + ch] = ClampSample<T>(Divide(acc[ch], l.Sum), Max);
      }
    };
  });
  // Vertical pass.
  RunPass(Dest, progress, [&] {
    return [&, acc = std::vector<int64_t>(planeRow)](int32_t y, void* pixels) mutable {
      std::fill(acc.begin(), acc.end(), 0);
      const TContribList& l = vert[size_t(y)];
      for (const TContrib& c : l.Items) {
        const T* in = plane.data() + size_t(c.Index) * planeRow;
        for (size_t i = 0; i < planeRow; ++i) acc[i] += int64_t(c.Weight) * in[i];
      }
      T* out = static_cast<T*>(pixels);
      if (!out) throw EIEException("Cannot write a row of the image");
      for (size_t i = 0; i < planeRow; ++i) out[i] = ClampSample<T>(Divide(acc[i], l.Sum), Max);
    };
  });
  Dest->UnmapAllRows();
}

TResampleFilter DefaultFilter() { return IEGetGlobalSettings()->DefaultResampleFilter(); }

// The filters of the platform scaler that this platform lacks, mapped to
// the nearest of our own.
TResampleFilter ScalerFilter(TResampleFilter Filter) {
  switch (Filter) {
    case rfWICNearestNeighbor: return rfNone;
    case rfWICLinear: return rfBilinear;
    case rfWICCubic: return rfBicubic;
    case rfWICFant: return rfFastLinear;
    default: return Filter;
  }
}

// The high-quality cubic is the separable resampler with the cubic kernel,
// whose support widens on reduction; the plain cubic interpolates.
bool IsKernel(TResampleFilter Filter) {
  return (Filter >= rfTriangle && Filter <= rfLinear) || Filter == rfWICCubicHQ;
}

// ie1g rows expanded to one byte a pixel (set bit 255).
std::unique_ptr<TIEBitmap> ExpandBits(TIEBitmap* Source) {
  auto grey = std::make_unique<TIEBitmap>();
  if (!grey->Allocate(Source->Width(), Source->Height(), ie8g, -1, 255))
    throw EIEException("Not enough memory for the work image");
  std::vector<uint8_t> row(size_t(Source->Width()));
  for (int32_t y = 0; y < Source->Height(); ++y) {
    const auto* bits = static_cast<const uint8_t*>(Source->GetScanline(y));
    if (!bits) throw EIEException("Cannot read a row of the image");
    for (int32_t x = 0; x < Source->Width(); ++x) row[size_t(x)] = (bits[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    auto* out = static_cast<uint8_t*>(grey->GetScanline(y));
    std::copy(row.begin(), row.end(), out);
  }
  grey->UnmapAllRows();
  return grey;
}

}  // namespace

void IEResampleFiltered(TIEBitmap* Source, TIEBitmap* Dest, TIEBitmap* SourceAlpha, TResampleFilter Filter,
                        const TIEProgressEvent& OnProgress, TObject* Sender, const TRect* SourceRect) {
  if (!Source || !Dest || Source->Width() <= 0 || Source->Height() <= 0 || Dest->Width() <= 0 ||
      Dest->Height() <= 0)
    return;
  if (Source->Width() == 1 && Source->Height() == 1) {
    IEFillFromSinglePixel(Source, Dest);
    return;
  }
  Filter = ScalerFilter(Filter);
  const TIEPixelFormat sf = Source->PixelFormat(), df = Dest->PixelFormat();
  if (Filter == rfBilinear || Filter == rfBicubic) {
    if ((sf == ie8g || sf == ie24RGB || sf == ie32RGB) && df == sf) {
      IEResampleInterpolated(Source, Dest, SourceAlpha, Filter == rfBicubic, OnProgress, Sender);
      return;
    }
    if ((sf == ie48RGB || sf == ie16g) && df == sf) {
      IEResampleInterpolated16(Source, Dest, Filter == rfBicubic, OnProgress, Sender);
      return;
    }
    Filter = ScalerFilter(DefaultFilter());
  }
  // Grey stays grey: the projections of a grey image average its areas, as
  // rfFastLinear does, rather than turning it black and white.
  if (sf == ie8g && df == ie8g) {
    IEResampleSeparable(Source, Dest, Filter, SourceRect);
    return;
  }
  if (sf == ie16g && df == ie16g) {
    IEResampleSeparable16(Source, Dest, Filter);
    return;
  }
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* work = Source;
  if (sf != ie24RGB) {
    copy = std::make_unique<TIEBitmap>();
    if (!copy->Allocate(Source->Width(), Source->Height(), ie24RGB, -1, 255))
      throw EIEException("Not enough memory for the work image");
    copy->CopyAndConvertFormat(Source);
    work = copy.get();
  }
  if (Filter == rfProjectBW || Filter == rfProjectWB) {
    IEProject24To1Bit(work, Dest, Filter == rfProjectWB, OnProgress, Sender);
    return;
  }
  if (Dest->PixelFormat() != ie24RGB) {
    Dest->Allocate(Dest->Width(), Dest->Height(), ie24RGB, -1, 255);
  }
  if (Filter == rfFastLinear) {
    IEResampleFastLinear24(work, Dest, OnProgress, Sender, SourceRect);
  } else if (Filter == rfBilinear || Filter == rfBicubic) {
    IEResampleInterpolated(work, Dest, copy ? nullptr : SourceAlpha, Filter == rfBicubic, OnProgress, Sender);
  } else if (IsKernel(Filter)) {
    SeparableResample<uint8_t, 3>(work, Dest, IEResampleKernel(Filter), 255, OnProgress, Sender);
  } else {
    IEStretchNearest(work, Dest, OnProgress, Sender);
  }
}

namespace {

// The one-channel resampler of 8-bit (T uint8_t) and 16-bit grey images.
template <class T>
void ResampleGrey(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter, const TRect* SourceRect) {
  constexpr bool wide = sizeof(T) == 2;
  const TIEPixelFormat format = wide ? ie16g : ie8g;
  if (!Source || !Dest || Source->PixelFormat() != format || Dest->PixelFormat() != format) return;
  if (Source->Width() <= 0 || Source->Height() <= 0 || Dest->Width() <= 0 || Dest->Height() <= 0) return;
  if (Source->Width() == 1 && Source->Height() == 1) {
    IEFillFromSinglePixel(Source, Dest);
    return;
  }
  Filter = ScalerFilter(Filter);
  const TIEProgressEvent none;
  if (Filter == rfBilinear || Filter == rfBicubic) {
    if constexpr (wide)
      IEResampleInterpolated16(Source, Dest, Filter == rfBicubic, none, nullptr);
    else
      IEResampleInterpolated(Source, Dest, Source->AlphaChannelOpt(), Filter == rfBicubic, none, nullptr);
  } else if (Filter == rfFastLinear || Filter == rfProjectBW || Filter == rfProjectWB) {
    if constexpr (wide)
      IEResampleFastLinear16(Source, Dest, none, nullptr);
    else
      IEResampleFastLinear8(Source, Dest, none, nullptr, SourceRect);
  } else if (IsKernel(Filter)) {
    SeparableResample<T, 1>(Source, Dest, IEResampleKernel(Filter), wide ? 65535 : 255, none, nullptr);
  } else {
    IEStretchNearest(Source, Dest, none, nullptr);
  }
}

}  // namespace

void IEResampleSeparable(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter, const TRect* SourceRect) {
  ResampleGrey<uint8_t>(Source, Dest, Filter, SourceRect);
}

void IEResampleSeparable16(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter) {
  ResampleGrey<uint16_t>(Source, Dest, Filter, nullptr);
}

void IEResample1Bit(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter) {
  if (!Source || !Dest || Source->PixelFormat() != ie1g) return;
  if (Source->Width() <= 0 || Source->Height() <= 0 || Dest->Width() <= 0 || Dest->Height() <= 0) return;
  Filter = ScalerFilter(Filter);
  const TIEProgressEvent none;
  if (Filter == rfProjectBW || Filter == rfProjectWB) {
    IEProject1Bit(Source, Dest, Filter == rfProjectWB, none, nullptr);
    return;
  }
  if (Dest->PixelFormat() != ie24RGB) Dest->Allocate(Dest->Width(), Dest->Height(), ie24RGB, -1, 255);
  if (Source->Width() == 1 && Source->Height() == 1) {
    IEFillFromSinglePixel(Source, Dest);
    return;
  }
  if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic) {
    IEResample1BitToGray(Source, Dest, none, nullptr);
    return;
  }
  if (!IsKernel(Filter)) {
    // Nearest neighbour, then the bits become grey pixels.
    TIEBitmap bits(Dest->Width(), Dest->Height(), ie1g, -1);
    IEStretchNearest(Source, &bits, none, nullptr);
    Dest->CopyAndConvertFormat(&bits);
    return;
  }
  std::unique_ptr<TIEBitmap> grey = ExpandBits(Source);
  TIEBitmap out;
  if (!out.Allocate(Dest->Width(), Dest->Height(), ie8g, -1, 255))
    throw EIEException("Not enough memory for the work image");
  SeparableResample<uint8_t, 1>(grey.get(), &out, IEResampleKernel(Filter), 255, none, nullptr);
  for (int32_t y = 0; y < Dest->Height(); ++y) {
    const auto* g = static_cast<const uint8_t*>(out.GetScanline(y));
    auto* d = static_cast<TRGB*>(Dest->GetScanline(y));
    for (int32_t x = 0; x < Dest->Width(); ++x) d[x] = TRGB{g[x], g[x], g[x]};
  }
  Dest->UnmapAllRows();
}
