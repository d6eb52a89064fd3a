// Edge detection by an infinite symmetric exponential filter.
//
// The grey image is padded by 27 pixels on every side with a wrap-around
// border; only pixels at least 25 pixels inside the padded image may become
// edges, so that the 51-pixel gradient window never leaves it. Filtered
// values are kept in single precision; each formula is evaluated in double
// from the stored operands and rounded when stored.
#include "imaging/processing/filter/shen_castan.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

constexpr int32_t kBorder = 27;    // padding on every side
constexpr int32_t kExcluded = 25;  // pixels this close to the padded edge are never edges
constexpr int32_t kMaxWindow = 50;

// A work grid of Rows x Columns samples, row 0 first. Asking the allocator
// for more than it can give would end the process when the pages are
// touched, so the size is checked first.
template <class T>
std::vector<T> WorkGrid(int32_t Rows, int32_t Columns, T Fill) {
  const int64_t count = int64_t(Rows) * Columns;
  if (count <= 0 || count > IEImageBlockLimit() / int64_t(sizeof(T)))
    throw EIEException("Not enough memory for the work image");
  try {
    return std::vector<T>(size_t(count), Fill);
  } catch (const std::bad_alloc&) {
    throw EIEException("Not enough memory for the work image");
  }
}

struct TShenState {
  double Smooth = 0;
  double Ratio = 0;
  int32_t WindowSize = 0;
  int32_t ThinFactor = 0;
  bool DoHysteresis = true;
  double LowThreshold = 0, HighThreshold = 0;
  int32_t Rows = 0, Columns = 0;
  TProgressRec Progress;

  size_t At(int32_t r, int32_t c) const { return size_t(r) * size_t(Columns) + size_t(c); }
};

// Grey levels of an ie24RGB bitmap (blue, green, red bytes) by the global
// colour-to-grey weights, then padded: the border repeats the opposite side
// of the image as often as needed.
std::vector<uint8_t> ShenGrayPadded(TIEBitmap* Source, int32_t Rows, int32_t Columns) {
  const int32_t w = Source->Width(), h = Source->Height();
  const TIEGlobalSettings* g = IEGetGlobalSettings();
  const int32_t cr = g->RedToGrayCoef(), cg = g->GreenToGrayCoef(), cb = g->BlueToGrayCoef();
  std::vector<uint8_t> grey = WorkGrid<uint8_t>(h, w, 0);
  ForEachRow(Source, 0, h, TRowUse::kRead, [&](uint8_t* row, int32_t y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + size_t(x) * 3;
      grey[size_t(y) * size_t(w) + size_t(x)] = uint8_t((cr * p[2] + cg * p[1] + cb * p[0]) / 100);
    }
  });
  std::vector<uint8_t> padded = WorkGrid<uint8_t>(Rows, Columns, 0);
  auto wrap = [](int32_t v, int32_t n) { return ((v % n) + n) % n; };
  for (int32_t r = 0; r < Rows; ++r) {
    const uint8_t* src = grey.data() + size_t(wrap(r - kBorder, h)) * size_t(w);
    uint8_t* dst = padded.data() + size_t(r) * size_t(Columns);
    for (int32_t c = 0; c < Columns; ++c) dst[c] = src[wrap(c - kBorder, w)];
  }
  return padded;
}

