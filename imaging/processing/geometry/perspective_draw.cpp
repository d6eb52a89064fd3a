// The quadrilateral is reached from the unit square by a projective map;
// every destination pixel in the quadrilateral's bounds goes back through
// the inverse (the adjugate of the map) to a source position, whose nearest
// pixel is drawn. Coordinates are scaled by the bounds first so that the
// coefficients stay near 1 whatever the image size.
#include "imaging/processing/geometry/perspective_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "imaging/pixel/geometry_rounding.h"
#include "imaging/pixel/ie_types.h"

namespace {

struct TQuadMap {
  double A, B, C, D, E, F, G, H, I;
};

// The inverse of the map of the unit square onto the scaled corners.
TQuadMap InverseQuadMap(const double X[4], const double Y[4]) {
  const double dx1 = X[1] - X[2], dy1 = Y[1] - Y[2];
  const double dx2 = X[3] - X[2], dy2 = Y[3] - Y[2];
  const double sx = X[0] - X[1] + X[2] - X[3];
  const double sy = Y[0] - Y[1] + Y[2] - Y[3];
  double a, b, c, d, e, f, g, h;
  if (sx == 0 && sy == 0) {
    a = X[1] - X[0];
    b = X[2] - X[1];
    c = X[0];
    d = Y[1] - Y[0];
    e = Y[2] - Y[1];
    f = Y[0];
    g = 0;
    h = 0;
  } else {
    const double den = dx1 * dy2 - dx2 * dy1;
    g = (sx * dy2 - dx2 * sy) / den;
    h = (dx1 * sy - sx * dy1) / den;
    a = X[1] - X[0] + g * X[1];
    b = X[3] - X[0] + h * X[3];
    c = X[0];
    d = Y[1] - Y[0] + g * Y[1];
    e = Y[3] - Y[0] + h * Y[3];
    f = Y[0];
  }
  return TQuadMap{e - f * h, c * h - b, b * f - c * e, f * g - d, a - c * g, c * d - a * f,
                  d * h - e * g, b * g - a * h, a * e - b * d};
}

// dst + floor((src - dst) x a / 255): an opaque source pixel (255) lands
// exactly, where a division by 256 would leave it one level short.
inline uint8_t Blend(uint8_t dst, uint8_t src, int32_t a) {
  const int32_t diff = (int32_t(src) - int32_t(dst)) * a;
  return uint8_t(int32_t(dst) + (diff >= 0 ? diff / 255 : -((-diff + 254) / 255)));
}

}  // namespace

