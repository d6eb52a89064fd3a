// Rotation by any angle into a separate destination: interpolating
// (bilinear, bicubic) for 24-bit and one-byte pixels, and nearest neighbour
// for every pixel format, exact at quarter and half turns.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/processing_services.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/geometry/quarter_turn.h"
#include "imaging/processing/geometry/rotate.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// Round with halves to even, kept inside an image size.
int32_t SideOf(double v) { return int32_t(std::clamp(std::nearbyint(v), 1.0, 2147483647.0)); }

// The rotated bounds of (0, 0)-(W-1, H-1) about the centre.
void RotatedBounds(int32_t W, int32_t H, double a, int32_t& NW, int32_t& NH) {
  const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0;
  const double xs[4] = {0, double(W - 1), 0, double(W - 1)}, ys[4] = {0, 0, double(H - 1), double(H - 1)};
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (int i = 0; i < 4; ++i) {
    const double dx = xs[i] - cx, dy = ys[i] - cy;
    const double x = dx * std::cos(-a) - dy * std::sin(-a), y = dx * std::sin(-a) + dy * std::cos(-a);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  NW = SideOf(maxX - minX + 1);
  NH = SideOf(maxY - minY + 1);
}

// Cubic convolution weights (parameter -1) for offsets -1, 0, 1, 2.
void CubicWeights(double t, double w[4]) {
  w[0] = -t * (1 - t) * (1 - t);
  w[1] = 1 - 2 * t * t + t * t * t;
  w[2] = t * (1 + t - t * t);
  w[3] = t * t * (t - 1);
}

// Narrows [X0, X1) to the x whose point T0 + x * Step lies in [Lo, Hi].
void NarrowRun(double T0, double Step, double Lo, double Hi, int32_t& X0, int32_t& X1) {
  if (X0 >= X1) return;
  if (Step == 0) {
    if (T0 < Lo || T0 > Hi) X1 = X0;
    return;
  }
  const int32_t from = X0;
  double first = (Lo - T0) / Step, last = (Hi - T0) / Step;
  if (Step < 0) std::swap(first, last);
  // Kept inside int32 before the conversion (a small step gives huge values).
  const double lim = 2147483000.0;
  X0 = std::max(X0, int32_t(std::clamp(std::ceil(first), -lim, lim)));
  X1 = std::min(X1, int32_t(std::clamp(std::floor(last), -lim, lim)) + 1);
  // Nothing left: an empty run at the old start, never outside the row.
  if (X1 <= X0) X0 = X1 = from;
}

// The bicubic value from the 4 x 4 neighbours At(i, j) (i across, j down,
// from one before the sample point) at the fractions fx, fy.
template <class Neighbour>
inline uint8_t CubicValue(double fx, double fy, const Neighbour& At) {
  double wx[4], wy[4];
  CubicWeights(fx, wx);
  CubicWeights(fy, wy);
  double acc = 0;
  for (int j = 0; j < 4; ++j) {
    double rowAcc = 0;
    for (int i = 0; i < 4; ++i) rowAcc += wx[i] * At(i, j);
    acc += wy[j] * rowAcc;
  }
  return uint8_t(std::clamp(std::nearbyint(acc), 0.0, 255.0));
}

// The bilinear or bicubic value of channel ch at (sx, sy) = (ix + fx, iy + fy)
// from the rows Rows[iy - Reach] .. (Reach 0 for bilinear, 1 for bicubic),
// every neighbour known to lie inside the image.
template <int C, bool Bicubic>
inline uint8_t InsideValue(const uint8_t* const* Rows, int32_t ix, int32_t iy, double fx, double fy, int ch) {
  if constexpr (!Bicubic) {
    const uint8_t* p0 = Rows[iy] + size_t(ix) * C + ch;
    const uint8_t* p1 = Rows[iy + 1] + size_t(ix) * C + ch;
    const double a0 = p0[0], a1 = p0[C], b0 = p1[0], b1 = p1[C];
    const double top = a0 + fx * (a1 - a0);
    const double bottom = b0 + fx * (b1 - b0);
    // A blend of values in 0 .. 255 with weights below one stays inside.
    return uint8_t(int32_t(top + fy * (bottom - top)));
  } else {
    return CubicValue(fx, fy, [&](int i, int j) { return double(Rows[iy - 1 + j][size_t(ix - 1 + i) * C + ch]); });
  }
}

// The pixels [X0, X1) of one output row whose neighbourhoods lie wholly
// inside the source: no bounds checks.
template <int C, bool Bicubic>
void InsideRun(const uint8_t* const* Rows, const double* XS, const double* YS, double dySa, double dyCa, int32_t X0,
               int32_t X1, uint8_t* Out) {
  for (int32_t x = X0; x < X1; ++x) {
    const double sx = XS[x] - dySa, sy = YS[x] + dyCa;
    // Both are positive here, so truncation is the floor.
    const int32_t ix = int32_t(sx), iy = int32_t(sy);
    const double fx = sx - ix, fy = sy - iy;
    uint8_t* o = Out + size_t(x) * C;
    for (int ch = 0; ch < C; ++ch) o[ch] = InsideValue<C, Bicubic>(Rows, ix, iy, fx, fy, ch);
  }
}

template <int C>
void InsideRunOf(bool Bicubic, const uint8_t* const* Rows, const double* XS, const double* YS, double dySa, double dyCa,
                 int32_t X0, int32_t X1, uint8_t* Out) {
  if (Bicubic)
    InsideRun<C, true>(Rows, XS, YS, dySa, dyCa, X0, X1, Out);
  else
    InsideRun<C, false>(Rows, XS, YS, dySa, dyCa, X0, X1, Out);
}

// Interpolated rotation of C-byte pixels (C is 1 or 3).
void RotateInterpolated(TIEBitmap* Source, TIEBitmap* Dest, double Angle, const uint8_t* Bg, int C, bool Bicubic,
                        const TIEProgressEvent& OnProgress, TObject* Sender) {
  const int32_t W = Source->Width(), H = Source->Height();
  if (W <= 0 || H <= 0) return;
  const double a = Angle * std::numbers::pi / 180;
  int32_t NW, NH;
  RotatedBounds(W, H, a, NW, NH);
  // The source's own rows when they lie in memory and stay (the
  // destination is another image); else a copy taken before Dest is
  // allocated.
  std::vector<uint8_t*> rows = Source != Dest ? proc_rows::MemoryRows(Source) : std::vector<uint8_t*>();
  std::vector<uint8_t> copy;
  if (rows.empty()) {
    copy = proc_rows::ReadPlane(Source, size_t(W) * size_t(C));
    rows.resize(size_t(H));
    for (int32_t y = 0; y < H; ++y) rows[size_t(y)] = copy.data() + size_t(y) * size_t(W) * size_t(C);
  }
  if (!Dest->Allocate(NW, NH, Source->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory to rotate the image");
  if (Source->PixelFormat() == ie8p) Source->CopyPaletteTo(Dest);
  const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, dcx = (NW - 1) / 2.0, dcy = (NH - 1) / 2.0;
  const double ca = std::cos(a), sa = std::sin(a);
  std::vector<double> XS(static_cast<size_t>(NW)), YS(static_cast<size_t>(NW));
  for (int32_t x = 0; x < NW; ++x) {
    XS[size_t(x)] = cx + (x - dcx) * ca;
    YS[size_t(x)] = cy + (x - dcx) * sa;
  }
  auto sample = [&](int32_t u, int32_t v, int ch) -> double {
    if (u < 0 || u >= W || v < 0 || v >= H) return Bg[ch];
    return rows[size_t(v)][size_t(u) * size_t(C) + size_t(ch)];
  };
  // One pixel near or across the border, with the background blended in.
  auto edgePixel = [&](uint8_t* out, int32_t x, double dy) {
    const double sx = XS[size_t(x)] - dy * sa, sy = YS[size_t(x)] + dy * ca;
    const double fxl = std::floor(sx), fyl = std::floor(sy);
    // Far outside: background without the 16 lookups.
    if (fxl < -2 || fyl < -2 || fxl > W + 1 || fyl > H + 1) {
      std::memcpy(out + size_t(x) * size_t(C), Bg, size_t(C));
      return;
    }
    const int32_t ix = int32_t(fxl), iy = int32_t(fyl);
    const double fx = sx - ix, fy = sy - iy;
    for (int ch = 0; ch < C; ++ch) {
      uint8_t v;
      if (!Bicubic) {
        const double top = sample(ix, iy, ch) + fx * (sample(ix + 1, iy, ch) - sample(ix, iy, ch));
        const double bottom = sample(ix, iy + 1, ch) + fx * (sample(ix + 1, iy + 1, ch) - sample(ix, iy + 1, ch));
        v = uint8_t(std::clamp(std::trunc(top + fy * (bottom - top)), 0.0, 255.0));
      } else {
        v = CubicValue(fx, fy, [&](int i, int j) { return sample(ix - 1 + i, iy - 1 + j, ch); });
      }
      out[size_t(x) * size_t(C) + size_t(ch)] = v;
    }
  };
  // Where every neighbour lies inside: x from Lo to Hi (y likewise), with a
  // margin far above the rounding of the positions (which grows with the
  // sizes), so the pixels of the run need no check. Outside the wider range
  // every pixel is background.
  const double reach = Bicubic ? 1 : 0, margin = 1e-6 + 1e-12 * (double(W) + H + NW + NH);
  const double xLo = reach + margin, xHi = W - 1 - reach - margin;
  const double yLo = reach + margin, yHi = H - 1 - reach - margin;
  const double x0Pos = cx - dcx * ca, y0Pos = cy - dcx * sa;
  auto inside = [&](int32_t x, double dy) {
    const double sx = XS[size_t(x)] - dy * sa, sy = YS[size_t(x)] + dy * ca;
    return sx >= reach && sy >= reach && std::floor(sx) + reach + 1 <= W - 1 && std::floor(sy) + reach + 1 <= H - 1;
  };
  // Every output row stands alone: an image in memory shares them out over
  // the worker pool, with progress by finished rows.
  const std::vector<uint8_t*> outRows = proc_rows::MemoryRows(Dest);
  const int32_t workers = outRows.empty() ? 1 : IEProcThreadCountFor(int64_t(NW) * NH);
  std::atomic<int32_t> rowsDone{0};
  int32_t last = -1;
  auto poll = [&] { ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(100.0 / NH * rowsDone)), last); };
  IERunRowQueue(
      NH, workers,
      [&](const TIENextStrip& Next) {
        TIERowStrip strip;
        while (Next(strip))
          for (int32_t y = strip.First; y < strip.First + strip.Count; ++y) {
            auto* out = outRows.empty() ? static_cast<uint8_t*>(Dest->GetScanline(y)) : outRows[size_t(y)];
            if (!out) throw EIEException("Cannot write a row of the image");
            const double dy = y - dcy;
            const double rowX = x0Pos - dy * sa, rowY = y0Pos + dy * ca;
            int32_t n0 = 0, n1 = NW;
            NarrowRun(rowX, ca, -2 - margin, W + 2 + margin, n0, n1);
            NarrowRun(rowY, sa, -2 - margin, H + 2 + margin, n0, n1);
            int32_t i0 = n0, i1 = n1;
            NarrowRun(rowX, ca, xLo, xHi, i0, i1);
            NarrowRun(rowY, sa, yLo, yHi, i0, i1);
            while (i0 < i1 && !inside(i0, dy)) ++i0;
            while (i1 > i0 && !inside(i1 - 1, dy)) --i1;
            if (i0 == i1) i0 = i1 = n1;
            for (int32_t x = 0; x < n0; ++x) std::memcpy(out + size_t(x) * size_t(C), Bg, size_t(C));
            for (int32_t x = n0; x < i0; ++x) edgePixel(out, x, dy);
            if (C == 3)
              InsideRunOf<3>(Bicubic, rows.data(), XS.data(), YS.data(), dy * sa, dy * ca, i0, i1, out);
            else
              InsideRunOf<1>(Bicubic, rows.data(), XS.data(), YS.data(), dy * sa, dy * ca, i0, i1, out);
            for (int32_t x = i1; x < n1; ++x) edgePixel(out, x, dy);
            for (int32_t x = n1; x < NW; ++x) std::memcpy(out + size_t(x) * size_t(C), Bg, size_t(C));
            // Row y reports the share of the rows before it, as one
            // thread working down the image would.
            if (workers == 1) poll();
            ++rowsDone;
          }
      },
      poll);
  Dest->UnmapAllRows();
}

bool IsQuarterTurn(double Angle) { return std::trunc(Angle) == Angle && std::fmod(Angle, 90.0) == 0; }

}  // namespace