// The two-pass recursive filter from G into S. Each pass is a causal part
// plus an anti-causal part taken from the next row (column); the
// anti-causal part is computed first into the output, which the causal part
// then overwrites in order, so no further full image is needed.
void ShenISEF(const TShenState& St, const std::vector<float>& G, std::vector<float>& S) {
  const double b = St.Smooth;
  const double b1 = (1 - b) / (1 + b);
  const double b2 = b * b1;
  const int32_t nr = St.Rows, nc = St.Columns;
  // Vertical pass, all columns at once, row by row.
  for (int32_t c = 0; c < nc; ++c) S[St.At(nr - 1, c)] = float(b2 * G[St.At(nr - 1, c)]);
  for (int32_t r = nr - 2; r >= 0; --r)
    for (int32_t c = 0; c < nc; ++c) S[St.At(r, c)] = float(b2 * G[St.At(r, c)] + b * S[St.At(r + 1, c)]);
  std::vector<float> causal(static_cast<size_t>(nc));
  for (int32_t c = 0; c < nc; ++c) causal[size_t(c)] = float(b1 * G[St.At(0, c)]);
  for (int32_t r = 0; r < nr; ++r) {
    for (int32_t c = 0; c < nc; ++c) {
      if (r > 0) causal[size_t(c)] = float(b1 * G[St.At(r, c)] + b * causal[size_t(c)]);
      // S[r + 1] still holds the anti-causal part of the next row.
      S[St.At(r, c)] = r == nr - 1 ? causal[size_t(c)] : float(double(causal[size_t(c)]) + S[St.At(r + 1, c)]);
    }
  }
  // Horizontal pass, one row at a time.
  std::vector<float> anti(static_cast<size_t>(nc));
  for (int32_t r = 0; r < nr; ++r) {
    float* row = S.data() + St.At(r, 0);
    anti[size_t(nc - 1)] = float(b2 * row[nc - 1]);
    for (int32_t c = nc - 2; c >= 0; --c) anti[size_t(c)] = float(b2 * row[c] + b * anti[size_t(c + 1)]);
    float a = float(b1 * row[0]);
    for (int32_t c = 0; c < nc; ++c) {
      if (c > 0) a = float(b1 * row[c] + b * a);
      row[c] = c == nc - 1 ? a : float(double(a) + anti[size_t(c + 1)]);
    }
  }
}

bool ShenIsCandidate(const TShenState& St, const std::vector<uint8_t>& L, const std::vector<float>& S, int32_t r,
                     int32_t c) {
  if (L[St.At(r, c)] != 1) return false;
  const double dv = double(S[St.At(r + 1, c)]) - S[St.At(r - 1, c)];
  const double dh = double(S[St.At(r, c + 1)]) - S[St.At(r, c - 1)];
  if (L[St.At(r + 1, c)] == 0) return dv > 0;
  if (L[St.At(r, c + 1)] == 0) return dh > 0;
  if (L[St.At(r - 1, c)] == 0) return dv < 0;
  if (L[St.At(r, c - 1)] == 0) return dh < 0;
  return false;
}

double ShenAdaptiveGradient(const TShenState& St, const std::vector<uint8_t>& L, const std::vector<float>& S,
                            int32_t r, int32_t c) {
  const int32_t half = St.WindowSize / 2;
  double sumOn = 0, sumOff = 0;
  int32_t nOn = 0, nOff = 0;
  for (int32_t i = -half; i <= half; ++i)
    for (int32_t j = -half; j <= half; ++j) {
      const size_t at = St.At(r + i, c + j);
      if (L[at] != 0) {
        sumOn += S[at];
        ++nOn;
      } else {
        sumOff += S[at];
        ++nOff;
      }
    }
  const double avgOff = sumOff != 0 ? sumOff / nOff : 0;
  const double avgOn = sumOn != 0 ? sumOn / nOn : 0;
  return avgOff - avgOn;
}

void Report(const TShenState& St, int32_t k) { ProgressReport(St.Progress, int32_t(std::trunc(100.0 / 6 * k))); }

