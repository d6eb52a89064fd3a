// The brush warp's lattice, its offset field and the two resamplers.
#include "imaging/processing/geometry/brush_warp.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/rect_helpers.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- The lattice ------------------------------------------------------------

TIEWarperCanvas::TIEWarperCanvas(const TIERectangle& boundary, int32_t MaxWidth, int32_t MaxHeight)
    : m_MaxWidth(MaxWidth), m_MaxHeight(MaxHeight) {
  Initialize(boundary);
  m_IncrementStep = 1;
}

void TIEWarperCanvas::Initialize(const TIERectangle& rcBoundary) {
  m_Boundary = rcBoundary;
  m_Boundary.width = std::max(m_Boundary.width, 0);
  m_Boundary.height = std::max(m_Boundary.height, 0);
  SelectGridStep();
  ResetGridPos();
  m_OffsetPoints.Width = m_Boundary.width;
  m_OffsetPoints.Height = m_Boundary.height;
  m_OffsetPoints.Points.assign(proc_rows::PlaneSize(m_Boundary.width, m_Boundary.height, 1), TDPoint{0, 0});
}

int32_t TIEWarperCanvas::Columns() const { return int32_t((int64_t(m_GridStep) + m_Boundary.width - 1) / m_GridStep); }
int32_t TIEWarperCanvas::Rows() const { return int32_t((int64_t(m_GridStep) + m_Boundary.height - 1) / m_GridStep); }

void TIEWarperCanvas::ResetGridPos() {
  const int32_t cols = Columns(), rows = Rows(), step = m_GridStep;
  const TIERectangle& b = m_Boundary;
  m_GridPoints.assign(size_t(cols) + 1, std::vector<TPoint>(size_t(rows) + 1));
  for (int32_t i = 0; i <= cols; ++i)
    for (int32_t j = 0; j <= rows; ++j) {
      // The last column and row lie on the edges, so the last cells may be
      // narrower than the step.
      const int32_t x = i == cols ? b.x + b.width : b.x + i * step;
      const int32_t y = j == rows ? b.y + b.height : b.y + j * step;
      m_GridPoints[size_t(i)][size_t(j)] = TPoint(x, y);
    }
}

void TIEWarperCanvas::Update(const TPoint& ptStart, const TPoint& ptEnd) {
  ResetGridPos();
  const TIERectangle& b = m_Boundary;
  const int64_t dx = int64_t(ptEnd.X) - ptStart.X, dy = int64_t(ptEnd.Y) - ptStart.Y;
  const int64_t right = int64_t(b.x) + b.width, bottom = int64_t(b.y) + b.height;
  const float R = float(std::min(std::max(int64_t(ptStart.X) - b.x, right - ptStart.X),
                                 std::max(int64_t(ptStart.Y) - b.y, bottom - ptStart.Y)));
  // A reach of 0 or less moves nothing.
  if (R > 0) {
    const int32_t cols = Columns(), rows = Rows();
    // The first column and the first row stay where they are.
    for (int32_t i = cols; i >= 1; --i)
      for (int32_t j = rows; j >= 1; --j) {
        TPoint& p = m_GridPoints[size_t(i)][size_t(j)];
        const double d = std::hypot(double(p.X) - ptStart.X, double(p.Y) - ptStart.Y);
        const float w = float(d / R - 1);
        if (w < 0) {
          p.X += int32_t(std::trunc(double(dx) * w));
          p.Y += int32_t(std::trunc(double(dy) * w));
        }
      }
  }
  CalcOffsets();
}

