#include "imaging/view/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Floor division of 64-bit values (C++ division truncates toward zero,
// which would fold the pixels left of the image onto pixel 0).
int64_t FloorDiv(int64_t A, int64_t B) {
  int64_t q = A / B;
  if ((A % B != 0) && ((A < 0) != (B < 0))) --q;
  return q;
}

int64_t CeilDiv(int64_t A, int64_t B) { return -FloorDiv(-A, B); }

int32_t Clamp32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

int32_t Extent(int32_t Size, double Zoom) {
  if (Size <= 0) return 0;
  const double e = std::nearbyint(double(Size) * Zoom / 100.0);
  return int32_t(std::clamp(e, 1.0, double(INT32_MAX)));
}

}  // namespace

const std::vector<double>& IEZoomSteps() {
  static const std::vector<double> steps = {1,   2,   3,   5,   8,    10,   15,   20,   25,   100.0 / 3, 50,
                                            200.0 / 3, 75,  100, 150, 200,  300,  400,  500,  600,  800,
                                            1000, 1200, 1600, 2000, 2400, 3200, 4800, 6400};
  return steps;
}

double IENextZoomStep(double Zoom) {
  for (double s : IEZoomSteps())
    if (s > Zoom + 1e-6) return s;
  return Zoom;
}

double IEPriorZoomStep(double Zoom) {
  const auto& steps = IEZoomSteps();
  for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    if (*it < Zoom - 1e-6) return *it;
  return Zoom;
}

double IEFitZoom(int32_t BitmapWidth, int32_t BitmapHeight, int32_t ClientWidth, int32_t ClientHeight) {
  if (BitmapWidth <= 0 || BitmapHeight <= 0 || ClientWidth <= 0 || ClientHeight <= 0) return 100;
  const double z = std::min(double(ClientWidth) / BitmapWidth, double(ClientHeight) / BitmapHeight) * 100.0;
  return std::clamp(z, kIEMinZoom, kIEMaxZoom);
}

TIEViewLayout IEMakeViewLayout(int32_t BitmapWidth, int32_t BitmapHeight, int32_t ClientWidth, int32_t ClientHeight,
                               double Zoom, int32_t ViewX, int32_t ViewY, bool Center) {
  TIEViewLayout l;
  l.BitmapWidth = std::max(BitmapWidth, 0);
  l.BitmapHeight = std::max(BitmapHeight, 0);
  l.ClientWidth = std::max(ClientWidth, 0);
  l.ClientHeight = std::max(ClientHeight, 0);
  l.Zoom = std::isfinite(Zoom) ? std::clamp(Zoom, kIEMinZoom, kIEMaxZoom) : 100.0;
  l.ExtentX = Extent(l.BitmapWidth, l.Zoom);
  l.ExtentY = Extent(l.BitmapHeight, l.Zoom);
  l.MaxViewX = std::max(l.ExtentX - l.ClientWidth, 0);
  l.MaxViewY = std::max(l.ExtentY - l.ClientHeight, 0);
  l.ViewX = std::clamp(ViewX, 0, l.MaxViewX);
  l.ViewY = std::clamp(ViewY, 0, l.MaxViewY);
  if (Center) {
    if (l.ExtentX < l.ClientWidth) l.OffsetX = (l.ClientWidth - l.ExtentX) / 2;
    if (l.ExtentY < l.ClientHeight) l.OffsetY = (l.ClientHeight - l.ExtentY) / 2;
  }
  return l;
}

int32_t TIEViewLayout::XScr2Bmp(int32_t X) const {
  if (ExtentX <= 0) return 0;
  return Clamp32(FloorDiv((int64_t(X) - ImageLeft()) * BitmapWidth, ExtentX));
}

int32_t TIEViewLayout::YScr2Bmp(int32_t Y) const {
  if (ExtentY <= 0) return 0;
  return Clamp32(FloorDiv((int64_t(Y) - ImageTop()) * BitmapHeight, ExtentY));
}

int32_t TIEViewLayout::XBmp2Scr(int32_t X) const {
  if (BitmapWidth <= 0) return ImageLeft();
  return Clamp32(ImageLeft() + CeilDiv(int64_t(X) * ExtentX, BitmapWidth));
}

int32_t TIEViewLayout::YBmp2Scr(int32_t Y) const {
  if (BitmapHeight <= 0) return ImageTop();
  return Clamp32(ImageTop() + CeilDiv(int64_t(Y) * ExtentY, BitmapHeight));
}

double TIEViewLayout::XScr2BmpF(double X) const {
  return ExtentX > 0 ? (X - ImageLeft()) * BitmapWidth / ExtentX : 0.0;
}

double TIEViewLayout::YScr2BmpF(double Y) const {
  return ExtentY > 0 ? (Y - ImageTop()) * BitmapHeight / ExtentY : 0.0;
}

void IEViewForPoint(int32_t BitmapWidth, int32_t BitmapHeight, double NewZoom, double BmpX, double BmpY, int32_t ScrX,
                    int32_t ScrY, int32_t& ViewX, int32_t& ViewY) {
  const int32_t ex = Extent(BitmapWidth, NewZoom), ey = Extent(BitmapHeight, NewZoom);
  const double vx = BitmapWidth > 0 ? BmpX * ex / BitmapWidth - ScrX : 0.0;
  const double vy = BitmapHeight > 0 ? BmpY * ey / BitmapHeight - ScrY : 0.0;
  ViewX = int32_t(std::clamp(std::nearbyint(vx), double(INT32_MIN), double(INT32_MAX)));
  ViewY = int32_t(std::clamp(std::nearbyint(vy), double(INT32_MIN), double(INT32_MAX)));
}

std::vector<int32_t> IEColumnTable(const TIEViewLayout& Layout, int32_t First, int32_t Last) {
  std::vector<int32_t> t;
  if (Last < First || Layout.BitmapWidth <= 0) return t;
  t.reserve(size_t(Last - First + 1));
  for (int32_t x = First; x <= Last; ++x) t.push_back(std::clamp(Layout.XScr2Bmp(x), 0, Layout.BitmapWidth - 1));
  return t;
}

std::vector<int32_t> IERowTable(const TIEViewLayout& Layout, int32_t First, int32_t Last) {
  std::vector<int32_t> t;
  if (Last < First || Layout.BitmapHeight <= 0) return t;
  t.reserve(size_t(Last - First + 1));
  for (int32_t y = First; y <= Last; ++y) t.push_back(std::clamp(Layout.YScr2Bmp(y), 0, Layout.BitmapHeight - 1));
  return t;
}
