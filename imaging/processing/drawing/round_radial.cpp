#include "imaging/processing/drawing/round_radial.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// Keeps the alpha channel's Full flag true to its content however the
// corners end.
struct TSyncAlphaOnExit {
  TIEBitmap* Bitmap;
  ~TSyncAlphaOnExit() {
    if (TIEBitmap* a = Bitmap->AlphaChannelOpt()) a->SyncFull();
  }
};

}  // namespace

void IECheckCornerSize(int32_t RoundWidth, int32_t RoundHeight) {
  if (RoundWidth < 0 || RoundHeight < 0 || int64_t(RoundWidth) + RoundHeight > kIEMaxCornerPoints)
    throw EIEException("Invalid corner size");
}

void RoundImageBitmap(TIEBitmap* Bitmap, int32_t RoundWidth, int32_t RoundHeight) {
  IECheckCornerSize(RoundWidth, RoundHeight);
  if (!Bitmap) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  if (W <= 0 || H <= 0 || RoundWidth == 0 || RoundHeight == 0) return;
  TSyncAlphaOnExit sync{Bitmap};
  const int32_t n = RoundWidth + RoundHeight;
  TIEArrayOfTPoint pts;
  auto clear = [&](int32_t x, int32_t y) {
    Bitmap->SetAlpha(x, y, 0);
    Bitmap->SetAlpha(W - 1 - x, y, 0);
  };

  // Top corners: each curve point (px, py) clears the block 0..px x 0..py.
  // The union of the blocks is, per row, everything up to the widest block
  // that still reaches the row.
  BezierPoints(TPoint{0, RoundHeight}, TPoint{0, 0}, TPoint{RoundWidth, 0}, TPoint{RoundWidth, 0}, pts, n);
  std::vector<int32_t> reach(size_t(H), -1);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t xe = std::min(pts[size_t(i)].X, W - 1), ye = std::min(pts[size_t(i)].Y, H - 1);
    if (xe >= 0 && ye >= 0) reach[size_t(ye)] = std::max(reach[size_t(ye)], xe);
  }
  for (int32_t y = H - 2; y >= 0; --y) reach[size_t(y)] = std::max(reach[size_t(y)], reach[size_t(y + 1)]);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x <= reach[size_t(y)]; ++x) clear(x, y);

  // Bottom corners: each point clears tx - 1..W - 1 x ty - 1..H - 1; per row
  // the union starts at the leftmost block that has begun by that row.
  BezierPoints(TPoint{W, H - RoundHeight}, TPoint{W, H}, TPoint{W - RoundWidth, H}, TPoint{W - RoundWidth, H}, pts,
               n);
  std::vector<int32_t> from(size_t(H), W);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t xs = std::max(pts[size_t(i)].X, 1) - 1, ys = std::max(pts[size_t(i)].Y, 1) - 1;
    if (xs < W && ys < H) from[size_t(ys)] = std::min(from[size_t(ys)], xs);
  }
  for (int32_t y = 1; y < H; ++y) from[size_t(y)] = std::min(from[size_t(y)], from[size_t(y - 1)]);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = from[size_t(y)]; x < W; ++x) clear(x, y);
}

namespace {

// Round (halves to even) of an offset times a factor plus the centre, or
// -1 when the value is not a number or lies far outside any image.
int32_t SourceCoordinate(int32_t d, double f, int32_t c) {
  const double v = d * f;
  if (!(std::fabs(v) < 1e9)) return -1;
  return int32_t(std::nearbyint(v)) + c;
}

}  // namespace

void RadialStretchBitmap(TIEBitmap* Bitmap, double ARed, double BRed, double CRed, double DRed, double AGreen,
                         double BGreen, double CGreen, double DGreen, double ABlue, double BBlue, double CBlue,
                         double DBlue, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Bitmap->Width() < 1 || Bitmap->Height() < 1) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const size_t rowBytes = size_t(W) * 3;
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, rowBytes);
  std::vector<uint8_t> dst(src.size());
  TIEBitmap* srcAlpha = Bitmap->HasAlphaChannel(false) ? Bitmap->AlphaChannelOpt() : nullptr;
  std::vector<uint8_t> alphaSrc, alphaDst;
  if (srcAlpha) {
    alphaSrc = proc_rows::ReadPlane(srcAlpha, size_t(W));
    alphaDst.resize(alphaSrc.size());
  }
  const int32_t cx = W / 2, cy = H / 2;
  const double R = W < H ? W / 2.0 : H / 2.0;
  // Blue, green, red: the byte order of the pixel.
  const double coef[3][4] = {
      {ABlue, BBlue, CBlue, DBlue}, {AGreen, BGreen, CGreen, DGreen}, {ARed, BRed, CRed, DRed}};
  // The three passes share one line of percentages, a third each.
  int pass = 0;
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, [&](int32_t Index, int32_t) {
    return int32_t(std::trunc((pass / 3.0 + double(Index) / H / 3) * 100));
  });
  for (pass = 0; pass < 3; ++pass) {
    const double A = coef[pass][0], B = coef[pass][1], C = coef[pass][2], D = coef[pass][3];
    ForEachRow(0, H, progress, [&](int32_t y) {
      const int32_t dy = y - cy;
      for (int32_t x = 0; x < W; ++x) {
        const int32_t dx = x - cx;
        const double r = std::sqrt(double(dx) * dx + double(dy) * dy) / R;
        const double f = ((A * r + B) * r + C) * r + D;
        const int32_t sx = SourceCoordinate(dx, f, cx), sy = SourceCoordinate(dy, f, cy);
        const size_t at = size_t(y) * size_t(W) + size_t(x);
        if (sx >= 0 && sx < W && sy >= 0 && sy < H) {
          const size_t from = size_t(sy) * size_t(W) + size_t(sx);
          dst[at * 3 + size_t(pass)] = src[from * 3 + size_t(pass)];
          if (pass == 0 && srcAlpha) alphaDst[at] = alphaSrc[from];
        } else {
          dst[at * 3 + size_t(pass)] = 0;
          if (pass == 0 && srcAlpha) alphaDst[at] = 0;
        }
      }
    });
  }
  proc_rows::WritePlane(Bitmap, dst, rowBytes);
  if (srcAlpha) {
    proc_rows::WritePlane(srcAlpha, alphaDst, size_t(W));
    srcAlpha->SyncFull();
  }
}