void TIEWarperCanvas::CalcOffsets() {
  const int32_t cols = Columns(), rows = Rows();
  const TIERectangle& b = m_Boundary;
  const TPointArray2D& g = m_GridPoints;
  for (int32_t i = 0; i < cols; ++i)
    for (int32_t j = 0; j < rows; ++j) {
      // The cell's pixels, from the row and column that never move.
      const int32_t x0 = g[size_t(i)][0].X, cw = g[size_t(i) + 1][0].X - x0;
      const int32_t y0 = g[0][size_t(j)].Y, ch = g[0][size_t(j) + 1].Y - y0;
      if (cw <= 0 || ch <= 0) continue;
      const TPoint A = g[size_t(i)][size_t(j)], B = g[size_t(i) + 1][size_t(j)];
      const TPoint C = g[size_t(i)][size_t(j) + 1], D = g[size_t(i) + 1][size_t(j) + 1];
      const float ex = float(1.0 / cw), ey = float(1.0 / ch);
      for (int32_t k = 0; k < cw; ++k) {
        const float topX = float(A.X + double(int64_t(B.X - A.X) * k) * ex);
        const float topY = float(A.Y + double(int64_t(B.Y - A.Y) * k) * ex);
        const float botX = float(C.X + double(int64_t(D.X - C.X) * k) * ex);
        const float botY = float(C.Y + double(int64_t(D.Y - C.Y) * k) * ex);
        for (int32_t l = 0; l < ch; ++l) {
          const int32_t ox = x0 + k - b.x, oy = y0 + l - b.y;
          if (ox < 0 || oy < 0 || ox >= m_OffsetPoints.Width || oy >= m_OffsetPoints.Height) continue;
          m_OffsetPoints.At(ox, oy) = TDPoint{double(topX) + (double(botX) - topX) * l * ey,
                                              double(topY) + (double(botY) - topY) * l * ey};
        }
      }
    }
}

bool TIEWarperCanvas::ResizeGrid(const TPoint& ptEnd) {
  TIERectangle r = m_Boundary;
  const int32_t step = m_GridStep;
  bool grown = false;
  // Grows one axis toward the target, first back toward 0, then forward
  // toward the image's far edge, a grid step at a time.
  const auto growAxis = [&](int32_t& start, int32_t& length, int32_t target, int32_t maxLength) {
    while (target < start && start >= m_IncrementStep) {
      const int32_t by = std::min(start, step);
      start -= by;
      length += by;
      grown = true;
    }
    while (int64_t(start) + length < target && int64_t(start) + length < int64_t(maxLength) - step) {
      length = int32_t(std::min<int64_t>(maxLength, int64_t(length) + step));
      grown = true;
    }
  };
  growAxis(r.x, r.width, ptEnd.X, m_MaxWidth);
  growAxis(r.y, r.height, ptEnd.Y, m_MaxHeight);
  const bool inside = RectContainsPoint(r, ptEnd);
  if (grown && inside) Initialize(r);
  return inside;
}

// ---- The warper ---------------------------------------------------------------

TIEWarper::TIEWarper(TIEBitmap* img)
    : m_imgOriginal(std::make_unique<TIEBitmap>()), m_warpedImage(std::make_unique<TIEBitmap>()) {
  if (img) m_imgOriginal->Assign(img);
}

TIEWarper::~TIEWarper() = default;

