// Drawn pictures of the names the windows use, and the registry over them.
#include "platform/widgets/base/named_icons.h"

#include "platform/graphics/bitmap.h"
#include "platform/widgets/image_list.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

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

const QHash<QString, Drawer>& Drawers() {
  static const QHash<QString, Drawer> drawers = [] {
    QHash<QString, Drawer> d;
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
