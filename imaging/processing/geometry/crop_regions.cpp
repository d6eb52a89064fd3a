// Crops of a turned rectangle or a quadrilateral, the border searches of
// the automatic crops and the trimmed size of a rotation. The container
// hands its turned-rectangle and quadrilateral crops and its automatic crop
// bounds to the routines here.
#include "imaging/processing/geometry/crop_regions.h"

#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

[[noreturn]] void NoMemory() { throw EIEException("Not enough memory to crop the image"); }

bool FitsInt32(double v) { return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0; }

bool Matches(const TRGB& p, const TRGB& bg, int32_t Tolerance) {
  return std::abs(int32_t(p.r) - bg.r) <= Tolerance && std::abs(int32_t(p.g) - bg.g) <= Tolerance &&
         std::abs(int32_t(p.b) - bg.b) <= Tolerance;
}

double Distance(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

// The projective mapping of the unit square onto the quadrilateral.
struct TQuadMap {
  double a11, a21, a31, a12, a22, a32, a13, a23;
};

TQuadMap QuadMap(const TDPoint* P) {
  const double x0 = P[0].X, y0 = P[0].Y, x1 = P[1].X, y1 = P[1].Y, x2 = P[2].X, y2 = P[2].Y, x3 = P[3].X,
               y3 = P[3].Y;
  const double dx1 = x1 - x2, dx2 = x3 - x2, qx = x0 - x1 + x2 - x3;
  const double dy1 = y1 - y2, dy2 = y3 - y2, qy = y0 - y1 + y2 - y3;
  TQuadMap m{};
  const double den = dx1 * dy2 - dy1 * dx2;
  if ((qx == 0 && qy == 0) || den == 0) {
    // A parallelogram is affine. A quadrilateral with three corners on one
    // line has no projective solution; the affine one keeps the mapping finite.
    m = {x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0, 0};
  } else {
    m.a13 = (qx * dy2 - dx2 * qy) / den;
    m.a23 = (dx1 * qy - dy1 * qx) / den;
    m.a11 = x1 - x0 + m.a13 * x1;
    m.a21 = x3 - x0 + m.a23 * x3;
    m.a31 = x0;
    m.a12 = y1 - y0 + m.a13 * y1;
    m.a22 = y3 - y0 + m.a23 * y3;
    m.a32 = y0;
  }
  return m;
}

}  // namespace

double QuadAspectRatio(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                       double CX, double CY) {
  const double X0 = x0 - CX, Y0 = y0 - CY, X1 = x1 - CX, Y1 = y1 - CY, X2 = x2 - CX, Y2 = y2 - CY, X3 = x3 - CX,
               Y3 = y3 - CY;
  double result = 0;
  const double k1 = ((Y3 - Y1) * X0 - (X3 - X1) * Y0 + X3 * Y1 - Y3 * X1) /
                    ((Y2 - Y1) * X0 - (X2 - X1) * Y0 + X2 * Y1 - Y2 * X1);
  const double k2 = ((Y3 - Y1) * X2 - (X3 - X1) * Y2 + X3 * Y1 - Y3 * X1) /
                    ((Y0 - Y1) * X2 - (X0 - X1) * Y2 + X0 * Y1 - Y0 * X1);
  if (k1 != 1 && k2 != 1) {
    const double f2 =
        -((k2 * Y0 - Y3) * (k1 * Y2 - Y3) + (k2 * X0 - X3) * (k1 * X2 - X3)) / ((k2 - 1) * (k1 - 1));
    const double q = ((k1 - 1) * (k1 - 1) + (k1 * Y2 - Y3) * (k1 * Y2 - Y3) / f2 +
                      (k1 * X2 - X3) * (k1 * X2 - X3) / f2) /
                     ((k2 - 1) * (k2 - 1) + (k2 * Y0 - Y3) * (k2 * Y0 - Y3) / f2 +
                      (k2 * X0 - X3) * (k2 * X0 - X3) / f2);
    // NaN (from a degenerate quadrilateral) fails the test and falls back.
    if (q > 0 && std::isfinite(q)) result = std::sqrt(q);
  }
  if (!(result > 0) || !std::isfinite(result)) {
    const double top = (Y2 - Y3) * (Y2 - Y3) + (X2 - X3) * (X2 - X3);
    const double side = (Y0 - Y3) * (Y0 - Y3) + (X0 - X3) * (X0 - X3);
    result = side > 0 ? std::sqrt(top / side) : 0;
  }
  return result;
}

