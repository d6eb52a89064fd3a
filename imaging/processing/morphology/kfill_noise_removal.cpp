#include "imaging/processing/morphology/kfill_noise_removal.h"

#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace {

struct TKFill {
  int32_t W = 0, H = 0, kMax = 3;
  std::vector<uint8_t> v;  // the work image, W x H
  int32_t lower = 1, upper = 254;
  std::vector<std::vector<uint8_t>> tableBlack, tableWhite;  // index k
  // Perimeter offsets of each window size, relative to the top-left corner.
  std::vector<std::vector<std::pair<int32_t, int32_t>>> ring;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> runs;  // per row

  uint8_t& At(int32_t x, int32_t y) { return v[size_t(y) * size_t(W) + size_t(std::clamp(x, 0, W - 1))]; }

  bool Fillable(int32_t x, int32_t y, bool black) { return black ? At(x, y) > lower : At(x, y) < upper; }
  bool OtherColour(int32_t x, int32_t y, bool black) { return black ? At(x, y) < lower : At(x, y) > upper; }

  int32_t MaxK(int32_t x, int32_t y, bool black) {
    if (!Fillable(x, y, black)) return 0;
    if (kMax == 3) return 3;
    for (int32_t f = 4; f <= kMax; ++f) {
      const int32_t lo = f % 2 ? (f - 3) / 2 : (f - 4) / 2, hi = f % 2 ? (f - 3) / 2 : (f - 2) / 2;
      if (x - lo <= 0 || y - lo <= 0 || x + hi >= W - 1 || y + hi >= H - 1) return f - 1;
      for (int32_t cy = y - lo; cy <= y + hi; ++cy)
        for (int32_t cx = x - lo; cx <= x + hi; ++cx)
          if (OtherColour(cx, cy, black)) return f - 1;
    }
    return kMax;
  }

  static int32_t Before(int32_t k) { return k % 2 ? (k - 1) / 2 : (k - 2) / 2; }

  uint32_t Pattern(int32_t k, int32_t x, int32_t y, bool black) {
    const int32_t x0 = x - Before(k), y0 = y - Before(k);
    uint32_t bits = 0;
    const auto& r = ring[size_t(k)];
    for (size_t i = 0; i < r.size(); ++i) {
      const uint8_t p = At(x0 + r[i].first, y0 + r[i].second);
      if (black ? p >= lower : p > upper) bits |= 1u << i;
    }
    return bits;
  }

  void Core(int32_t k, int32_t x, int32_t y, bool black) {
    const int32_t x0 = x - Before(k) + 1, y0 = y - Before(k) + 1;
    for (int32_t cy = y0; cy < y0 + k - 2; ++cy)
      for (int32_t cx = x0; cx < x0 + k - 2; ++cx) {
        uint8_t& p = At(cx, cy);
        if (black && p > lower) p = uint8_t(lower);
        if (!black && p < upper) p = uint8_t(upper);
      }
  }

  // One kFill test; true when a core was filled. With Deferred (3 x 3
  // windows only) the pixel to fill is recorded instead of written.
  bool Test(int32_t x, int32_t y, bool black, std::vector<int32_t>* Deferred) {
    const int32_t K = MaxK(x, y, black);
    if (K == 0) return false;
    for (int32_t k = K; k >= std::max(3, K - 1); --k) {
      const auto& t = black ? tableBlack[size_t(k)] : tableWhite[size_t(k)];
      if (t[Pattern(k, x, y, black)]) {
        if (Deferred)
          Deferred->push_back(y * W + x);
        else
          Core(k, x, y, black);
        return true;
      }
    }
    return false;
  }

  // Rows y0 .. y1 - 1 of the first pass.
  int64_t FirstRows(int32_t y0, int32_t y1, std::vector<int32_t>* Deferred) {
    int64_t fills = 0;
    for (int32_t y = y0; y < y1; ++y) {
      auto& rr = runs[size_t(y)];
      bool inRun = false;
      for (int32_t x = 1; x <= W - 2; ++x) {
        const bool member = At(x, y) > lower;
        if (member && !inRun) {
          if (rr.empty() || x - rr.back().second > 4) rr.push_back({x, x});
          inRun = true;
        } else if (!member && inRun) {
          rr.back().second = x - 1;
          inRun = false;
        }
        if (Test(x, y, true, Deferred)) ++fills;
      }
      if (!rr.empty()) rr.back().second = W - 1;
    }
    return fills;
  }

