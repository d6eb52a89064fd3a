// The gradient fill and the shaded frame: drawing on a platform canvas
// through its painter.
#include "imaging/pixel/system_drawing.h"

#include "imaging/pixel/color_packing.h"
#include "platform/graphics/canvas.h"

#include <QLinearGradient>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// Written only by the start-up and shut-down sequence.
std::atomic<bool> gGradientFillLoaded{false};

QColor VertexColor(const TIEGradientVertex& v) { return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8); }

}  // namespace

bool LoadGradientFillApi() {
  gGradientFillLoaded = true;
  return true;
}

void UnloadGradientFillApi() { gGradientFillLoaded = false; }

TIEGradientVertices GradientFillVertices(const TRect& Rect, TColor Color1, TColor Color2) {
  auto vertex = [](int32_t x, int32_t y, TColor c) {
    const TRGB rgb = TColorToRGB(c);  // resolves system colours
    return TIEGradientVertex{x, y, uint16_t(rgb.r << 8), uint16_t(rgb.g << 8), uint16_t(rgb.b << 8), 0};
  };
  return {vertex(Rect.Left, Rect.Top, Color1), vertex(Rect.Right, Rect.Bottom, Color2)};
}

bool GradientFillRect(const TRect& Rect, TCanvas* Canvas, TColor Color1, TColor Color2, bool Vertical) {
  if (!Canvas || !LoadGradientFillApi()) return false;
  if (Rect.IsEmpty()) return true;  // nothing to fill is no failure
  const TIEGradientVertices v = GradientFillVertices(Rect, Color1, Color2);
  // The colours belong to the rectangle's edges: the first at its left (top)
  // edge, the second at its right (bottom) edge.
  QLinearGradient gradient(QPointF(v.First.x, v.First.y),
                           Vertical ? QPointF(v.First.x, v.Second.y) : QPointF(v.Second.x, v.First.y));
  gradient.setColorAt(0, VertexColor(v.First));
  gradient.setColorAt(1, VertexColor(v.Second));
  TCanvas::TPainter painter(Canvas);
  if (!painter.IsActive()) return false;
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->fillRect(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), gradient);
  return true;
}

void ShadeOutsideRect(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Left,
                      int32_t Top, int32_t Right, int32_t Bottom) {
  if (!Canvas || Left >= Right || Top >= Bottom) return;
  // 64-bit edges: the view passes its own extents, but a sum must not wrap.
  auto edge = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const int32_t e = edge(int64_t(Y) + Height + 1);
  const int32_t outerRight = edge(int64_t(X) + Width + 1);
  const TRect bands[] = {
      TRect(X, Y, edge(int64_t(Left) + 2), e),                       // left of the inner rectangle
      TRect(Right, Y, outerRight, e),                                // right of it
      TRect(edge(int64_t(Left) + 1), Y, edge(int64_t(Right) + 1), edge(int64_t(Top) + 2)),     // above
      TRect(edge(int64_t(Left) + 1), edge(int64_t(Bottom) + 1), edge(int64_t(Right) + 1), e),  // below
  };
  for (const TRect& band : bands) Canvas->FillRectBlended(band, clBlack, kShadeOpacity);
}
