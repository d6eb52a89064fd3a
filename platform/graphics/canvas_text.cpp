// TCanvas text: output at a cell position, clipped and laid-out text, and
// the measures of text in the canvas's font.
#include "platform/graphics/canvas.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>

#include <algorithm>

namespace {

// Text is measured on a 96-dpi image, the logical pixels of the suite, so a
// canvas without a surface measures as one over a bitmap does.
const QPaintDevice* MeasureDevice() {
  static const QImage probe(1, 1, QImage::Format_RGB32);
  return &probe;
}

int QtTextFlags(TTextFormat Format) {
  int flags = 0;
  if (Format & tfCenter)
    flags |= Qt::AlignHCenter;
  else if (Format & tfRight)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  if (Format & tfVerticalCenter)
    flags |= Qt::AlignVCenter;
  else if (Format & tfBottom)
    flags |= Qt::AlignBottom;
  else
    flags |= Qt::AlignTop;
  if (Format & tfSingleLine)
    flags |= Qt::TextSingleLine;
  else if (Format & tfWordBreak)
    flags |= Qt::TextWordWrap;
  if (Format & tfNoClip) flags |= Qt::TextDontClip;
  return flags;
}

}  // namespace

int32_t TCanvas::TextWidth(const String& Text) { return TextExtent(Text).cx; }

int32_t TCanvas::TextHeight(const String& Text) { return TextExtent(Text).cy; }

TSize TCanvas::TextExtent(const String& Text) {
  const QFontMetrics fm(fFont.ToQFont(), const_cast<QPaintDevice*>(MeasureDevice()));
  return TSize(fm.horizontalAdvance(Text), fm.height());
}

void TCanvas::DrawTextAt(QPainter& Painter, int32_t X, int32_t Y, const String& Text, const TRect* Clip) {
  const QFont font = fFont.ToQFont();
  const QFontMetrics fm(font, const_cast<QPaintDevice*>(MeasureDevice()));
  Painter.save();
  Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  Painter.setRenderHint(QPainter::TextAntialiasing, true);
  Painter.setBackgroundMode(Qt::TransparentMode);
  if (Clip) Painter.setClipRect(QRect(Clip->Left, Clip->Top, Clip->Width(), Clip->Height()), Qt::IntersectClip);
  Painter.translate(X, Y);
  if (fFont.Orientation != 0) Painter.rotate(-fFont.Orientation / 10.0);
  // The cell behind the text takes the brush colour only for a solid brush.
  if (fBrush.Style == bsSolid && Clip == nullptr)
    Painter.fillRect(QRect(0, 0, fm.horizontalAdvance(Text), fm.height()), ColorOf(fBrush.Color));
  Painter.setFont(font);
  Painter.setPen(ColorOf(fFont.Color));
  Painter.drawText(QPointF(0, fm.ascent()), Text);
  Painter.restore();
}

void TCanvas::TextOut(int32_t X, int32_t Y, const String& Text) {
  QPainter p;
  if (Begin(p)) {
    DrawTextAt(p, X, Y, Text, nullptr);
    End(p);
  }
  fPenPos = {X + TextWidth(Text), Y};
}

void TCanvas::TextRect(const TRect& Rect, int32_t X, int32_t Y, const String& Text) {
  QPainter p;
  if (!Begin(p)) return;
  if (fBrush.Style != bsClear && !Rect.IsEmpty()) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), ColorOf(fBrush.Color));
  }
  if (!Rect.IsEmpty()) DrawTextAt(p, X, Y, Text, &Rect);
  End(p);
}

void TCanvas::TextRect(TRect& Rect, const String& Text, TTextFormat Format) {
  const QFont font = fFont.ToQFont();
  const QFontMetrics fm(font, const_cast<QPaintDevice*>(MeasureDevice()));
  const int flags = QtTextFlags(Format);
  String shown = Text;
  if ((Format & tfEndEllipsis) && (Format & tfSingleLine || !(Format & tfWordBreak)))
    shown = fm.elidedText(Text, Qt::ElideRight, std::max(0, Rect.Width()));
  if (Format & tfCalcRect) {
    if (Format & tfWordBreak && !(Format & tfSingleLine)) {
      const QRect need = fm.boundingRect(QRect(Rect.Left, Rect.Top, std::max(1, Rect.Width()), 1 << 20),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
      Rect.Right = Rect.Left + need.width();
      Rect.Bottom = Rect.Top + need.height();
    } else {
      // As the platform counts: the widest line's advance, one font height a line.
      const QStringList lines = (Format & tfSingleLine) ? QStringList{shown} : shown.split(u'\n');
      int width = 0;
      for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
      Rect.Right = Rect.Left + width;
      Rect.Bottom = Rect.Top + fm.height() * int(lines.size());
    }
    return;
  }
  if (Rect.IsEmpty()) return;
  QPainter p;
  if (!Begin(p)) return;
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(font);
  const QRect box(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  if (fBrush.Style == bsSolid) {
    const QRect used = fm.boundingRect(box, flags, shown);
    p.fillRect(used.intersected(box), ColorOf(fBrush.Color));
  }
  p.setPen(ColorOf(fFont.Color));
  p.drawText(box, flags, shown);
  End(p);
}
