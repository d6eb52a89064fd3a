// The gradient fill and the shaded frame of system_features.h: drawing on a
// platform canvas through its painter.
#include "imaging/pixel/system_features.h"

#include "platform/graphics/canvas.h"

#include <QLinearGradient>

#include <algorithm>
#include <cstdint>

namespace {

QColor VertexColor(const TIEGradientVertex& v) { return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8); }

}  // namespace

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