// The detection on the padded grey image; the result holds 0 for edge
// pixels and 255 for the others.
std::vector<uint8_t> ShenDetect(TShenState& St, const std::vector<uint8_t>& Grey) {
  const int32_t nr = St.Rows, nc = St.Columns;
  std::vector<float> G = WorkGrid<float>(nr, nc, 0.0f);
  for (size_t i = 0; i < G.size(); ++i) G[i] = Grey[i];
  Report(St, 1);
  std::vector<float> S = WorkGrid<float>(nr, nc, 0.0f);
  ShenISEF(St, G, S);
  Report(St, 2);
  std::vector<uint8_t> L = WorkGrid<uint8_t>(nr, nc, 0);
  for (int32_t r = kExcluded; r <= nr - kExcluded - 1; ++r)
    for (int32_t c = kExcluded; c <= nc - kExcluded - 1; ++c)
      L[St.At(r, c)] = double(S[St.At(r, c)]) - G[St.At(r, c)] > 0 ? 1 : 0;
  Report(St, 3);
  // From here on G holds the gradient of the candidates, 0 elsewhere.
  std::fill(G.begin(), G.end(), 0.0f);
  for (int32_t r = kExcluded; r <= nr - kExcluded - 1; ++r)
    for (int32_t c = kExcluded; c <= nc - kExcluded - 1; ++c)
      if (ShenIsCandidate(St, L, S, r, c)) G[St.At(r, c)] = float(ShenAdaptiveGradient(St, L, S, r, c));
  Report(St, 4);
  S = std::vector<float>();
  L = std::vector<uint8_t>();
  std::vector<uint8_t> marks =
      IEShenThresholdEdges(G, nr, nc, St.Ratio, St.ThinFactor, St.DoHysteresis, &St.LowThreshold, &St.HighThreshold);
  Report(St, 5);
  for (uint8_t& m : marks) m = m != 0 ? 0 : 255;
  Report(St, 6);
  return marks;
}

}  // namespace

std::vector<uint8_t> IEShenThresholdEdges(const std::vector<float>& Gradient, int32_t Rows, int32_t Columns,
                                          double Ratio, int32_t ThinFactor, bool DoHysteresis, double* LowThreshold,
                                          double* HighThreshold) {
  if (Rows <= 0 || Columns <= 0 || Gradient.size() != size_t(int64_t(Rows) * Columns))
    throw EIEException("The gradient image does not match its size");
  TShenState St;
  St.Rows = Rows;
  St.Columns = Columns;
  auto G = [&](int32_t r, int32_t c) { return Gradient[St.At(r, c)]; };

  // Thresholds from the histogram of the inner gradients. The start value
  // is a pixel of the excluded border, hence 0, and stays in the range.
  double vmin = 0, vmax = 0;
  if (Rows > 20 && Columns > 20) vmin = vmax = std::fabs(G(20, 20));
  for (int32_t r = kExcluded; r <= Rows - kExcluded - 1; ++r)
    for (int32_t c = kExcluded; c <= Columns - kExcluded - 1; ++c) {
      vmin = std::min(vmin, double(G(r, c)));
      vmax = std::max(vmax, double(G(r, c)));
    }
  int64_t hist[256] = {};
  const double scale = 256 / (vmax - vmin + 1);
  for (int32_t r = kExcluded; r <= Rows - kExcluded - 1; ++r)
    for (int32_t c = kExcluded; c <= Columns - kExcluded - 1; ++c)
      ++hist[std::clamp(int32_t(std::trunc((G(r, c) - vmin) * scale)), 0, 255)];
  // The target counts the whole padded size, the excluded border included,
  // so a ratio near 1 may run the count out (k ends at -1).
  const double target = std::trunc(Ratio * Rows * Columns);
  int32_t k = 255;
  int64_t count = hist[255];
  while (double(count) < target) {
    --k;
    if (k < 0) break;
    count += hist[k];
  }
  const double high = k / scale + vmin;
  const double low = DoHysteresis ? high / 2 : high;
  if (LowThreshold) *LowThreshold = low;
  if (HighThreshold) *HighThreshold = high;

  // The walk is depth-first with an explicit stack: from each pixel the
  // neighbours are tried in a fixed order and the first one that joins the
  // walk ends the trying at that pixel (later neighbours may still be
  // reached from elsewhere). Thinning depends on that order and on the depth.
  std::vector<uint8_t> marks(Gradient.size(), 0);
  static constexpr int32_t kDr[8] = {0, 0, 1, 1, 1, -1, -1, -1};
  static constexpr int32_t kDc[8] = {1, -1, 1, 0, -1, -1, 0, 1};
  struct TFrame {
    int32_t r, c;
    int64_t level;
    int8_t next;
    bool found;
  };
  std::vector<TFrame> stack;
  auto join = [&](int32_t r, int32_t c) {
    if (r < 0 || c < 0 || r >= Rows || c >= Columns) return false;
    const size_t at = St.At(r, c);
    if (marks[at] != 0 || Gradient[at] == 0) return false;
    marks[at] = Gradient[at] > low ? 1 : 255;
    return true;
  };
  for (int32_t r = kExcluded; r <= Rows - kExcluded - 1; ++r)
    for (int32_t c = kExcluded; c <= Columns - kExcluded - 1; ++c) {
      if (!(G(r, c) > high) || !join(r, c)) continue;
      stack.push_back(TFrame{r, c, 0, 0, false});
      while (!stack.empty()) {
        TFrame& f = stack.back();
        if (!f.found && f.next < 8) {
          const int32_t nr = f.r + kDr[f.next], nc = f.c + kDc[f.next];
          ++f.next;
          if (join(nr, nc)) {
            f.found = true;
            const int64_t level = f.level + 1;
            stack.push_back(TFrame{nr, nc, level, 0, false});  // f is not used after this
          }
          continue;
        }
        if (f.found && f.level > 0 && ThinFactor > 0 && f.level % ThinFactor != 0) marks[St.At(f.r, f.c)] = 255;
        stack.pop_back();
      }
    }
  for (uint8_t& m : marks)
    if (m == 255) m = 0;
  return marks;
}

