// The text block: layout with Qt's font metrics, then the frame shape and
// the text painted through the canvas's surface in its world coordinates.
#include "imaging/processing/drawing/text_block.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/ie_canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Layouts larger than this are not asked of the font engine.
constexpr int32_t kMaxBlockSide = 65536;

QColor ToQColor(TColor Color, int32_t Opacity) {
  const uint32_t rgb = uint32_t(ColorToRGB(Color));
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF), std::clamp(Opacity, 0, 255));
}

// The frame shape's outline fitted to the block, as a painter path.
QPainterPath FramePath(TIEShape Shape, int32_t Width, int32_t Height) {
  QPainterPath path;
  if (Shape < 0 || Shape >= kShapeCount || Width < 1 || Height < 1) return path;
  TIEDPointArray points;
  int32_t count = 0;
  // The outline runs through the last pixel's top-left corner; one more
  // on each side makes the filled path cover the whole block.
  GetShapePoints(points, count, Shape, 0, 0, Width + 1, Height + 1, 0, false, 0, 1.0);
  bool open = false;
  for (int32_t i = 0; i < count && size_t(i) < points.size(); ++i) {
    const TDPoint& p = points[size_t(i)];
    if (p.X == kShapeMarkerClosed) {
      if (open) path.closeSubpath();
      open = false;
    } else if (p.X == kShapeMarkerMoveTo) {
      open = false;
    } else if (!open) {
      path.moveTo(p.X, p.Y);
      open = true;
    } else {
      path.lineTo(p.X, p.Y);
    }
  }
  if (open) path.closeSubpath();
  return path;
}

int TextFlags(const TIETextBlockStyle& S) {
  int flags = 0;
  switch (S.TextAlign) {
    case iejRight: flags |= Qt::AlignRight; break;
    case iejCenter: flags |= Qt::AlignHCenter; break;
    case iejJustify: flags |= Qt::AlignJustify; break;
    default: flags |= Qt::AlignLeft; break;
  }
  switch (S.TextLayout) {
    case ielBottom: flags |= Qt::AlignBottom; break;
    case ielCenter: flags |= Qt::AlignVCenter; break;
    default: flags |= Qt::AlignTop; break;
  }
  if (S.WordWrap) flags |= Qt::TextWordWrap;
  return flags;
}

// Text is measured on a 96-dpi image, as the canvas measures it.
const QPaintDevice* MeasureDevice() {
  static const QImage probe(1, 1, QImage::Format_RGB32);
  return &probe;
}

QSize TextSize(const QFont& Font, int Flags, const String& Text, int32_t InnerWidth) {
  const QFontMetrics fm(Font, const_cast<QPaintDevice*>(MeasureDevice()));
  const int width = InnerWidth > 0 ? InnerWidth : kMaxBlockSide;
  const int flags = InnerWidth > 0 ? Flags : (Flags & ~Qt::TextWordWrap);
  return fm.boundingRect(QRect(0, 0, width, kMaxBlockSide), flags, Text).size();
}

}  // namespace

TSize IEAdvancedDrawText(TIECanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, const String& Text,
                         const TIETextBlockStyle& Style, bool CalculateOnly) {
  if (!Canvas || !Canvas->GDICanvas()) return TSize(0, 0);
  const double margin = std::isfinite(Style.FrameMargin) ? std::clamp(Style.FrameMargin, 0.0, 10000.0) : 0.0;
  const int32_t m = int32_t(std::ceil(margin));
  Width = std::min(Width, kMaxBlockSide);
  Height = std::min(Height, kMaxBlockSide);
  QFont font = Canvas->Font()->ToQFont();
  if (!Style.AntiAlias) font.setStyleStrategy(QFont::NoAntialias);
  const int flags = TextFlags(Style);
  const int32_t innerWidth = Width > 0 ? std::max(Width - 2 * m, 1) : 0;
  QSize text = TextSize(font, flags, Text, innerWidth);
  if (Style.AutoShrink && Width > 0 && Height > 0) {
    // Smaller sizes until the text fits inside the margins.
    const int32_t innerHeight = std::max(Height - 2 * m, 1);
    double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    for (int i = 0; i < 200 && (text.width() > innerWidth || text.height() > innerHeight) && size > 2; ++i) {
      size *= 0.93;
      font.setPixelSize(std::max(1, int(size)));
      text = TextSize(font, flags, Text, innerWidth);
    }
  }
  const int32_t bw = Width > 0 ? Width : std::min(text.width() + 2 * m, kMaxBlockSide);
  const int32_t bh = Height > 0 ? Height : std::min(text.height() + 2 * m, kMaxBlockSide);
  if (CalculateOnly) return TSize(bw, bh);

  TCanvas::TPainter painter(Canvas->GDICanvas());
  if (!painter.IsActive()) return TSize(bw, bh);
  QPainter& p = painter.Painter();
  p.setRenderHint(QPainter::Antialiasing, Style.AntiAlias);
  p.setRenderHint(QPainter::TextAntialiasing, Style.AntiAlias);
  if (Canvas->CompositingMode() == ieCompositingModeSourceCopy) p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setTransform(Canvas->Transform());
  p.translate(X, Y);
  if (Style.TextAngle != 0) {
    p.translate(bw / 2.0, bh / 2.0);
    p.rotate(-double(Style.TextAngle));
    p.translate(-bw / 2.0, -bh / 2.0);
  }
  const QRectF block(0, 0, bw, bh);
  // The frame: filled, then bordered.
  const bool frameFilled = Style.FrameFillColor != clNone;
  if (frameFilled || Style.FrameWidth > 0) {
    const QPainterPath frame = FramePath(Style.FrameShape, bw, bh);
    if (frameFilled)
      p.fillPath(frame, IEGradientBrush(Style.FrameFillGradient, block, ToQColor(Style.FrameFillColor, 255),
                                      ToQColor(Style.FrameFillColor2, 255), Style.FrameFillColor2 != clNone));
    if (Style.FrameWidth > 0) {
      QPen pen(ToQColor(Style.FrameBorderColor, 255));
      pen.setWidth(Style.FrameWidth);
      p.strokePath(frame, pen);
    }
  }
  const QRectF inner(m, m + (std::isfinite(Style.TextVertOffset) ? Style.TextVertOffset : 0.0),
                     std::max(bw - 2 * m, 1), std::max(bh - 2 * m, 1));
  p.setFont(font);
  // The border: the text in the border colour pushed out all round.
  if (Style.TextBorderWidth > 0) {
    const int32_t bwd = std::min(Style.TextBorderWidth, 100);
    p.setPen(ToQColor(Style.TextBorderColor, Style.TextFillTransparency1));
    for (int32_t dy = -bwd; dy <= bwd; ++dy)
      for (int32_t dx = -bwd; dx <= bwd; ++dx)
        if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= bwd * bwd + bwd)
          p.drawText(inner.translated(dx, dy), flags, Text);
  }
  const QColor c1 = ToQColor(Canvas->Font()->Color, Style.TextFillTransparency1);
  const QColor c2 = ToQColor(Style.TextFillColor2, Style.TextFillTransparency2);
  p.setPen(QPen(IEGradientBrush(Style.TextFillGradient, inner, c1, c2, true), 1));
  p.drawText(inner, flags, Text);
  return TSize(bw, bh);
}