  int64_t NextRows(int32_t y0, int32_t y1, bool black, std::vector<int32_t>* Deferred) {
    int64_t fills = 0;
    for (int32_t y = y0; y < y1; ++y) {
      int32_t x = 1;
      for (const auto& [s, e] : runs[size_t(y)]) {
        const int32_t to = std::min(W - 2, e + kMax - 2);
        for (x = std::max(x, s - kMax + 2); x <= to; ++x)
          if (Test(x, y, black, Deferred)) ++fills;
      }
    }
    return fills;
  }

  // One pass over the interior rows. With 3 x 3 windows a pass reads
  // nothing that its own fills change (a filled pixel still reads as its
  // old colour until the thresholds move, and each pixel is tested once),
  // so its rows run in strips and the fills are written after all of them.
  // Larger windows fill cores that later tests of the pass look at: one
  // strip, written at once.
  int64_t Pass(bool first, bool black) {
    if (first) runs.assign(size_t(H), {});
    const int32_t rows = H - 2;
    const std::vector<TIERowStrip> strips = IESplitRows(rows, kMax == 3 ? IEProcThreadCountFor(int64_t(W) * H) : 1);
    if (strips.size() <= 1) return first ? FirstRows(1, H - 1, nullptr) : NextRows(1, H - 1, black, nullptr);
    std::vector<std::vector<int32_t>> fills(strips.size());
    std::vector<int64_t> counts(strips.size(), 0);
    IERunStrips(int32_t(strips.size()), [&](int32_t i) {
      const TIERowStrip st = strips[size_t(i)];
      const int32_t y0 = 1 + st.First, y1 = y0 + st.Count;
      counts[size_t(i)] = first ? FirstRows(y0, y1, &fills[size_t(i)]) : NextRows(y0, y1, black, &fills[size_t(i)]);
    });
    int64_t total = 0;
    const uint8_t value = uint8_t(black ? lower : upper);
    for (size_t i = 0; i < strips.size(); ++i) {
      total += counts[i];
      for (int32_t at : fills[i]) v[size_t(at)] = value;
    }
    return total;
  }
};

std::vector<std::pair<int32_t, int32_t>> RingOffsets(int32_t k) {
  std::vector<std::pair<int32_t, int32_t>> r;
  for (int32_t i = 0; i < k; ++i) r.push_back({i, 0});
  for (int32_t j = 1; j < k; ++j) r.push_back({k - 1, j});
  for (int32_t i = k - 2; i >= 0; --i) r.push_back({i, k - 1});
  for (int32_t j = k - 2; j >= 1; --j) r.push_back({0, j});
  return r;
}

}  // namespace

std::vector<uint8_t> IEKFillRuleTable(int32_t k, bool BlackTable, bool CheckConnectivity, bool StrictBlack) {
  const int32_t P = 4 * k - 4;
  std::vector<uint8_t> table(size_t(1) << P);
  auto corner = [k](int32_t i) { return i % (k - 1) == 0; };
  for (uint32_t pat = 0; pat < table.size(); ++pat) {
    auto bit = [pat, P](int32_t i) { return int32_t((pat >> (((i % P) + P) % P)) & 1u); };
    // Connected white groups: rises from 0 to 1 along the side bits (the
    // corners stepped over), then the white corners between two blacks.
    int32_t c = bit(1) == 1 && bit(P - 1) == 0 ? 1 : 0;
    for (int32_t i = 2; i < P; ++i) {
      if (corner(i)) continue;
      const int32_t prev = corner(i - 1) ? i - 2 : i - 1;
      if (bit(i) == 1 && bit(prev) == 0) ++c;
    }
    int32_t r = 0;
    for (int32_t i = 0; i < P; i += k - 1)
      if (bit(i)) {
        ++r;
        if (bit(i - 1) == 0 && bit(i + 1) == 0) ++c;
      }
    const int32_t ones = std::popcount(pat);
    const int32_t n = BlackTable ? P - ones : ones;
    uint8_t fill;
    if (CheckConnectivity && c > 1)
      fill = 0;
    else if (BlackTable && StrictBlack)
      fill = n == P || (n == 3 * k - 4 && r == 2);
    else
      fill = n > 3 * k - 4 || (n == 3 * k - 4 && r == 2);
    table[pat] = fill;
  }
  return table;
}