void PerspectiveDrawBitmap(TIEBitmap* Source, TIEBitmap* Dest, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t alphaMin, int32_t alphaMax,
                           bool mergeAlpha, int32_t AlphaCap) {
  if (!Source || !Dest || Dest->PixelFormat() != ie24RGB || Dest->Width() <= 0 || Dest->Height() <= 0) return;
  const int32_t sw = Source->Width(), sh = Source->Height();
  if (sw <= 0 || sh <= 0) return;
  const int64_t minX = std::min({x0, x1, x2, x3}), maxX = std::max({x0, x1, x2, x3});
  const int64_t minY = std::min({y0, y1, y2, y3}), maxY = std::max({y0, y1, y2, y3});
  if (maxX + 1 == 0 || maxY + 1 == 0 || x0 == x1 || y0 == y2 || AlphaCap == 0) return;

  // A source of another format is drawn from an ie24RGB copy, and so is an
  // image drawn into itself.
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* src = Source;
  if (Source->PixelFormat() != ie24RGB || Source == Dest) {
    copy = std::make_unique<TIEBitmap>();
    copy->Assign(Source);
    copy->SetPixelFormat(ie24RGB);
    if (copy->PixelFormat() != ie24RGB) return;
    src = copy.get();
  }

  const double sX = double(maxX + 1), sY = double(maxY + 1);
  const double X[4] = {x0 / sX, x1 / sX, x2 / sX, x3 / sX};
  const double Y[4] = {y0 / sY, y1 / sY, y2 / sY, y3 / sY};
  const TQuadMap m = InverseQuadMap(X, Y);

  TIEBitmap* srcAlpha = src->AlphaChannel();  // made opaque when missing
  const int32_t dw = Dest->Width(), dh = Dest->Height();
  const int64_t cx1 = std::max<int64_t>(0, minX), cx2 = std::min<int64_t>(dw - 1, maxX);
  const int64_t cy1 = std::max<int64_t>(0, minY), cy2 = std::min<int64_t>(dh - 1, maxY);
  if (cx2 < cx1 || cy2 < cy1) return;
  TIEBitmap* dstAlpha = mergeAlpha ? nullptr : Dest->EnsureAlphaChannel();
  const bool fading = alphaMin >= 0 && alphaMax >= 0;
  const bool fadeDown = y0 < y3;

  for (int64_t py = cy1; py <= cy2; ++py) {
    auto* drow = static_cast<uint8_t*>(Dest->GetRow(int32_t(py)));
    uint8_t* arow = dstAlpha ? static_cast<uint8_t*>(dstAlpha->GetRow(int32_t(py))) : nullptr;
    const double Yp = double(py) / sY;
    for (int64_t px = cx1; px <= cx2; ++px) {
      const double Xp = double(px) / sX;
      double wt = m.G * Xp + m.H * Yp + m.I;
      if (wt == 0) wt = 1;
      const double u = (m.A * Xp + m.B * Yp + m.C) / wt;
      const double v = (m.D * Xp + m.E * Yp + m.F) / wt;
      const double sxp = u * sw + 0.5, syp = v * sh + 0.5;
      // NaN fails both tests as well.
      if (!(sxp >= 0 && sxp < sw && syp >= 0 && syp < sh)) continue;
      const int32_t ix = int32_t(sxp), iy = int32_t(syp);
      const auto* spix = static_cast<const uint8_t*>(src->GetRow(iy)) + size_t(ix) * 3;
      const int32_t sa = static_cast<const uint8_t*>(srcAlpha->GetRow(iy))[ix];
      uint8_t* dpix = drow + size_t(px) * 3;
      if (mergeAlpha) {
        int32_t a;
        if (!fading) {
          a = std::min(sa, AlphaCap);
        } else {
          a = fadeDown ? 255 - (iy * 255) / sh : (iy * 255) / sh;
          a = std::min({a, sa, AlphaCap});
          a = std::max(a, alphaMin);
          a = std::min(a, alphaMax);
        }
        for (int c = 0; c < 3; ++c) dpix[c] = Blend(dpix[c], spix[c], a);
      } else {
        dpix[0] = spix[0];
        dpix[1] = spix[1];
        dpix[2] = spix[2];
        int32_t a;
        if (!fading) {
          a = std::min(sa, AlphaCap);
        } else {
          const double t = double(iy) / sh;
          a = int32_t(std::trunc(fadeDown ? sa * (1 - t) : sa * t));
          a = std::min({a, sa, AlphaCap});
          a = a < alphaMin ? alphaMin : (a > alphaMax ? alphaMax : a);
        }
        arow[px] = uint8_t(std::clamp(a, 0, 255));
      }
      src->FreeRow(iy);
      srcAlpha->FreeRow(iy);
    }
    Dest->FreeRow(int32_t(py));
    if (dstAlpha) dstAlpha->FreeRow(int32_t(py));
  }
  if (dstAlpha) dstAlpha->SetFull(false);
}

