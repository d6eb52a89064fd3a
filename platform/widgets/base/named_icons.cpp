// Drawn pictures of the names the windows use, and the registry over them.
#include "platform/widgets/base/named_icons.h"

#include "platform/graphics/bitmap.h"
#include "platform/widgets/image_list.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Drawer = std::function<void(QPainter&, qreal)>;

QHash<QString, QIcon>& Registered() {
  static QHash<QString, QIcon> icons;
  return icons;
}

void Triangle(QPainter& p, qreal s, bool Right) {
  QPainterPath path;
  if (Right) {
    path.moveTo(s * 0.3, s * 0.15);
    path.lineTo(s * 0.8, s * 0.5);
    path.lineTo(s * 0.3, s * 0.85);
  } else {
    path.moveTo(s * 0.7, s * 0.15);
    path.lineTo(s * 0.2, s * 0.5);
    path.lineTo(s * 0.7, s * 0.85);
  }
  path.closeSubpath();
  p.fillPath(path, QColor(0x2F6FB5));
}

void Rotate(QPainter& p, qreal s, bool Clockwise) {
  p.setPen(QPen(QColor(0x2F6FB5), s / 8, Qt::SolidLine, Qt::RoundCap));
  const QRectF r(s * 0.2, s * 0.2, s * 0.6, s * 0.6);
  p.drawArc(r, Clockwise ? 90 * 16 : 90 * 16, Clockwise ? 270 * 16 : -270 * 16);
  QPainterPath head;
  const qreal x = Clockwise ? s * 0.5 : s * 0.5;
  head.moveTo(x, s * 0.05);
  head.lineTo(Clockwise ? x - s * 0.2 : x + s * 0.2, s * 0.2);
  head.lineTo(x, s * 0.35);
  head.closeSubpath();
  p.fillPath(head, QColor(0x2F6FB5));
}

void Circle(QPainter& p, qreal s, QColor c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.9, s * 0.9));
}

void Tag(QPainter& p, qreal s, QColor c) {
  QPainterPath path;
  path.moveTo(s * 0.1, s * 0.2);
  path.lineTo(s * 0.65, s * 0.2);
  path.lineTo(s * 0.95, s * 0.5);
  path.lineTo(s * 0.65, s * 0.8);
  path.lineTo(s * 0.1, s * 0.8);
  path.closeSubpath();
  p.fillPath(path, c);
  p.setPen(QPen(c.darker(150), 1));
  p.drawPath(path);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(s * 0.65, s * 0.5), s * 0.07, s * 0.07);
}

void Rating(QPainter& p, qreal s, int n) {
  QPainterPath star;
  const QPointF c(s / 2, s / 2);
  for (int i = 0; i < 10; ++i) {
    const qreal r = (i % 2 == 0) ? s * 0.48 : s * 0.2;
    const qreal a = (-90 + i * 36) * 3.14159265358979 / 180;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0) star.moveTo(pt); else star.lineTo(pt);
  }
  star.closeSubpath();
  p.fillPath(star, QColor(0xF2B01E));
  p.setPen(Qt::black);
  QFont f = p.font();
  f.setPixelSize(int(s * 0.5));
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QString::number(n));
}

