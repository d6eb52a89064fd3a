// The gradient kinds of the anti-aliased drawing layer, and the brush that
// paints one of them between two colours over a box. Shapes, text blocks
// and their frames fill with it.
#pragma once

#include <QBrush>
#include <QColor>
#include <QRectF>

#include <cstdint>

enum TIEGDIPlusGradient : uint8_t {
  gpgNone,
  gpgHorizontal,
  gpgVertical,
  gpgHorzCenter,
  gpgVertCenter,
  gpgDiagonal,
  gpgDiagonal2,
  gpgDiagCenter,
  gpgDiagCenter2,
  gpgLeft,
  gpgRight,
  gpgTop,
  gpgBottom,
  gpgTopLeft,
  gpgTopRight,
  gpgBottomLeft,
  gpgBottomRight
};

// A brush of C1 going into C2 over Box along the gradient's course: the
// straight kinds from one side (or corner) to the other, the centre kinds
// out to both sides and back, the side and corner kinds radially from that
// side's middle or that corner. C1 alone for gpgNone, without a second
// colour (HasC2 false) or for a value outside the kinds.
QBrush IEGradientBrush(TIEGDIPlusGradient Kind, const QRectF& Box, const QColor& C1, const QColor& C2, bool HasC2);
