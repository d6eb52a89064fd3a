// rfFastLinear: two passes, rows then columns; an enlarged axis interpolates
// linearly between the two nearest samples, a reduced one averages a box.
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/engine/row_access.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct TClip {
  int32_t Left, Top, Right, Bottom;  // inclusive
};

TClip ClipOf(const TRect* r, int32_t dw, int32_t dh) {
  if (!r || (r->Left == 0 && r->Top == 0 && r->Right == -1 && r->Bottom == -1)) return {0, 0, dw - 1, dh - 1};
  return {std::clamp(r->Left, 0, dw - 1), std::clamp(r->Top, 0, dh - 1), std::clamp(r->Right, 0, dw - 1),
          std::clamp(r->Bottom, 0, dh - 1)};
}

inline int32_t RoundInt(double v) { return int32_t(std::nearbyint(v)); }

bool BothEmptyOrSame(TIEBitmap* Source, TIEBitmap* Dest) {
  if (!Source || !Dest || Source->Width() <= 0 || Source->Height() <= 0 || Dest->Width() <= 0 || Dest->Height() <= 0)
    return true;
  if (Source->Width() == Dest->Width() && Source->Height() == Dest->Height()) {
    Dest->AssignImage(Source);
    return true;
  }
  return false;
}

// Samples of one source row as ints, C per pixel.
template <class T>
void ReadSamples(TIEBitmap* Bitmap, int32_t y, int32_t Count, std::vector<int32_t>& Out) {
  const T* row = static_cast<const T*>(Bitmap->GetScanline(y));
  if (!row) throw EIEException("Cannot read a row of the image");
  for (int32_t i = 0; i < Count; ++i) Out[size_t(i)] = row[i];
}

}  // namespace

void IEResampleFastLinear24(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender,
                            const TRect* ClipRect) {
  if (BothEmptyOrSame(Source, Dest)) return;
  const int32_t sw = Source->Width(), sh = Source->Height(), dw = Dest->Width(), dh = Dest->Height();
  const double b = double(dw) / sw, c = double(dh) / sh;
  const int32_t offX = b > 1 ? RoundInt(b * 0.5 - 0.5) : 0;
  const int32_t offY = c > 1 ? RoundInt(c * 0.5 - 0.5) : 0;
  std::vector<int32_t> s(static_cast<size_t>(dw)), e(static_cast<size_t>(dw));
  std::vector<double> fr(static_cast<size_t>(dw));
  for (int32_t i = 0; i < dw; ++i) {
    s[size_t(i)] = std::min(int32_t(std::trunc(i / b)), sw - 1);
    fr[size_t(i)] = i / b - s[size_t(i)];
    e[size_t(i)] = std::max(s[size_t(i)], int32_t(std::trunc(std::min(i + 1, dw - 1) / b + 1e-10)) - 1);
    e[size_t(i)] = std::min(e[size_t(i)], sw - 1);
  }
  const TClip k = ClipOf(ClipRect, dw, dh);
  const int32_t cw = k.Right - k.Left + 1;
  std::vector<int32_t> inter(proc_rows::PlaneSize(cw, sh, 3));
  const double q = 100.0 / (double(sh) + dh + 0.5);
  int32_t last = -1;
  for (int32_t y = 0; y < sh; ++y) {
    const auto* A = static_cast<const uint8_t*>(Source->GetScanline(y));
    if (!A) throw EIEException("Cannot read a row of the image");
    int32_t* out = inter.data() + size_t(y) * size_t(cw) * 3;
    for (int32_t x = k.Left; x <= k.Right; ++x) {
      int32_t* o = out + size_t(x - k.Left) * 3;
      if (b > 1) {
        const int32_t kk = std::max(0, x - offX);
        const int32_t s0 = s[size_t(kk)], t = std::min(s0 + 1, sw - 1);
        const double f = fr[size_t(kk)];
        for (int ch = 0; ch < 3; ++ch) {
          const int32_t a0 = A[s0 * 3 + ch], a1 = A[t * 3 + ch];
          o[2 - ch] = RoundInt(a0 + (a1 - a0) * f);  // kept red, green, blue
        }
      } else {
        int64_t sum[3] = {0, 0, 0};
        for (int32_t j = s[size_t(x)]; j <= e[size_t(x)]; ++j)
          for (int ch = 0; ch < 3; ++ch) sum[ch] += A[size_t(j) * 3 + size_t(ch)];
        const int64_t n = int64_t(e[size_t(x)]) - s[size_t(x)] + 1;
        for (int ch = 0; ch < 3; ++ch) o[2 - ch] = int32_t(sum[ch] / n);
      }
    }
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(q * y)), last);
  }
  for (int32_t y = k.Top; y <= k.Bottom; ++y) {
    auto* D = static_cast<uint8_t*>(Dest->GetScanline(y));
    if (!D) throw EIEException("Cannot write a row of the image");
    if (c > 1) {
      const double v = (y - offY) / c;
      const int32_t s0 = std::max(0, int32_t(std::trunc(v)));
      const double f = v - s0;
      const int32_t* P = inter.data() + size_t(s0) * size_t(cw) * 3;
      const int32_t* N = inter.data() + size_t(s0 + 1 < sh ? s0 + 1 : s0) * size_t(cw) * 3;
      for (int32_t x = 0; x < cw; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const int32_t pv = P[x * 3 + ch], nv = N[x * 3 + ch];
          D[(k.Left + x) * 3 + 2 - ch] = uint8_t(std::clamp(RoundInt(pv + (nv - pv) * f), 0, 255));
        }
    } else {
      const int32_t s0 = std::min(int32_t(std::trunc(y / c)), sh - 1);
      const int32_t e0 = std::min(std::max(s0, int32_t(std::trunc(std::min(y + 1, dh - 1) / c)) - 1), sh - 1);
      const int64_t n = int64_t(e0) - s0 + 1;
      for (int32_t x = 0; x < cw; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          int64_t sum = 0;
          for (int32_t r = s0; r <= e0; ++r) sum += inter[(size_t(r) * size_t(cw) + size_t(x)) * 3 + size_t(ch)];
          D[(k.Left + x) * 3 + 2 - ch] = uint8_t(std::clamp<int64_t>(sum / n, 0, 255));
        }
    }
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(q * (y + sh))), last);
  }
  Dest->UnmapAllRows();
}