void Window(QPainter& p, qreal s) {
  p.setPen(QPen(QColor(0x404040), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(s * 0.1, s * 0.15, s * 0.8, s * 0.7));
  p.fillRect(QRectF(s * 0.1, s * 0.15, s * 0.8, s * 0.15), QColor(0x2F6FB5));
}

// The editing tools' pictures: a thin dark outline, a blue accent.
const QColor Ink(0x303030), Accent(0x2F6FB5);

QPen InkPen(qreal s, Qt::PenStyle Style = Qt::SolidLine) {
  return QPen(Ink, std::max<qreal>(1, s / 14), Style, Qt::RoundCap, Qt::RoundJoin);
}

// A marquee: the outline of a selection, dashed.
void Marquee(QPainter& p, qreal s, const std::function<void(QPainter&)>& Shape) {
  p.setPen(InkPen(s, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  Shape(p);
}

void Brush(QPainter& p, qreal s, QColor Tip) {
  p.setPen(QPen(QColor(0x8D6E63), s / 7, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(s * 0.85, s * 0.15), QPointF(s * 0.45, s * 0.55));
  p.setPen(Qt::NoPen);
  p.setBrush(Tip);
  p.drawEllipse(QPointF(s * 0.32, s * 0.68), s * 0.2, s * 0.2);
}

void Windows(QPainter& p, qreal s, const QList<QRectF>& Frames) {
  for (const QRectF& f : Frames) {
    const QRectF r(f.x() * s, f.y() * s, f.width() * s, f.height() * s);
    p.setPen(QPen(QColor(0x404040), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.x(), r.y(), r.width(), std::max<qreal>(2, r.height() * 0.2)), Accent);
  }
}

void EditingTools(QHash<QString, Drawer>& d) {
  d[QStringLiteral("tool_hand")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s));
    p.setBrush(QColor(0xFFE0B2));
    QPainterPath hand;
    hand.addRoundedRect(QRectF(s * 0.25, s * 0.45, s * 0.5, s * 0.45), s * 0.12, s * 0.12);
    for (int i = 0; i < 4; ++i)
      hand.addRoundedRect(QRectF(s * (0.25 + i * 0.125), s * 0.12, s * 0.11, s * 0.45), s * 0.05, s * 0.05);
    p.drawPath(hand.simplified());
  };
  d[QStringLiteral("tool_zoom")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(Ink, s / 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(0xE3F2FD));
    p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.28, s * 0.28);
    p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.9, s * 0.9));
  };
  d[QStringLiteral("select_none")] = [](QPainter& p, qreal s) {
    Marquee(p, s, [s](QPainter& q) { q.drawRect(QRectF(s * 0.15, s * 0.2, s * 0.7, s * 0.6)); });
    p.setPen(QPen(QColor(0xC62828), s / 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.3, s * 0.3), QPointF(s * 0.7, s * 0.7));
    p.drawLine(QPointF(s * 0.7, s * 0.3), QPointF(s * 0.3, s * 0.7));
  };
  d[QStringLiteral("select_rectangle")] = [](QPainter& p, qreal s) {
    Marquee(p, s, [s](QPainter& q) { q.drawRect(QRectF(s * 0.12, s * 0.2, s * 0.76, s * 0.6)); });
  };
  d[QStringLiteral("select_ellipse")] = [](QPainter& p, qreal s) {
    Marquee(p, s, [s](QPainter& q) { q.drawEllipse(QRectF(s * 0.1, s * 0.2, s * 0.8, s * 0.6)); });
  };
  d[QStringLiteral("select_polygon")] = [](QPainter& p, qreal s) {
    Marquee(p, s, [s](QPainter& q) {
      q.drawPolygon(QPolygonF({QPointF(s * 0.15, s * 0.8), QPointF(s * 0.3, s * 0.15), QPointF(s * 0.85, s * 0.3),
                               QPointF(s * 0.6, s * 0.55), QPointF(s * 0.8, s * 0.85)}));
    });
  };
  d[QStringLiteral("select_lasso")] = [](QPainter& p, qreal s) {
    Marquee(p, s, [s](QPainter& q) {
      QPainterPath loop;
      loop.moveTo(s * 0.3, s * 0.75);
      loop.cubicTo(s * -0.05, s * 0.4, s * 0.3, s * 0.05, s * 0.6, s * 0.15);
      loop.cubicTo(s * 1.0, s * 0.3, s * 0.8, s * 0.75, s * 0.45, s * 0.7);
      q.drawPath(loop);
    });
    p.setPen(InkPen(s));
    p.drawLine(QPointF(s * 0.3, s * 0.75), QPointF(s * 0.25, s * 0.92));
  };
  d[QStringLiteral("magic_wand")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(Ink, s / 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.6, s * 0.4));
    p.setPen(QPen(QColor(0xF2B01E), s / 12, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(s * 0.72, s * 0.28);
    for (int i = 0; i < 4; ++i) {
      const qreal a = i * 3.14159265358979 / 4;
      const QPointF d(std::cos(a) * s * 0.16, std::sin(a) * s * 0.16);
      p.drawLine(c - d, c + d);
    }
  };
  d[QStringLiteral("select_layers")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x404040), 1));
    p.setBrush(QColor(0xBBDEFB));
    p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.5, s * 0.45));
    QPainterPath arrow;
    arrow.moveTo(s * 0.45, s * 0.35);
    arrow.lineTo(s * 0.9, s * 0.62);
    arrow.lineTo(s * 0.68, s * 0.68);
    arrow.lineTo(s * 0.8, s * 0.92);
    arrow.lineTo(s * 0.7, s * 0.95);
    arrow.lineTo(s * 0.58, s * 0.72);
    arrow.lineTo(s * 0.45, s * 0.85);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.setPen(InkPen(s));
    p.drawPath(arrow);
  };
  d[QStringLiteral("layer_polyline")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(Accent, s / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(s * 0.1, s * 0.8), QPointF(s * 0.35, s * 0.25), QPointF(s * 0.6, s * 0.7),
                              QPointF(s * 0.9, s * 0.2)}));
  };
  d[QStringLiteral("layer_line")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(Accent, s / 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.85, s * 0.15));
  };
  d[QStringLiteral("layer_rectangle")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s));
    p.setBrush(Accent);
    p.drawRect(QRectF(s * 0.12, s * 0.22, s * 0.76, s * 0.56));
  };
  d[QStringLiteral("layer_circle")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s));
    p.setBrush(Accent);
    p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
  };
  d[QStringLiteral("layer_text")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    p.setPen(Accent);
    QFont f = p.font();
    f.setPixelSize(int(s * 0.7));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("T"));
  };
  d[QStringLiteral("layer_angle")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(Accent, s / 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.9, s * 0.85));
    p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.7, s * 0.15));
    p.setPen(InkPen(s));
    p.drawArc(QRectF(s * -0.2, s * 0.5, s * 0.7, s * 0.7), 0, 52 * 16);
  };
  d[QStringLiteral("layer_delete")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x404040), 1));
    p.setBrush(QColor(0xBBDEFB));
    p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.6, s * 0.55));
    p.setPen(QPen(QColor(0xC62828), s / 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.88, s * 0.88));
    p.drawLine(QPointF(s * 0.88, s * 0.5), QPointF(s * 0.5, s * 0.88));
  };
  d[QStringLiteral("brush_blur")] = [](QPainter& p, qreal s) { Brush(p, s, QColor(0x90CAF9)); };
  d[QStringLiteral("brush_sharpen")] = [](QPainter& p, qreal s) {
    QPainterPath tip;
    tip.moveTo(s * 0.5, s * 0.08);
    tip.lineTo(s * 0.8, s * 0.9);
    tip.lineTo(s * 0.2, s * 0.9);
    tip.closeSubpath();
    p.setPen(InkPen(s));
    p.setBrush(Accent);
    p.drawPath(tip);
  };
  d[QStringLiteral("brush_smudge")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s));
    p.setBrush(QColor(0xFFE0B2));
    p.drawRoundedRect(QRectF(s * 0.42, s * 0.08, s * 0.22, s * 0.6), s * 0.1, s * 0.1);
    p.setPen(QPen(Accent, s / 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.85, s * 0.85));
  };
  d[QStringLiteral("brush_clone")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s));
    p.setBrush(QColor(0xBBDEFB));
    p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.5, s * 0.5));
    p.setBrush(Accent);
    p.drawRect(QRectF(s * 0.4, s * 0.4, s * 0.5, s * 0.5));
  };
  d[QStringLiteral("color_picker")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(Ink, s / 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.65, s * 0.35));
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawEllipse(QPointF(s * 0.75, s * 0.25), s * 0.15, s * 0.15);
    p.setBrush(QColor(0x9E9E9E));
    p.drawRect(QRectF(s * 0.05, s * 0.82, s * 0.18, s * 0.13));
  };
  d[QStringLiteral("crop")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(Ink, s / 9, Qt::SolidLine, Qt::SquareCap));
    p.drawPolyline(QPolygonF({QPointF(s * 0.28, s * 0.05), QPointF(s * 0.28, s * 0.72), QPointF(s * 0.95, s * 0.72)}));
    p.drawPolyline(QPolygonF({QPointF(s * 0.05, s * 0.28), QPointF(s * 0.72, s * 0.28), QPointF(s * 0.72, s * 0.95)}));
  };
  d[QStringLiteral("canvas_size")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    p.fillRect(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4), Accent);
  };
  d[QStringLiteral("resize")] = [](QPainter& p, qreal s) {
    p.fillRect(QRectF(s * 0.1, s * 0.45, s * 0.45, s * 0.45), Accent);
    p.setPen(QPen(Ink, s / 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.45, s * 0.55), QPointF(s * 0.88, s * 0.12));
    p.drawLine(QPointF(s * 0.88, s * 0.12), QPointF(s * 0.6, s * 0.12));
    p.drawLine(QPointF(s * 0.88, s * 0.12), QPointF(s * 0.88, s * 0.4));
  };
  d[QStringLiteral("colors")] = [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE53935));
    p.drawEllipse(QPointF(s * 0.5, s * 0.35), s * 0.25, s * 0.25);
    p.setBrush(QColor(0x43A047));
    p.drawEllipse(QPointF(s * 0.33, s * 0.65), s * 0.25, s * 0.25);
    p.setBrush(QColor(0x1E88E5));
    p.drawEllipse(QPointF(s * 0.67, s * 0.65), s * 0.25, s * 0.25);
  };
  d[QStringLiteral("effects")] = [](QPainter& p, qreal s) {
    QPainterPath star;
    for (int i = 0; i < 8; ++i) {
      const qreal r = (i % 2 == 0) ? s * 0.45 : s * 0.15;
      const qreal a = (-90 + i * 45) * 3.14159265358979 / 180;
      const QPointF pt(s / 2 + r * std::cos(a), s / 2 + r * std::sin(a));
      if (i == 0)
        star.moveTo(pt);
      else
        star.lineTo(pt);
    }
    star.closeSubpath();
    p.fillPath(star, QColor(0xF2B01E));
  };
  d[QStringLiteral("document_new")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x404040), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.2, s * 0.05, s * 0.6, s * 0.9));
  };
  d[QStringLiteral("print")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x404040), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.35));
    p.setBrush(QColor(0x9E9E9E));
    p.drawRect(QRectF(s * 0.1, s * 0.4, s * 0.8, s * 0.35));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.28, s * 0.65, s * 0.44, s * 0.28));
  };
  d[QStringLiteral("cut")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.28, s * 0.75), s * 0.14, s * 0.14);
    p.drawEllipse(QPointF(s * 0.72, s * 0.75), s * 0.14, s * 0.14);
    p.drawLine(QPointF(s * 0.36, s * 0.64), QPointF(s * 0.75, s * 0.08));
    p.drawLine(QPointF(s * 0.64, s * 0.64), QPointF(s * 0.25, s * 0.08));
  };
  d[QStringLiteral("copy")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x404040), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.1, s * 0.08, s * 0.5, s * 0.6));
    p.drawRect(QRectF(s * 0.4, s * 0.32, s * 0.5, s * 0.6));
  };
  d[QStringLiteral("paste")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x404040), 1));
    p.setBrush(QColor(0xBCAAA4));
    p.drawRect(QRectF(s * 0.15, s * 0.12, s * 0.6, s * 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.4, s * 0.35, s * 0.5, s * 0.6));
  };
  d[QStringLiteral("zoom_fit")] = [](QPainter& p, qreal s) {
    p.setPen(InkPen(s));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
    p.fillRect(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5), Accent);
  };
  d[QStringLiteral("zoom_actual")] = [](QPainter& p, qreal s) {
    p.setPen(Ink);
    QFont f = p.font();
    f.setPixelSize(int(s * 0.5));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("1:1"));
  };
  d[QStringLiteral("windows_cascade")] = [](QPainter& p, qreal s) {
    Windows(p, s, {QRectF(0.05, 0.05, 0.55, 0.5), QRectF(0.2, 0.22, 0.55, 0.5), QRectF(0.38, 0.42, 0.55, 0.5)});
  };
  d[QStringLiteral("windows_tile_vertical")] = [](QPainter& p, qreal s) {
    Windows(p, s, {QRectF(0.05, 0.1, 0.42, 0.8), QRectF(0.53, 0.1, 0.42, 0.8)});
  };
  d[QStringLiteral("windows_tile_horizontal")] = [](QPainter& p, qreal s) {
    Windows(p, s, {QRectF(0.1, 0.05, 0.8, 0.42), QRectF(0.1, 0.53, 0.8, 0.42)});
  };
  d[QStringLiteral("camera")] = [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x404040), 1));
    p.setBrush(QColor(0x616161));
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.28, s * 0.84, s * 0.6), s * 0.08, s * 0.08);
    p.drawRect(QRectF(s * 0.35, s * 0.15, s * 0.3, s * 0.15));
    p.setBrush(QColor(0x90CAF9));
    p.drawEllipse(QPointF(s * 0.5, s * 0.58), s * 0.18, s * 0.18);
  };
}