void IERemoveNoise(TIEBitmap* Bitmap, bool CheckConnectivity, bool StrictBlack, int32_t Iterations, int32_t kMax,
                   bool Invert) {
  if (!Bitmap || Iterations < 1) return;
  TKFill f;
  f.W = Bitmap->Width();
  f.H = Bitmap->Height();
  // Without an interior there is nothing that may change.
  if (f.W < 3 || f.H < 3) return;
  // Windows beyond 6 x 6 would need tables of 2^24 entries and more.
  f.kMax = std::clamp(kMax, 3, 6);
  const bool grey = Bitmap->PixelFormat() == ie8g;
  // Inverting, cleaning and inverting back is done by reading and writing
  // the inverted values: the ring, never written, stays as it was.
  const std::vector<uint8_t> plane = proc_rows::ReadPlane(Bitmap, proc_rows::PixelBytes(Bitmap));
  const size_t rowBytes = proc_rows::PixelBytes(Bitmap);
  f.v.assign(size_t(f.W) * size_t(f.H), 255);
  for (int32_t y = 0; y < f.H; ++y) {
    const uint8_t* s = plane.data() + size_t(y) * rowBytes;
    for (int32_t x = 0; x < f.W; ++x) {
      bool black = grey ? s[x] <= 128 : (s[x >> 3] & (0x80u >> (x & 7))) == 0;
      if (Invert) black = grey ? s[x] >= 127 : !black;  // 255 - s <= 128
      if (black) f.At(x, y) = 0;
    }
  }
  f.tableBlack.resize(size_t(f.kMax) + 1);
  f.tableWhite.resize(size_t(f.kMax) + 1);
  f.ring.resize(size_t(f.kMax) + 1);
  for (int32_t k = 3; k <= f.kMax; ++k) {
    f.tableBlack[size_t(k)] = IEKFillRuleTable(k, true, CheckConnectivity, StrictBlack);
    f.tableWhite[size_t(k)] = IEKFillRuleTable(k, false, CheckConnectivity, false);
    f.ring[size_t(k)] = RingOffsets(k);
  }
  for (int32_t x = 0; x < f.W; ++x) f.At(x, 0) = f.At(x, f.H - 1) = 0;
  for (int32_t y = 0; y < f.H; ++y) f.At(0, y) = f.At(f.W - 1, y) = 0;

  int64_t last = f.Pass(true, true);
  f.upper -= 1;
  bool black = false;
  int64_t previous = 1;
  // Each pass moves one threshold by one; 253 passes exhaust the values
  // between them, so later ones could not tell the colours apart.
  const int32_t passes = std::min(Iterations, 250);
  for (int32_t passCount = 1; passCount < passes && (last > 0 || previous > 0); ++passCount) {
    previous = last;
    last = f.Pass(false, black);
    if (!black) {
      f.lower += 1;
      if (previous != 0) black = true;
    } else {
      f.upper -= 1;
      if (previous != 0) black = false;
    }
  }

  std::vector<uint8_t> out = plane;
  for (int32_t y = 1; y <= f.H - 2; ++y) {
    uint8_t* d = out.data() + size_t(y) * rowBytes;
    for (int32_t x = 1; x <= f.W - 2; ++x) {
      uint8_t& p = f.At(x, y);
      if (p <= f.lower)
        p = 0;
      else if (p >= f.upper)
        p = 255;
      const uint8_t value = Invert ? uint8_t(255 - p) : p;
      if (grey) {
        d[x] = value;
      } else {
        const uint8_t m = uint8_t(0x80u >> (x & 7));
        d[x >> 3] = value ? uint8_t(d[x >> 3] | m) : uint8_t(d[x >> 3] & ~m);
      }
    }
  }
  proc_rows::WritePlane(Bitmap, out, rowBytes);
}