bool IEQuadrilateralCropSize(const TDPoint* Points, int32_t Count, int32_t W, int32_t H, int32_t& Width,
                             int32_t& Height) {
  if (!Points || Count < 4) return false;
  for (int32_t i = 0; i < 4; ++i)
    if (!std::isfinite(Points[i].X) || !std::isfinite(Points[i].Y)) return false;
  const TDPoint* P = Points;
  const double top = Distance(P[0].X, P[0].Y, P[1].X, P[1].Y), bottom = Distance(P[3].X, P[3].Y, P[2].X, P[2].Y);
  const double right = Distance(P[1].X, P[1].Y, P[2].X, P[2].Y), left = Distance(P[0].X, P[0].Y, P[3].X, P[3].Y);
  const double hl = std::max(top, bottom), vl = std::max(right, left);
  if (vl == 0) return false;
  double ratio = QuadAspectRatio(P[0].X, P[0].Y, P[1].X, P[1].Y, P[2].X, P[2].Y, P[3].X, P[3].Y, W / 2.0, H / 2.0);
  // A ratio of 0 (a bottom side of no length) would make the height a
  // division by zero: the measured proportions are kept instead.
  if (!(ratio > 0) || !std::isfinite(ratio)) ratio = hl / vl;
  double w, h;
  if (hl / vl >= ratio) {
    w = std::trunc(hl);
    h = std::trunc(hl / ratio);
  } else {
    w = std::trunc(ratio * vl);
    h = std::trunc(vl);
  }
  if (!(w >= 1) || !(h >= 1) || !FitsInt32(w) || !FitsInt32(h)) return false;
  Width = int32_t(w);
  Height = int32_t(h);
  return true;
}