namespace {

// The 8- and 16-bit worker: no centring, rounded box starts, boxes inclusive
// at both ends.
template <class T>
void FastLinearGrey(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender,
                    const TRect* ClipRect, int32_t Max) {
  if (BothEmptyOrSame(Source, Dest)) return;
  const int32_t sw = Source->Width(), sh = Source->Height(), dw = Dest->Width(), dh = Dest->Height();
  const double b = double(dw) / sw, c = double(dh) / sh;
  std::vector<int32_t> s(static_cast<size_t>(dw)), e(static_cast<size_t>(dw));
  std::vector<double> fr(static_cast<size_t>(dw));
  for (int32_t i = 0; i < dw; ++i) {
    s[size_t(i)] = std::min(RoundInt(i / b), sw - 1);
    fr[size_t(i)] = i / b - s[size_t(i)];
    e[size_t(i)] = std::clamp(RoundInt(std::min(i + 1, dw - 1) / b + 1e-10), s[size_t(i)], sw - 1);
  }
  const TClip k = ClipOf(ClipRect, dw, dh);
  const int32_t cw = k.Right - k.Left + 1;
  std::vector<int32_t> inter(proc_rows::PlaneSize(cw, sh, 1));
  std::vector<int32_t> A(static_cast<size_t>(sw));
  const double q = 100.0 / (double(sh) + dh + 0.5);
  int32_t last = -1;
  for (int32_t y = 0; y < sh; ++y) {
    ReadSamples<T>(Source, y, sw, A);
    int32_t* out = inter.data() + size_t(y) * size_t(cw);
    for (int32_t x = k.Left; x <= k.Right; ++x) {
      if (b > 1) {
        const int32_t s0 = s[size_t(x)], t = std::min(s0 + 1, sw - 1);
        out[x - k.Left] = RoundInt(A[size_t(s0)] + (A[size_t(t)] - A[size_t(s0)]) * fr[size_t(x)]);
      } else {
        int64_t sum = 0;
        for (int32_t j = s[size_t(x)]; j <= e[size_t(x)]; ++j) sum += A[size_t(j)];
        out[x - k.Left] = int32_t(sum / (e[size_t(x)] - s[size_t(x)] + 1));
      }
    }
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(q * y)), last);
  }
  for (int32_t y = k.Top; y <= k.Bottom; ++y) {
    T* D = static_cast<T*>(Dest->GetScanline(y));
    if (!D) throw EIEException("Cannot write a row of the image");
    if (c > 1) {
      const double v = y / c;
      const int32_t s0 = std::min(int32_t(std::trunc(v)), sh - 1);
      const double f = v - s0;
      const int32_t* P = inter.data() + size_t(s0) * size_t(cw);
      const int32_t* N = inter.data() + size_t(s0 + 1 < sh ? s0 + 1 : s0) * size_t(cw);
      for (int32_t x = 0; x < cw; ++x) D[k.Left + x] = T(std::clamp(RoundInt(P[x] + (N[x] - P[x]) * f), 0, Max));
    } else {
      const int32_t s0 = std::min(RoundInt(y / c), sh - 1);
      const int32_t e0 = std::clamp(RoundInt(std::min(y + 1, dh - 1) / c), s0, sh - 1);
      for (int32_t x = 0; x < cw; ++x) {
        int64_t sum = 0;
        for (int32_t r = s0; r <= e0; ++r) sum += inter[size_t(r) * size_t(cw) + size_t(x)];
        D[k.Left + x] = T(std::clamp<int64_t>(sum / (e0 - s0 + 1), 0, Max));
      }
    }
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(q * (y + sh))), last);
  }
  Dest->UnmapAllRows();
}

}  // namespace

void IEResampleFastLinear8(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender,
                           const TRect* ClipRect) {
  FastLinearGrey<uint8_t>(Source, Dest, OnProgress, Sender, ClipRect, 255);
}

void IEResampleFastLinear16(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender) {
  FastLinearGrey<uint16_t>(Source, Dest, OnProgress, Sender, nullptr, 65535);
}
