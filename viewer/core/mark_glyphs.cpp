// The rating and label glyphs.
#include "viewer/core/mark_glyphs.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The glyphs' colours: grey, blue, pink, orange, red.
const QColor kGlyphColors[5] = {QColor(0x80, 0x80, 0x80), QColor(0x1e, 0x6f, 0xd9), QColor(0xe0, 0x5a, 0xa5),
                                QColor(0xf0, 0x8c, 0x00), QColor(0xd7, 0x26, 0x26)};

}  // namespace

void DrawMarkGlyph(QPainter& Canvas, int Index, int X, int Y, int Side) {
  if (Index < 0 || Index > 9 || Side <= 0) return;
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing);
  const QRectF box(X, Y, Side, Side);
  Canvas.setPen(Qt::NoPen);
  Canvas.setBrush(kGlyphColors[Index % 5]);
  Canvas.drawRoundedRect(box, Side / 5.0, Side / 5.0);
  if (Index < 5) {
    QFont font = Canvas.font();
    font.setBold(true);
    font.setPixelSize(std::max(1, Side * 3 / 4));
    Canvas.setFont(font);
    Canvas.setPen(Qt::white);
    Canvas.drawText(box, Qt::AlignCenter, QString::number(Index + 1));
  } else {
    // A tag: a pointed label outline with its hole.
    const double s = Side;
    QPainterPath tag;
    tag.moveTo(X + s * 0.2, Y + s * 0.25);
    tag.lineTo(X + s * 0.6, Y + s * 0.25);
    tag.lineTo(X + s * 0.85, Y + s * 0.5);
    tag.lineTo(X + s * 0.6, Y + s * 0.75);
    tag.lineTo(X + s * 0.2, Y + s * 0.75);
    tag.closeSubpath();
    Canvas.setPen(QPen(Qt::white, std::max(1.0, s / 10)));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawPath(tag);
    Canvas.drawEllipse(QPointF(X + s * 0.6, Y + s * 0.5), s / 14, s / 14);
  }
  Canvas.restore();
}