void CropRotatedRect(TIEBitmap* Bitmap, const TRect& Rect, double Angle, TIEAntialiasMode AntialiasMode) {
  // A reversed rectangle, a non-finite angle or an empty image: nothing to cut.
  if (!Bitmap || Bitmap->IsEmpty() || Rect.Right < Rect.Left || Rect.Bottom < Rect.Top || !std::isfinite(Angle))
    return;
  const double L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  TDPoint corners[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
  RotateDPoints(corners, 3, Angle, (L + R) / 2, (T + B) / 2);
  double mnx = corners[0].X, mxx = mnx, mny = corners[0].Y, mxy = mny;
  for (const TDPoint& p : corners) {
    mnx = std::min(mnx, p.X);
    mxx = std::max(mxx, p.X);
    mny = std::min(mny, p.Y);
    mxy = std::max(mxy, p.Y);
  }
  const int64_t bx1 = int64_t(std::trunc(mnx)), by1 = int64_t(std::trunc(mny));
  const int64_t bx2 = int64_t(std::trunc(mxx)), by2 = int64_t(std::trunc(mxy));
  const int64_t bw = bx2 - bx1 + 1, bh = by2 - by1 + 1;
  const int64_t ow = int64_t(Rect.Right) - Rect.Left + 1, oh = int64_t(Rect.Bottom) - Rect.Top + 1;
  if (bw > INT32_MAX || bh > INT32_MAX || ow > INT32_MAX || oh > INT32_MAX || bx1 < INT32_MIN || by1 < INT32_MIN)
    NoMemory();

  // The box, transparent where it lies outside the image. Its pixels are
  // cleared so that antialiasing never blends in stale memory.
  TIEBitmap box;
  if (!box.Allocate(int32_t(bw), int32_t(bh), Bitmap->PixelFormat(), 0.0, 0)) NoMemory();
  if (Bitmap->PixelFormat() == ie8p) Bitmap->CopyPaletteTo(&box);
  Bitmap->AlphaChannel();
  Bitmap->CopyRectTo(&box, int32_t(std::max<int64_t>(0, bx1)), int32_t(std::max<int64_t>(0, by1)),
                     int32_t(-std::min<int64_t>(0, bx1)), int32_t(-std::min<int64_t>(0, by1)), int32_t(bw),
                     int32_t(bh), true);
  box.AlphaChannel()->SetFull(false);
  box.Rotate(-Angle, AntialiasMode, clWhite);

  int32_t x1 = 0, y1 = 0, x2 = int32_t(ow - 1), y2 = int32_t(oh - 1);
  CenterRectInRect(0, 0, box.Width() - 1, box.Height() - 1, x1, y1, x2, y2);
  // What the rotated box does not reach comes out transparent black.
  if (!Bitmap->Allocate(int32_t(ow), int32_t(oh), box.PixelFormat(), 0.0, 0)) NoMemory();
  if (box.PixelFormat() == ie8p) box.CopyPaletteTo(Bitmap);
  box.CopyRectTo(Bitmap, x1, y1, 0, 0, int32_t(ow), int32_t(oh), true);
  if (TIEBitmap* a = Bitmap->AlphaChannelOpt()) a->SyncFull();
  Bitmap->HasAlphaChannel(true);
}

void CropQuadrilateral(TIEBitmap* Bitmap, const TDPoint* Points, int32_t Count) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  const TIEPixelFormat format = Bitmap->PixelFormat();
  if (format != ie8g && format != ie24RGB && format != ieCMYK && format != ieCIELab && format != ie32RGB) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  int32_t width = 0, height = 0;
  if (!IEQuadrilateralCropSize(Points, Count, W, H, width, height)) return;
  const TQuadMap m = QuadMap(Points);
  const int32_t c = PixelFormatBitsPerPixel(format) / 8;
  const size_t srcRow = size_t(W) * size_t(c);
  // The source is read in any order: a copy of its rows in memory.
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, srcRow);
  TIEBitmap* srcAlphaBitmap = Bitmap->AlphaChannelOpt();
  std::vector<uint8_t> srcAlpha;
  if (srcAlphaBitmap) srcAlpha = proc_rows::ReadPlane(srcAlphaBitmap, size_t(W));

  TIEBitmap out;
  if (!out.Allocate(width, height, format, -1.0, srcAlphaBitmap ? 0 : 255)) NoMemory();
  TIEBitmap* outAlpha = srcAlphaBitmap ? out.AlphaChannel() : nullptr;
  auto sample = [&](const std::vector<uint8_t>& plane, size_t rowLen, int32_t step, int32_t k, int32_t ix, int32_t iy,
                    double sx, double sy) {
    auto at = [&](int32_t x, int32_t y) -> int32_t {
      if (x >= W || y >= H) return 0;
      return plane[size_t(y) * rowLen + size_t(x) * size_t(step) + size_t(k)];
    };
    return uint8_t(std::clamp(BilinearInterpolate(sx, sy, at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1)),
                              0, 255));
  };
  proc_rows::ForEachRow(&out, 0, height, proc_rows::TRowUse::kWrite, [&](uint8_t* row, int32_t i) {
    uint8_t* arow = outAlpha ? proc_rows::RowOf(outAlpha, i, proc_rows::TRowUse::kWrite) : nullptr;
    const double v = double(i) / height;
    for (int32_t j = 0; j < width; ++j) {
      const double u = double(j) / width;
      const double d = m.a13 * u + m.a23 * v + 1;
      const double sx = (m.a11 * u + m.a21 * v + m.a31) / d, sy = (m.a12 * u + m.a22 * v + m.a32) / d;
      uint8_t* px = row + size_t(j) * size_t(c);
      // Beyond the source (or where the perspective runs off to infinity).
      if (!(sx > -1 && sx < W && sy > -1 && sy < H)) {
        std::fill(px, px + c, uint8_t(0));
        if (arow) arow[j] = 0;
        continue;
      }
      const int32_t ix = int32_t(std::trunc(sx)), iy = int32_t(std::trunc(sy));
      if (ix < 0 || iy < 0) {
        std::fill(px, px + c, uint8_t(0));
        if (arow) arow[j] = 0;
        continue;
      }
      for (int32_t k = 0; k < c; ++k) px[k] = sample(src, srcRow, c, k, ix, iy, sx, sy);
      if (arow) arow[j] = sample(srcAlpha, size_t(W), 1, 0, ix, iy, sx, sy);
    }
  });
  Bitmap->AssignEx(&out, false);
  if (TIEBitmap* a = Bitmap->AlphaChannelOpt()) a->SyncFull();
}

