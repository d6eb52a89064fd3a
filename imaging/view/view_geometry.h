// The arithmetic of the image view, apart from any widget: how large the
// zoomed image is, where it sits in the client area, how far it may be
// scrolled, which zoom fits it, the zoom steps, and the mapping between
// client (screen) pixels and bitmap pixels. The view and its tests share it,
// so what is drawn and what the conversions say can never disagree.
#pragma once

#include <cstdint>
#include <vector>

// Zoom limits of the view, in percent.
constexpr double kIEMinZoom = 0.1;
constexpr double kIEMaxZoom = 10000.0;

// The view's own zoom steps (ZoomIn, ZoomOut), in percent, increasing.
const std::vector<double>& IEZoomSteps();
// The next step above (below) Zoom; Zoom itself when there is none.
double IENextZoomStep(double Zoom);
double IEPriorZoomStep(double Zoom);

// The zoom at which a BitmapWidth x BitmapHeight image fills the client
// area as far as it can without being cut. 100 for an empty image or area.
double IEFitZoom(int32_t BitmapWidth, int32_t BitmapHeight, int32_t ClientWidth, int32_t ClientHeight);

// Where the image stands for one zoom and one pair of scroll offsets.
struct TIEViewLayout {
  int32_t BitmapWidth = 0, BitmapHeight = 0;
  int32_t ClientWidth = 0, ClientHeight = 0;
  double Zoom = 100;
  // Size of the zoomed image in client pixels (at least 1 for a non-empty image).
  int32_t ExtentX = 0, ExtentY = 0;
  // Scroll offsets: the client's left (top) edge lies this far into the
  // zoomed image; 0 .. MaxViewX (MaxViewY).
  int32_t ViewX = 0, ViewY = 0;
  int32_t MaxViewX = 0, MaxViewY = 0;
  // Centring gap: where an image narrower (lower) than the client starts.
  int32_t OffsetX = 0, OffsetY = 0;

  // The client column (row) where the image's left (top) edge lies.
  int32_t ImageLeft() const { return OffsetX - ViewX; }
  int32_t ImageTop() const { return OffsetY - ViewY; }

  // Client pixel to bitmap pixel: the bitmap pixel drawn at that client
  // pixel, extended linearly outside the image (negative left of it, Width
  // and beyond right of it).
  int32_t XScr2Bmp(int32_t X) const;
  int32_t YScr2Bmp(int32_t Y) const;
  // Bitmap pixel to client pixel: the first client pixel that shows it.
  int32_t XBmp2Scr(int32_t X) const;
  int32_t YBmp2Scr(int32_t Y) const;
  // The same in fractional bitmap pixels (no rounding), for zooming about a point.
  double XScr2BmpF(double X) const;
  double YScr2BmpF(double Y) const;
};

// The layout of an image at Zoom with the wanted scroll offsets, which are
// clamped to what the zoomed image allows. Center places an image smaller
// than the client in its middle.
TIEViewLayout IEMakeViewLayout(int32_t BitmapWidth, int32_t BitmapHeight, int32_t ClientWidth, int32_t ClientHeight,
                               double Zoom, int32_t ViewX, int32_t ViewY, bool Center);

// The scroll offsets that keep bitmap point (BmpX, BmpY) under client point
// (ScrX, ScrY) at zoom NewZoom (clamping is left to IEMakeViewLayout).
void IEViewForPoint(int32_t BitmapWidth, int32_t BitmapHeight, double NewZoom, double BmpX, double BmpY, int32_t ScrX,
                    int32_t ScrY, int32_t& ViewX, int32_t& ViewY);

// The source column (row) of every client column (row) First .. Last of a
// layout: the tables the render routine draws with.
std::vector<int32_t> IEColumnTable(const TIEViewLayout& Layout, int32_t First, int32_t Last);
std::vector<int32_t> IERowTable(const TIEViewLayout& Layout, int32_t First, int32_t Last);