void IERotate24To(TIEBitmap* Source, TIEBitmap* Dest, double Angle, TColor Background, TIEAntialiasMode AntialiasMode,
                  const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Source || !Dest || Source->PixelFormat() != ie24RGB) return;
  if (AntialiasMode != ierBilinear && AntialiasMode != ierBicubic) AntialiasMode = ierBilinear;
  const TRGB c = TColorToRGB(Background);
  const uint8_t bg[3] = {c.b, c.g, c.r};
  RotateInterpolated(Source, Dest, Angle, bg, 3, AntialiasMode == ierBicubic, OnProgress, Sender);
}

void IERotate8BitTo(TIEBitmap* Source, TIEBitmap* Dest, double Angle, uint8_t Background,
                    TIEAntialiasMode AntialiasMode) {
  if (!Source || !Dest || (Source->PixelFormat() != ie8g && Source->PixelFormat() != ie8p)) return;
  const TIEProgressEvent none;
  RotateInterpolated(Source, Dest, Angle, &Background, 1, AntialiasMode == ierBicubic, none, nullptr);
}

void IERotateToBitmap(TIEBitmap* Source, TIEBitmap* Dest, double Angle, TColor Background,
                      TIEAntialiasMode AntialiasMode, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Source || !Dest || Source->IsEmpty()) return;
  const TIEPixelFormat f = Source->PixelFormat();
  if (f == ie8p || f == ie8g) {
    IERotate8BitTo(Source, Dest, Angle, uint8_t(Background & 0xFF), AntialiasMode);
  } else if (f == ie24RGB) {
    IERotate24To(Source, Dest, Angle, Background, AntialiasMode, OnProgress, Sender);
  } else {
    TIEBitmap copy;
    if (!copy.Allocate(Source->Width(), Source->Height(), ie24RGB, -1, 255))
      throw EIEException("Not enough memory to rotate the image");
    copy.CopyAndConvertFormat(Source);
    IERotate24To(&copy, Dest, Angle, Background, AntialiasMode, OnProgress, Sender);
  }
}