void ProjectDrawCore(TIEBitmap* Source, TIEBitmap* Dest, int32_t centerDestX, int32_t centerDestY, int32_t CardWidth,
                     int32_t CardHeight, int32_t translateX, int32_t translateY, double depth, double rotateX,
                     double rotateY, int32_t specularAlphaMin, int32_t specularAlphaMax, TIEQuadCoords& Corners,
                     TIEProjectDrawMode Mode, bool mergeAlpha, int32_t AlphaCap) {
  if (Mode == iepdCornersOnly || Mode == iepdCornersAndDraw) {
    const double rx = rotateX * 0.017453292519943295, ry = rotateY * 0.017453292519943295;
    const double w = CardWidth, h = CardHeight;
    const double cornerX[4] = {0, w, w, 0}, cornerY[4] = {0, 0, h, h};
    int32_t out[8];
    for (int i = 0; i < 4; ++i) {
      const double x = cornerX[i] - (w / 2 - translateX);
      const double y = cornerY[i] - (h / 2 - translateY);
      const double z = 0;
      const double xr = z * std::sin(ry) + x * std::cos(ry);
      const double zr = z * std::cos(ry) - x * std::sin(ry);
      const double yr = y * std::cos(rx) - zr * std::sin(rx);
      const double zrr = y * std::sin(rx) + zr * std::cos(rx);
      const double px = xr * depth / (zrr + depth);
      const double py = yr * depth / (zrr + depth);
      const double cx = std::trunc(px) + double(centerDestX) - translateX;
      const double cy = std::trunc(py) + double(centerDestY) - translateY;
      // A corner at or behind the viewer has no place on the image.
      if (!std::isfinite(cx) || !std::isfinite(cy) || zrr + depth <= 0 || std::fabs(cx) > 2147483647.0 ||
          std::fabs(cy) > 2147483647.0)
        throw EIEException("Invalid projection");
      out[i * 2] = int32_t(cx);
      out[i * 2 + 1] = int32_t(cy);
    }
    Corners = TIEQuadCoords{out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7]};
  }
  if (Mode == iepdDrawOnly || Mode == iepdCornersAndDraw) {
    const TIEQuadCoords& q = Corners;
    PerspectiveDrawBitmap(Source, Dest, q.x0, q.y0, q.x1, q.y1, q.x2, q.y2, q.x3, q.y3, -1, -1, mergeAlpha, AlphaCap);
    if (specularAlphaMin >= 0 && specularAlphaMax >= 0) {
      // The card upside down, hung below its bottom edge; held to 32 bits.
      auto below = [](int32_t base, int32_t a, int32_t b) {
        return ie_geometry::HoldInt64(int64_t(base) + std::abs(int64_t(a) - int64_t(b)));
      };
      PerspectiveDrawBitmap(Source, Dest, q.x0, below(q.y3, q.y3, q.y0), q.x1, below(q.y2, q.y2, q.y1), q.x2,
                            below(q.y1, q.y2, q.y1), q.x3, below(q.y0, q.y3, q.y0), specularAlphaMin,
                            specularAlphaMax, mergeAlpha, AlphaCap);
    }
  }
}

bool ProjectDrawFittedSize(int32_t SourceWidth, int32_t SourceHeight, int32_t destWidth, int32_t destHeight,
                           int32_t& CardWidth, int32_t& CardHeight) {
  if (SourceWidth <= 0 || SourceHeight <= 0) return false;
  const double s = std::min(double(destWidth) / SourceWidth, double(destHeight) / SourceHeight);
  CardWidth = std::max(1, std::min(destWidth, ie_geometry::RoundInt(SourceWidth * s)));
  CardHeight = std::max(1, std::min(destHeight, ie_geometry::RoundInt(SourceHeight * s)));
  return true;
}

bool ProjectDrawScaledSize(int32_t SourceWidth, int32_t SourceHeight, double scale, int32_t& CardWidth,
                           int32_t& CardHeight) {
  const double w = std::trunc(SourceWidth * scale), h = std::trunc(SourceHeight * scale);
  if (!std::isfinite(w) || !std::isfinite(h) || std::fabs(w) > 2147483647.0 || std::fabs(h) > 2147483647.0)
    return false;
  CardWidth = int32_t(w);
  CardHeight = int32_t(h);
  return true;
}

TIEQuadCoords ProjectDrawFitted(TIEBitmap* Source, TIEBitmap* Dest, int32_t centerDestX, int32_t centerDestY,
                                int32_t destWidth, int32_t destHeight, double depth, int32_t translateX,
                                int32_t translateY, double rotateX, double rotateY, int32_t specularAlphaMin,
                                int32_t specularAlphaMax, bool mergeAlpha, int32_t AlphaCap) {
  TIEQuadCoords q;
  int32_t w = 0, h = 0;
  if (!Source || !ProjectDrawFittedSize(Source->Width(), Source->Height(), destWidth, destHeight, w, h)) return q;
  ProjectDrawCore(Source, Dest, centerDestX, centerDestY, w, h, translateX, translateY, depth, rotateX, rotateY,
                  specularAlphaMin, specularAlphaMax, q, iepdCornersAndDraw, mergeAlpha, AlphaCap);
  return q;
}