const QHash<QString, Drawer>& Drawers() {
  static const QHash<QString, Drawer> drawers = [] {
    QHash<QString, Drawer> d;
    EditingTools(d);
    d[QStringLiteral("arrow_left")] = [](QPainter& p, qreal s) { Triangle(p, s, false); };
    d[QStringLiteral("arrow_right")] = [](QPainter& p, qreal s) { Triangle(p, s, true); };
    d[QStringLiteral("rotate_right")] = [](QPainter& p, qreal s) { Rotate(p, s, true); };
    d[QStringLiteral("rotate_left")] = [](QPainter& p, qreal s) { Rotate(p, s, false); };
    d[QStringLiteral("window-delete")] = [](QPainter& p, qreal s) {
      Window(p, s);
      p.setPen(QPen(QColor(0xC62828), s / 8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(s * 0.35, s * 0.42), QPointF(s * 0.65, s * 0.75));
      p.drawLine(QPointF(s * 0.65, s * 0.42), QPointF(s * 0.35, s * 0.75));
    };
    d[QStringLiteral("window_picture")] = [](QPainter& p, qreal s) {
      Window(p, s);
      p.fillRect(QRectF(s * 0.25, s * 0.4, s * 0.5, s * 0.35), QColor(0x5FA15F));
    };
    d[QStringLiteral("window-arrow_right")] = [](QPainter& p, qreal s) {
      Window(p, s);
      Triangle(p, s * 0.6, true);
    };
    d[QStringLiteral("computer")] = [](QPainter& p, qreal s) {
      p.setPen(QPen(QColor(0x404040), 1));
      p.setBrush(QColor(0x9CC3E6));
      p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.55));
      p.fillRect(QRectF(s * 0.3, s * 0.75, s * 0.4, s * 0.1), QColor(0x404040));
    };
    d[QStringLiteral("picture-info")] = [](QPainter& p, qreal s) {
      Circle(p, s, QColor(0x2F6FB5));
      p.setPen(Qt::white);
      QFont f = p.font();
      f.setPixelSize(int(s * 0.7));
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("i"));
    };
    d[QStringLiteral("document_flat-picture")] = [](QPainter& p, qreal s) {
      p.setPen(QPen(QColor(0x404040), 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(s * 0.2, s * 0.05, s * 0.6, s * 0.9));
      p.fillRect(QRectF(s * 0.3, s * 0.35, s * 0.4, s * 0.3), QColor(0x5FA15F));
    };
    d[QStringLiteral("button_blue_play")] = [](QPainter& p, qreal s) {
      Circle(p, s, QColor(0x2F6FB5));
      QPainterPath path;
      path.moveTo(s * 0.4, s * 0.28);
      path.lineTo(s * 0.72, s * 0.5);
      path.lineTo(s * 0.4, s * 0.72);
      path.closeSubpath();
      p.fillPath(path, Qt::white);
    };
    d[QStringLiteral("button_blue_pause")] = [](QPainter& p, qreal s) {
      Circle(p, s, QColor(0x2F6FB5));
      p.fillRect(QRectF(s * 0.35, s * 0.3, s * 0.1, s * 0.4), Qt::white);
      p.fillRect(QRectF(s * 0.55, s * 0.3, s * 0.1, s * 0.4), Qt::white);
    };
    d[QStringLiteral("button_blue_stop")] = [](QPainter& p, qreal s) {
      Circle(p, s, QColor(0x2F6FB5));
      p.fillRect(QRectF(s * 0.33, s * 0.33, s * 0.34, s * 0.34), Qt::white);
    };
    d[QStringLiteral("Tag_Grey")] = [](QPainter& p, qreal s) { Tag(p, s, QColor(0x9E9E9E)); };
    d[QStringLiteral("Tag_Blue")] = [](QPainter& p, qreal s) { Tag(p, s, QColor(0x1E88E5)); };
    d[QStringLiteral("Tag_Pink")] = [](QPainter& p, qreal s) { Tag(p, s, QColor(0xEC407A)); };
    d[QStringLiteral("Tag_Orange")] = [](QPainter& p, qreal s) { Tag(p, s, QColor(0xFB8C00)); };
    d[QStringLiteral("Tag_Red")] = [](QPainter& p, qreal s) { Tag(p, s, QColor(0xE53935)); };
    for (int n = 1; n <= 5; ++n) d[QString::number(n)] = [n](QPainter& p, qreal s) { Rating(p, s, n); };
    return d;
  }();
  return drawers;
}

