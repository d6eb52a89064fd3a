// Black-and-white material at another size: box projections that keep 1 bit
// (black or white wins), and grey levels from 1-bit pixels (interpolated, or
// the share of white per box).
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/engine/row_access.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

inline bool Bit(const uint8_t* Row, int32_t x) { return (Row[x >> 3] & (0x80 >> (x & 7))) != 0; }
inline void SetBit(uint8_t* Row, int32_t x, bool v) {
  if (v)
    Row[x >> 3] |= uint8_t(0x80 >> (x & 7));
  else
    Row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
}

bool Usable(TIEBitmap* Source, TIEBitmap* Dest) {
  return Source && Dest && Source->Width() > 0 && Source->Height() > 0 && Dest->Width() > 0 && Dest->Height() > 0;
}

// Every source row, unpacked into a copy (the projection boxes read several
// rows at once, which a file-backed image cannot hand out together).
template <class Test>
void Project(TIEBitmap* Source, TIEBitmap* Dest, bool WhiteWins, const TIEProgressEvent& OnProgress, TObject* Sender,
             int32_t BytesPerPixel, Test IsWhiteOrBlack) {
  if (Dest->PixelFormat() != ie1g) Dest->Allocate(Dest->Width(), Dest->Height(), ie1g, -1, 255);
  const int32_t sw = Source->Width(), sh = Source->Height(), dw = Dest->Width(), dh = Dest->Height();
  const size_t rowBytes = BytesPerPixel == 0 ? size_t((sw + 7) / 8) : size_t(sw) * size_t(BytesPerPixel);
  std::vector<uint8_t> src(proc_rows::PlaneSize(int64_t(rowBytes), sh, 1));
  for (int32_t y = 0; y < sh; ++y) {
    const auto* r = static_cast<const uint8_t*>(Source->GetScanline(y));
    if (!r) throw EIEException("Cannot read a row of the image");
    std::copy(r, r + rowBytes, src.begin() + ptrdiff_t(size_t(y) * rowBytes));
  }
  std::vector<int32_t> colStart(static_cast<size_t>(dw));
  for (int32_t j = 0; j < dw; ++j) colStart[size_t(j)] = std::min(int32_t(std::trunc(double(sw) / dw * j)), sw - 1);
  const double g = double(sh) / dh;
  const int64_t destRowBytes = Dest->RowLen();
  int32_t last = -1;
  for (int32_t i = 0; i < dh; ++i) {
    auto* D = static_cast<uint8_t*>(Dest->GetScanline(i));
    if (!D) throw EIEException("Cannot write a row of the image");
    std::fill(D, D + destRowBytes, WhiteWins ? 0 : 255);
    const int32_t r0 = i == 0 ? 0 : std::min(int32_t(std::trunc((i - 1) * g)), sh - 1);
    const int32_t r1 = i == 0 ? 0 : std::min(int32_t(std::trunc(i * g)), sh - 1);
    for (int32_t j = 0; j < dw; ++j) {
      const int32_t c0 = j == 0 ? 0 : colStart[size_t(j - 1)];
      const int32_t c1 = j == 0 ? 0 : colStart[size_t(j)];
      bool found = false;
      for (int32_t r = r0; r <= r1 && !found; ++r) {
        const uint8_t* row = src.data() + size_t(r) * rowBytes;
        for (int32_t x = c0; x <= c1 && !found; ++x) found = IsWhiteOrBlack(row, x, WhiteWins);
      }
      if (found) SetBit(D, j, WhiteWins);
    }
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(100.0 / (dh + 0.5) * i)), last);
  }
  Dest->UnmapAllRows();
}

}  // namespace

void IEProject1Bit(TIEBitmap* Source, TIEBitmap* Dest, bool WhiteWins, const TIEProgressEvent& OnProgress,
                   TObject* Sender) {
  if (!Usable(Source, Dest) || Source->PixelFormat() != ie1g) return;
  Project(Source, Dest, WhiteWins, OnProgress, Sender, 0,
          [](const uint8_t* row, int32_t x, bool white) { return Bit(row, x) == white; });
}

void IEProject24To1Bit(TIEBitmap* Source, TIEBitmap* Dest, bool WhiteWins, const TIEProgressEvent& OnProgress,
                       TObject* Sender) {
  if (!Usable(Source, Dest) || Source->PixelFormat() != ie24RGB) return;
  Project(Source, Dest, WhiteWins, OnProgress, Sender, 3, [](const uint8_t* row, int32_t x, bool white) {
    const uint8_t* p = row + size_t(x) * 3;
    return white ? (p[0] > 128 && p[1] > 128 && p[2] > 128) : (p[0] < 128 && p[1] < 128 && p[2] < 128);
  });
}