void IECheckShenCastan(double Ratio, double Smooth) {
  if (!std::isfinite(Ratio)) throw EIEException("The edge ratio must be a number");
  // The recursive filter is stable only for factors below 1.
  if (!(Smooth >= 0 && Smooth < 1)) throw EIEException("The smoothing factor must be at least 0 and below 1");
}

void IEEdgeDetectShenCastan(TIEBitmap* Source, TIEBitmap* Dest, double Ratio, double Smooth, int32_t WindowSize,
                            int32_t ThinFactor, bool DoHysteresis, const TProgressRec& Progress) {
  if (!Source || !Dest) throw EIEException("Missing bitmap");
  if (Source->PixelFormat() != ie24RGB) throw EIEException("Pixel format must be 24bit");
  IECheckShenCastan(Ratio, Smooth);
  const int32_t w = Source->Width(), h = Source->Height();
  if (w > std::numeric_limits<int32_t>::max() - 2 * kBorder || h > std::numeric_limits<int32_t>::max() - 2 * kBorder)
    throw EIEException("Not enough memory for the work image");
  TShenState St;
  St.Smooth = Smooth;
  St.Ratio = Ratio;
  St.WindowSize = std::min(WindowSize, kMaxWindow);
  St.ThinFactor = ThinFactor;
  St.DoHysteresis = DoHysteresis;
  St.Rows = h + 2 * kBorder;
  St.Columns = w + 2 * kBorder;
  St.Progress = Progress;
  std::vector<uint8_t> marks;
  if (w > 0 && h > 0) {
    const std::vector<uint8_t> grey = ShenGrayPadded(Source, St.Rows, St.Columns);
    marks = ShenDetect(St, grey);
  }
  if (!Dest->Allocate(w, h, ie1g, 1.0) && w > 0 && h > 0) throw EIEException("Not enough memory for the 1-bit image");
  // The left column and the bottom row stay white.
  for (int32_t y = 0; y + 1 < h; ++y) {
    auto* row = proc_rows::RowOf(Dest, y, proc_rows::TRowUse::kWrite);
    const uint8_t* m = marks.data() + St.At(y + kBorder, kBorder);
    for (int32_t x = 1; x < w; ++x)
      if (m[x] == 0) row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80u >> (x & 7)));
  }
  Dest->UnmapAllRows();
}