void TIEWarper::BeginWarp(const TPoint& ptCenterPos, const TPoint& ptBrushSize) {
  const int64_t W = m_imgOriginal->Width(), H = m_imgOriginal->Height();
  const int64_t x = std::clamp<int64_t>(int64_t(ptCenterPos.X) - 2 * int64_t(ptBrushSize.X), 0, W);
  const int64_t y = std::clamp<int64_t>(int64_t(ptCenterPos.Y) - 2 * int64_t(ptBrushSize.Y), 0, H);
  // A centre past the right or bottom edge, or a brush of no size, gives an
  // empty square rather than a negative one.
  const int64_t w = std::max<int64_t>(0, std::min(W - x, 4 * int64_t(ptBrushSize.X)));
  const int64_t h = std::max<int64_t>(0, std::min(H - y, 4 * int64_t(ptBrushSize.Y)));
  const TIERectangle boundary{int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
  m_ptCenterPos = ptCenterPos;
  m_canvas.reset();
  m_canvas = std::make_unique<TIEWarperCanvas>(boundary, int32_t(W), int32_t(H));
  m_warpedImagePosition = TPoint(int32_t(x), int32_t(y));
  const TIEPixelFormat f = m_imgOriginal->PixelFormat() == ieNull ? ie24RGB : m_imgOriginal->PixelFormat();
  m_warpedImage->Allocate(int32_t(w), int32_t(h), f, -1, 255);
}

void TIEWarper::UpdateWarp(const TPoint& ptMouse) {
  if (!m_canvas) return;
  const TIERectangle& b = *m_canvas->GetBoundary();
  const TPoint end = RectContainsPoint(b, ptMouse) ? ptMouse : RectBorderPointToward(b, ptMouse);
  m_canvas->Update(m_ptCenterPos, end);
  OffsetFilter(m_imgOriginal.get(), m_canvas->GetOffsetPoints(), m_warpedImage.get());
}

void TIEWarper::EndWarp() {
  if (!m_canvas) return;
  FilterSmooth(m_imgOriginal.get(), m_canvas->GetOffsetPoints(), m_warpedImage.get());
  const int32_t px = m_warpedImagePosition.X, py = m_warpedImagePosition.Y;
  const size_t bytes = size_t(m_warpedImage->BitCount() / 8);
  // The warped square lies inside the original, so its rows all exist there.
  proc_rows::ForEachRow(m_warpedImage.get(), 0, m_warpedImage->Height(), proc_rows::TRowUse::kRead,
                        [&](const uint8_t* s, int32_t i) {
                          uint8_t* d = proc_rows::RowOf(m_imgOriginal.get(), py + i, proc_rows::TRowUse::kWrite);
                          std::memcpy(d + size_t(px) * bytes, s, size_t(m_warpedImage->Width()) * bytes);
                        });
  m_imgOriginal->UnmapAllRows();
}

// ---- Resampling through the offsets ---------------------------------------------

namespace {

// Bytes per pixel of the formats the resamplers copy, 0 for the others.
int32_t WarpPixelBytes(TIEBitmap* B) {
  if (B->PixelFormat() == ie24RGB) return 3;
  if (B->PixelFormat() == ie32RGB) return 4;
  return 0;
}

bool FiltersApply(TIEBitmap* Src, const TPointFArray2D& Offset, TIEBitmap* Dst) {
  return Src && Dst && Src->Width() > 0 && Src->Height() > 0 && WarpPixelBytes(Src) > 0 &&
         Dst->PixelFormat() == Src->PixelFormat() && Dst->Width() == Offset.Width && Dst->Height() == Offset.Height &&
         Offset.Points.size() == size_t(Offset.Width) * size_t(Offset.Height);
}

// Rows of the source, read once (a file-backed image hands out one row at a time).
struct TSourceRows {
  std::vector<uint8_t*> Rows;
  std::vector<uint8_t> Plane;
  size_t RowBytes = 0;
  explicit TSourceRows(TIEBitmap* B) : Rows(proc_rows::MemoryRows(B)), RowBytes(proc_rows::PixelBytes(B)) {
    if (Rows.empty()) Plane = proc_rows::ReadPlane(B, RowBytes);
  }
  const uint8_t* Row(int32_t Y) const {
    return Rows.empty() ? Plane.data() + size_t(Y) * RowBytes : Rows[size_t(Y)];
  }
};

int32_t ClampedTrunc(double V, int32_t Limit) {
  if (!(V > 0)) return 0;  // also NaN
  if (V >= Limit - 1) return Limit - 1;
  return int32_t(V);
}

}  // namespace

bool TIEWarper::OffsetFilter(TIEBitmap* bmpOriginal, const TPointFArray2D& offset, TIEBitmap* bmpNew) {
  if (!FiltersApply(bmpOriginal, offset, bmpNew)) return false;
  const int32_t sw = bmpOriginal->Width(), sh = bmpOriginal->Height(), bpp = WarpPixelBytes(bmpOriginal);
  const TSourceRows src(bmpOriginal);
  TIEBitmap* srcAlpha = bmpOriginal->HasAlphaChannel(false) ? bmpOriginal->AlphaChannel() : nullptr;
  std::unique_ptr<TSourceRows> alphaRows;
  TIEBitmap* dstAlpha = nullptr;
  if (srcAlpha) {
    alphaRows = std::make_unique<TSourceRows>(srcAlpha);
    dstAlpha = bmpNew->AlphaChannel();
  }
  proc_rows::ForEachRow(bmpNew, 0, bmpNew->Height(), proc_rows::TRowUse::kWrite, [&](uint8_t* d, int32_t y) {
    std::vector<uint8_t> alphaRow(size_t(bmpNew->Width()));
    for (int32_t x = 0; x < bmpNew->Width(); ++x) {
      const TDPoint& o = offset.At(x, y);
      const int32_t sx = ClampedTrunc(o.X, sw), sy = ClampedTrunc(o.Y, sh);
      std::memcpy(d + size_t(x) * size_t(bpp), src.Row(sy) + size_t(sx) * size_t(bpp), size_t(bpp));
      if (alphaRows) alphaRow[size_t(x)] = alphaRows->Row(sy)[sx];
    }
    if (dstAlpha)
      std::memcpy(proc_rows::RowOf(dstAlpha, y, proc_rows::TRowUse::kWrite), alphaRow.data(), alphaRow.size());
  });
  if (dstAlpha) dstAlpha->UnmapAllRows();
  return true;
}

bool TIEWarper::FilterSmooth(TIEBitmap* bmpOriginal, const TPointFArray2D& offset, TIEBitmap* bmpNew) {
  if (!FiltersApply(bmpOriginal, offset, bmpNew)) return false;
  const int32_t sw = bmpOriginal->Width(), sh = bmpOriginal->Height(), bpp = WarpPixelBytes(bmpOriginal);
  const TSourceRows src(bmpOriginal);
  auto corners = [](float f, int32_t limit, int32_t& c0, int32_t& c1) {
    const double fl = std::floor(double(f));
    c0 = !(fl > 0) ? 0 : fl >= limit - 1 ? limit - 1 : int32_t(fl);
    c1 = std::min(std::max(c0 + 1, 0), limit - 1);
  };
  proc_rows::ForEachRow(bmpNew, 0, bmpNew->Height(), proc_rows::TRowUse::kWrite, [&](uint8_t* d, int32_t y) {
    for (int32_t x = 0; x < bmpNew->Width(); ++x) {
      const TDPoint& o = offset.At(x, y);
      float fx = float(o.X), fy = float(o.Y);
      int32_t x0, x1, y0, y1;
      corners(fx, sw, x0, x1);
      corners(fy, sh, y0, y1);
      // Past the last column or row (or before the first) the two samples are one.
      if (!(fx >= float(x0) && fx <= float(x1))) fx = float(x0 + x1) / 2;
      if (!(fy >= float(y0) && fy <= float(y1))) fy = float(y0 + y1) / 2;
      float ax = fx - float(x0), bx = float(x1) - fx;
      if (ax == 0 && bx == 0) ax = 1;
      float ay = fy - float(y0), by = float(y1) - fy;
      if (ay == 0 && by == 0) ay = 1;
      const uint8_t* p00 = src.Row(y0) + size_t(x0) * size_t(bpp);
      const uint8_t* p10 = src.Row(y0) + size_t(x1) * size_t(bpp);
      const uint8_t* p01 = src.Row(y1) + size_t(x0) * size_t(bpp);
      const uint8_t* p11 = src.Row(y1) + size_t(x1) * size_t(bpp);
      uint8_t* px = d + size_t(x) * size_t(bpp);
      for (int32_t c = 0; c < bpp; ++c) {
        const float top = float(p10[c]) * ax + float(p00[c]) * bx;
        const float bottom = float(p11[c]) * ax + float(p01[c]) * bx;
        px[c] = uint8_t(std::clamp(int32_t(std::trunc(top * by + bottom * ay)), 0, 255));
      }
    }
  });
  return true;
}

void WarpCore(TIEBitmap* Bitmap, const TPoint& Origin, const TPoint& Dest, int32_t BrushSize) {
  TIEWarper warper(Bitmap);
  warper.BeginWarp(Origin, TPoint(BrushSize, BrushSize));
  warper.UpdateWarp(Dest);
  TIEBitmap* warped = warper.warpedImage();
  const TPoint at = warper.warpedImagePosition();
  warped->CopyRectTo(Bitmap, 0, 0, at.X, at.Y, warped->Width(), warped->Height(), false);
}