void IEShrink1BitToGray(TIEBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEBitmap* Dest) {
  if (!Usable(Source, Dest) || Source->PixelFormat() != ie1g || Dest->PixelFormat() != ie24RGB) return;
  const int32_t sw = Source->Width(), sh = Source->Height(), dw = Dest->Width(), dh = Dest->Height();
  // The rectangle is kept inside the source.
  x1 = std::clamp(x1, 0, sw - 1);
  x2 = std::clamp(x2, x1, sw - 1);
  y1 = std::clamp(y1, 0, sh - 1);
  y2 = std::clamp(y2, y1, sh - 1);
  const double v = double(y2 - y1 + 1) / dh, u = double(x2 - x1 + 1) / dw;
  const double tv = std::trunc(v);
  std::vector<int32_t> cx0(static_cast<size_t>(dw)), cx1(static_cast<size_t>(dw));
  for (int32_t m = 0; m < dw; ++m) {
    cx0[size_t(m)] = std::clamp(x1 + int32_t(std::trunc(m * u - u / 2)), 0, sw - 1);
    cx1[size_t(m)] = std::clamp(x1 + int32_t(std::trunc(m * u + u / 2)), cx0[size_t(m)], sw - 1);
  }
  const size_t rowBytes = size_t((sw + 7) / 8);
  std::vector<uint8_t> rows;
  for (int32_t l = 0; l < dh; ++l) {
    const int32_t r0 = y1 + std::clamp(int32_t(std::trunc(l * v - v / 2)), 0, sh - 1);
    const int32_t r1 = y1 + std::clamp(int32_t(std::trunc(l * v + tv / 2)), 0, sh - 1);
    const int32_t a = std::min(r0, sh - 1), b = std::clamp(r1, a, sh - 1);
    rows.resize(size_t(b - a + 1) * rowBytes);
    for (int32_t r = a; r <= b; ++r) {
      const auto* s = static_cast<const uint8_t*>(Source->GetScanline(r));
      if (!s) throw EIEException("Cannot read a row of the image");
      std::copy(s, s + rowBytes, rows.begin() + ptrdiff_t(size_t(r - a) * rowBytes));
    }
    auto* D = static_cast<TRGB*>(Dest->GetScanline(l));
    if (!D) throw EIEException("Cannot write a row of the image");
    for (int32_t m = 0; m < dw; ++m) {
      int64_t n = 0, w = 0;
      for (int32_t r = 0; r <= b - a; ++r) {
        const uint8_t* row = rows.data() + size_t(r) * rowBytes;
        for (int32_t x = cx0[size_t(m)]; x <= cx1[size_t(m)]; ++x) {
          ++n;
          w += Bit(row, x) ? 1 : 0;
        }
      }
      const uint8_t grey = uint8_t(n > 0 ? (255 * w) / n : 0);
      D[m] = TRGB{grey, grey, grey};
    }
  }
  Dest->UnmapAllRows();
}

void IEResample1BitToGray(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Usable(Source, Dest) || Source->PixelFormat() != ie1g) return;
  const int32_t sw = Source->Width(), sh = Source->Height(), dw = Dest->Width(), dh = Dest->Height();
  const double b = double(dw) / sw, c = double(dh) / sh;
  if (b == 1 && c == 1) {
    Dest->Assign(Source);
    return;
  }
  if (Dest->PixelFormat() != ie24RGB) Dest->Allocate(dw, dh, ie24RGB, -1, 255);
  if (b < 1 && c < 1) {
    IEShrink1BitToGray(Source, 0, 0, sw - 1, sh - 1, Dest);
    return;
  }
  constexpr int64_t kOne = 131072;
  std::vector<int32_t> s(static_cast<size_t>(dw));
  std::vector<int64_t> f(static_cast<size_t>(dw));
  for (int32_t i = 0; i < dw; ++i) {
    const double p = i / b;
    s[size_t(i)] = std::min(int32_t(std::trunc(p)), sw - 1);
    f[size_t(i)] = int64_t(std::trunc((p - s[size_t(i)]) * kOne));
  }
  // The row pass keeps one grey byte per pixel (all three bytes are equal).
  std::vector<uint8_t> inter(proc_rows::PlaneSize(dw, sh, 1));
  const double step = 100.0 / (double(sh) + dh + 0.5);
  int32_t last = -1;
  auto lerp = [](int64_t A, int64_t B, int64_t F) {
    const int64_t d = (B - A) * F;
    // floor division by 2^17
    return A + (d >= 0 ? d / kOne : -((-d + kOne - 1) / kOne));
  };
  for (int32_t y = 0; y < sh; ++y) {
    const auto* row = static_cast<const uint8_t*>(Source->GetScanline(y));
    if (!row) throw EIEException("Cannot read a row of the image");
    uint8_t* out = inter.data() + size_t(y) * size_t(dw);
    for (int32_t i = 0; i < dw; ++i) {
      const int64_t A = Bit(row, s[size_t(i)]) ? 255 : 0;
      const int64_t B = Bit(row, std::min(s[size_t(i)] + 1, sw - 1)) ? 255 : 0;
      out[i] = uint8_t(lerp(A, B, f[size_t(i)]));
    }
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(step * y)), last);
  }
  for (int32_t y = 0; y < dh; ++y) {
    const double v = y / c;
    const int32_t s0 = std::min(int32_t(std::trunc(v)), sh - 1);
    const int64_t fy = int64_t(std::trunc((v - s0) * kOne));
    const uint8_t* P = inter.data() + size_t(s0) * size_t(dw);
    const uint8_t* N = inter.data() + size_t(s0 + 1 < sh ? s0 + 1 : s0) * size_t(dw);
    auto* D = static_cast<TRGB*>(Dest->GetScanline(y));
    if (!D) throw EIEException("Cannot write a row of the image");
    for (int32_t x = 0; x < dw; ++x) {
      const uint8_t g = uint8_t(lerp(P[x], N[x], fy));
      D[x] = TRGB{g, g, g};
    }
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(step * (y + sh))), last);
  }
  Dest->UnmapAllRows();
}
