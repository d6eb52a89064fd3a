#include "imaging/container/gradient_brush.h"

#include <QLineF>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>

QBrush IEGradientBrush(TIEGDIPlusGradient Kind, const QRectF& Box, const QColor& C1, const QColor& C2, bool HasC2) {
  if (Kind == gpgNone || !HasC2) return QBrush(C1);
  auto linear = [&](QPointF A, QPointF B, bool Mirrored) {
    QLinearGradient g(A, B);
    g.setColorAt(0, C1);
    if (Mirrored) {
      g.setColorAt(0.5, C2);
      g.setColorAt(1, C1);
    } else {
      g.setColorAt(1, C2);
    }
    return QBrush(g);
  };
  auto radial = [&](QPointF Centre) {
    const double r = std::max({QLineF(Centre, Box.topLeft()).length(), QLineF(Centre, Box.topRight()).length(),
                               QLineF(Centre, Box.bottomLeft()).length(), QLineF(Centre, Box.bottomRight()).length(),
                               1.0});
    QRadialGradient g(Centre, r);
    g.setColorAt(0, C1);
    g.setColorAt(1, C2);
    return QBrush(g);
  };
  const QPointF c = Box.center();
  switch (Kind) {
    case gpgHorizontal: return linear(Box.topLeft(), Box.topRight(), false);
    case gpgVertical: return linear(Box.topLeft(), Box.bottomLeft(), false);
    case gpgHorzCenter: return linear(Box.topLeft(), Box.topRight(), true);
    case gpgVertCenter: return linear(Box.topLeft(), Box.bottomLeft(), true);
    case gpgDiagonal: return linear(Box.topLeft(), Box.bottomRight(), false);
    case gpgDiagonal2: return linear(Box.topRight(), Box.bottomLeft(), false);
    case gpgDiagCenter: return linear(Box.topLeft(), Box.bottomRight(), true);
    case gpgDiagCenter2: return linear(Box.topRight(), Box.bottomLeft(), true);
    case gpgLeft: return radial(QPointF(Box.left(), c.y()));
    case gpgRight: return radial(QPointF(Box.right(), c.y()));
    case gpgTop: return radial(QPointF(c.x(), Box.top()));
    case gpgBottom: return radial(QPointF(c.x(), Box.bottom()));
    case gpgTopLeft: return radial(Box.topLeft());
    case gpgTopRight: return radial(Box.topRight());
    case gpgBottomLeft: return radial(Box.bottomLeft());
    case gpgBottomRight: return radial(Box.bottomRight());
    default: return QBrush(C1);
  }
}