void IERotateInPlace(TIEBitmap* Bitmap, double Angle, TColor Background, TIEAntialiasMode AntialiasMode,
                     TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  TIEBitmap temp;
  const TIEProgressEvent progress = OnProgress;
  IERotateToBitmap(Bitmap, &temp, Angle, Background, AntialiasMode, progress, Sender);
  if (temp.IsEmpty()) return;
  if (temp.PixelFormat() == ie8p) Bitmap->CopyPaletteTo(&temp);
  Bitmap->TakeImage(&temp);
}

void IERotate8BitInPlace(TIEBitmap* Bitmap, double Angle, uint8_t Background, TIEAntialiasMode AntialiasMode) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  TIEBitmap temp;
  IERotate8BitTo(Bitmap, &temp, Angle, Background, AntialiasMode);
  if (temp.IsEmpty()) return;
  Bitmap->TakeImage(&temp);
}

void IERotateNearestTo(TIEBitmap* Source, TIEBitmap* Dest, double Angle, TColor Background,
                       const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Source || !Dest || Source->IsEmpty()) return;
  const TIEPixelFormat f = Source->PixelFormat();
  const int32_t W = Source->Width(), H = Source->Height();
  const bool oneBit = f == ie1g;
  const size_t px = oneBit ? 0 : size_t(Source->BitCount() / 8);
  // Whole-byte pixels turn by tiles straight between the two images (when
  // they are two: the plane below keeps a turn of an image into itself).
  if (IsQuarterTurn(Angle) && !oneBit && Source != Dest) {
    const int64_t q = int64_t(std::trunc(Angle)) % 360;
    if (q == 0) {
      Dest->Assign(Source);
      return;
    }
    const int32_t turns = q == 90 || q == -270 ? 1 : q == 270 || q == -90 ? 3 : 2;
    const int32_t NW = turns == 2 ? W : H, NH = turns == 2 ? H : W;
    if (!Dest->Allocate(NW, NH, f, 0.0, 255)) throw EIEException("Not enough memory to rotate the image");
    if (f == ie8p) Source->CopyPaletteTo(Dest);
    IETurnBitmapPixels(Source, Dest, turns);
    return;
  }
  const size_t srcRow = proc_rows::PixelBytes(Source);
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Source, srcRow);
  auto getBit = [&](int32_t x, int32_t y) { return (src[size_t(y) * srcRow + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0; };
  if (IsQuarterTurn(Angle)) {
    const int64_t q = int64_t(std::trunc(Angle)) % 360;
    if (q == 0) {
      Dest->Assign(Source);
      return;
    }
    const bool half = q == 180 || q == -180;
    const int32_t NW = half ? W : H, NH = half ? H : W;
    if (!Dest->Allocate(NW, NH, f, 0.0, 255)) throw EIEException("Not enough memory to rotate the image");
    if (f == ie8p) Source->CopyPaletteTo(Dest);
    const size_t dRow = proc_rows::PixelBytes(Dest);
    std::vector<uint8_t> dst(proc_rows::PlaneSize(int64_t(dRow), NH, 1), 0);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        int32_t dx, dy;
        if (q == 90 || q == -270) {
          dx = y;
          dy = W - 1 - x;
        } else if (q == 270 || q == -90) {
          dx = H - 1 - y;
          dy = x;
        } else {
          dx = W - 1 - x;
          dy = H - 1 - y;
        }
        if (oneBit) {
          if (getBit(x, y)) dst[size_t(dy) * dRow + size_t(dx >> 3)] |= uint8_t(0x80 >> (dx & 7));
        } else {
          std::memcpy(dst.data() + size_t(dy) * dRow + size_t(dx) * px, src.data() + size_t(y) * srcRow + size_t(x) * px,
                      px);
        }
      }
    proc_rows::WritePlane(Dest, dst, dRow);
    return;
  }
  const double a = Angle * std::numbers::pi / 180;
  const double ca = std::cos(a), sa = std::sin(a);
  const int32_t NW = SideOf(std::fabs(W * ca) + std::fabs(H * sa));
  const int32_t NH = SideOf(std::fabs(H * ca) + std::fabs(W * sa));
  if (!Dest->Allocate(NW, NH, f, -1, 255)) throw EIEException("Not enough memory to rotate the image");
  if (f == ie8p) Source->CopyPaletteTo(Dest);
  Dest->Fill(oneBit ? 0.0 : double(Background));
  const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, dcx = (NW - 1) / 2.0, dcy = (NH - 1) / 2.0;
  std::vector<double> XS(static_cast<size_t>(NW)), YS(static_cast<size_t>(NW));
  for (int32_t x = 0; x < NW; ++x) {
    XS[size_t(x)] = cx + (x - dcx) * ca;
    YS[size_t(x)] = cy + (x - dcx) * sa;
  }
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBeforeScaled);
  ForEachRow(Dest, 0, NH, TRowUse::kWrite, progress, [&](uint8_t* out, int32_t y) {
    const double dy = y - dcy;
    for (int32_t x = 0; x < NW; ++x) {
      const double fx = std::nearbyint(XS[size_t(x)] - dy * sa), fy = std::nearbyint(YS[size_t(x)] + dy * ca);
      if (fx < 0 || fx >= W || fy < 0 || fy >= H) continue;
      const int32_t sx = int32_t(fx), sy = int32_t(fy);
      if (oneBit) {
        if (getBit(sx, sy)) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      } else {
        std::memcpy(out + size_t(x) * px, src.data() + size_t(sy) * srcRow + size_t(sx) * px, px);
      }
    }
  });
}

void IERotateBitmapFill(TIEBitmap* Bitmap, double Angle, TColor Background, TIEProgressEvent& OnProgress,
                        TObject* Sender) {
  if (!Bitmap || Bitmap->IsEmpty() || Angle == 0) return;
  TIEBitmap temp;
  const TIEProgressEvent progress = OnProgress;
  IERotateNearestTo(Bitmap, &temp, Angle, Background, progress, Sender);
  if (temp.IsEmpty()) return;
  if (temp.PixelFormat() == ie8p) Bitmap->CopyPaletteTo(&temp);
  Bitmap->TakeImage(&temp);
}