QImage Draw(const Drawer& drawer, int Size) {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawer(p, qreal(Size));
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

void RegisterNamedIcon(const String& Name, const QIcon& Icon) { Registered()[Name] = Icon; }

const QStringList& BuiltInIconNames() {
  static const QStringList names = [] {
    QStringList n = Drawers().keys();
    n.sort();
    return n;
  }();
  return names;
}

QImage NamedIconImage(const String& Name, int Size) {
  if (Size <= 0) return QImage();
  auto reg = Registered().constFind(Name);
  if (reg != Registered().constEnd()) return reg->pixmap(Size, Size).toImage().convertToFormat(QImage::Format_ARGB32);
  auto it = Drawers().constFind(Name);
  if (it == Drawers().constEnd()) return QImage();
  return Draw(*it, Size);
}

QIcon NamedIcon(const String& Name) {
  auto reg = Registered().constFind(Name);
  if (reg != Registered().constEnd()) return *reg;
  auto it = Drawers().constFind(Name);
  if (it == Drawers().constEnd()) return QIcon();
  QIcon icon;
  for (int size : {16, 24, 32, 48}) icon.addPixmap(QPixmap::fromImage(Draw(*it, size)));
  return icon;
}

QIcon ThemeIcon(const char* Theme, QStyle::StandardPixmap Standard, const String& Drawn) {
  QIcon fallback = Drawn.isEmpty() ? QIcon() : NamedIcon(Drawn);
  if (Standard != QStyle::SP_CustomBase && QApplication::style() != nullptr) {
    const QIcon standard = QApplication::style()->standardIcon(Standard);
    if (!standard.isNull()) fallback = standard;
  }
  return QIcon::fromTheme(QString::fromLatin1(Theme), fallback);
}

void FillImageList(TCustomImageList& List, const QStringList& Names) {
  const int size = std::max(List.Width(), List.Height());
  for (const QString& name : Names) {
    QImage image = NamedIconImage(name, size);
    if (image.isNull()) {
      image = QImage(size, size, QImage::Format_ARGB32);
      image.fill(Qt::transparent);
    }
    TBitmap bitmap;
    bitmap.AssignQImage(image);
    List.AddAlpha32(&bitmap);
  }
}