void GetAutoCropBounds(TIEBitmap* Bitmap, int32_t Tolerance, TRGB Background, int32_t& x1, int32_t& y1, int32_t& x2,
                       int32_t& y2, double Threshold) {
  x1 = 0;
  y1 = 0;
  x2 = 0;
  y2 = -1;
  if (!Bitmap) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  y2 = H - 1;
  if (W <= 0 || H <= 0) return;
  auto counts = [&](int32_t x, int32_t y) { return !Matches(Bitmap->GetPixels(x, y), Background, Tolerance); };
  auto threshold = [&](int64_t n) {
    const double t = std::nearbyint(double(n) * Threshold);
    return std::isfinite(t) ? t : 0.0;
  };
  // Top (and a first Left): the first row with enough differing pixels.
  double n = threshold(W);
  bool found = false;
  for (int32_t y = 0; y < H && !found; ++y) {
    int64_t count = 0;
    for (int32_t x = 0; x < W; ++x)
      if (counts(x, y) && ++count >= n) {
        y1 = y;
        x1 = x;
        found = true;
        break;
      }
  }
  // Left and Right: the thresholds count the rows from Top down.
  n = threshold(int64_t(H) - y1);
  for (int32_t y = y1; y < H; ++y) {
    int64_t count = 0;
    for (int32_t x = 0; x < W; ++x)
      if (counts(x, y) && ++count >= n) {
        if (x < x1) x1 = x;
        break;
      }
  }
  x2 = x1;
  for (int32_t y = y1; y < H; ++y) {
    int64_t count = 0;
    for (int32_t x = W - 1; x >= x1; --x)
      if (counts(x, y) && ++count >= n) {
        if (x > x2) x2 = x;
        break;
      }
  }
  n = threshold(W);
  found = false;
  for (int32_t y = H - 1; y >= 0 && !found; --y) {
    int64_t count = 0;
    for (int32_t x = 0; x < W; ++x)
      if (counts(x, y) && ++count >= n) {
        y2 = y;
        found = true;
        break;
      }
  }
}

void FindAutoCropRect(TIEBitmap* Bitmap, int32_t Tolerance, TRGB Background, int32_t& Left, int32_t& Top,
                      int32_t& Right, int32_t& Bottom, double CropThreshold) {
  Left = 0;
  Top = 0;
  Right = Bitmap ? Bitmap->Width() - 1 : -1;
  Bottom = Bitmap ? Bitmap->Height() - 1 : -1;
  if (!Bitmap || Right < 0 || Bottom < 0) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  auto fraction = [&](int64_t matched, int64_t span) { return double(matched) / double(span > 0 ? span : 1); };
  auto row = [&](int32_t y) {
    int64_t m = 0;
    for (int32_t x = Left; x <= Right; ++x) m += Matches(Bitmap->GetPixels(x, y), Background, Tolerance);
    return fraction(m, int64_t(Right) - Left) > CropThreshold;
  };
  auto column = [&](int32_t x) {
    int64_t m = 0;
    for (int32_t y = Top; y <= Bottom; ++y) m += Matches(Bitmap->GetPixels(x, y), Background, Tolerance);
    return fraction(m, int64_t(Bottom) - Top) > CropThreshold;
  };
  do {
    const bool a = row(Top), b = column(Left), c = row(Bottom), e = column(Right);
    if (!a && !b && !c && !e) return;
    if (b) ++Left;
    if (a) ++Top;
    if (e) --Right;
    if (c) --Bottom;
  } while (Left < Right && Top < Bottom);
  Left = 0;
  Top = 0;
  Right = W - 1;
  Bottom = H - 1;
}

TRect AutoCrop2Rect(TIEBitmap* Bitmap, double BorderRate) {
  TRect r{};
  if (!Bitmap || Bitmap->IsEmpty()) return r;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  std::vector<int64_t> rowSum(size_t(H), 0), colSum(size_t(W), 0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const TRGB p = Bitmap->GetPixels(x, y);
      const int32_t v = (int32_t(p.r) + p.g + p.b) / 3;
      rowSum[size_t(y)] += v;
      colSum[size_t(x)] += v;
    }
  double rowTotal = 0, colTotal = 0;
  for (int64_t v : rowSum) rowTotal += double(v);
  for (int64_t v : colSum) colTotal += double(v);
  const double rowAvg = rowTotal / H, colAvg = colTotal / W;
  auto nearCol = [&](int32_t x) { return std::abs(double(colSum[size_t(x)]) - colAvg) < colAvg / BorderRate; };
  auto nearRow = [&](int32_t y) { return std::abs(double(rowSum[size_t(y)]) - rowAvg) < rowAvg / BorderRate; };
  r.Left = W - 1;
  for (int32_t x = 0; x <= W - 2; ++x)
    if (nearCol(x) && nearCol(x + 1)) {
      r.Left = x;
      break;
    }
  r.Right = 0;
  for (int32_t x = W - 1; x >= 1; --x)
    if (nearCol(x) && nearCol(x - 1)) {
      r.Right = x;
      break;
    }
  r.Top = H - 1;
  for (int32_t y = 0; y <= H - 2; ++y)
    if (nearRow(y) && nearRow(y + 1)) {
      r.Top = y;
      break;
    }
  r.Bottom = 0;
  for (int32_t y = H - 1; y >= 1; --y)
    if (nearRow(y) && nearRow(y - 1)) {
      r.Bottom = y;
      break;
    }
  return r;
}

bool IERotateAndCropSize(int32_t w, int32_t h, double Angle, double Rate, TIECropAlgorithm CropAlgorithm,
                         int32_t& W, int32_t& H) {
  const double pi = 3.14159265358979323846;
  double nw = w, nh = h;
  const double A = Angle;
  if (A == 0 || std::abs(A) == 180) {
    // No turn trims nothing (the photo rule's rounding would cut a pixel).
    nw = w;
    nh = h;
  } else if (CropAlgorithm == iecaAngledPhoto) {
    double scale = 1;
    for (const double y : {double(h), -double(h)}) {
      const double g = std::atan2(y, double(w));
      double theta = A * pi / 180;
      if (theta > pi / 2) theta -= pi;
      if (theta < -pi / 2) theta += pi;
      const double l = g + theta;
      const double r1 = y / std::cos(pi / 2 - g);
      const double r2 = y / std::cos(pi / 2 - l);
      const double r3 = w / std::cos(l);
      scale = std::max({scale, r1 / r2, r1 / r3});
    }
    nw = std::trunc(w / scale);
    nh = std::trunc(h / scale);
  } else if (std::abs(A) == 45 || std::abs(A) == 135) {
    nw = std::trunc(std::sqrt(2.0) * Rate * w / (Rate + 1));
    nh = std::trunc(std::sqrt(2.0) * w / (Rate + 1));
  } else {
    const double t = std::tan(A * pi / 360), t2 = t * t, t3 = t2 * t, t4 = t2 * t2;
    const double d = t4 - 6 * t2 + 1;
    const double g = A > 0 ? 1 : -1;
    const double s = ((A > -180 && A < -90) || (A > 0 && A <= 90)) ? -g : g;
    nw = std::trunc((s * w * t4 - 2 * g * h * t3 - 2 * g * h * t - s * w) / d);
    nh = std::trunc((s * h * t4 - 2 * g * w * t3 - 2 * g * w * t - s * h) / d);
  }
  if (!(nw >= 1) || !(nh >= 1) || !FitsInt32(nw) || !FitsInt32(nh)) return false;
  W = int32_t(nw);
  H = int32_t(nh);
  return true;
}
