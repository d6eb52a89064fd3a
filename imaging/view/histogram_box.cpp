// The histogram box: counts once per attached image, draws on paint.
#include "imaging/view/histogram_box.h"

#include "imaging/container/ie_bitmap.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The channels in drawing order: grey first, so the colours lie over it.
struct TChannel {
  THistogramKindItem Kind;
  int64_t THistogramItem::*Count;
  QColor Colour;
};
const TChannel kChannels[] = {{hkGray, &THistogramItem::Gray, QColor(96, 96, 96)},
                              {hkRed, &THistogramItem::R, QColor(220, 0, 0)},
                              {hkGreen, &THistogramItem::G, QColor(0, 170, 0)},
                              {hkBlue, &THistogramItem::B, QColor(0, 0, 230)}};

// The margin that keeps the axis and the legend off the frame.
constexpr int kMargin = 4;

}  // namespace

THistogramBox::THistogramBox(QWidget* Parent) : QWidget(Parent) {
  setMinimumSize(64, 48);
  fHistogram.assign(256, THistogramItem());
}

void THistogramBox::AttachBitmap(TIEBitmap* Bitmap) {
  fHistogram.assign(256, THistogramItem());
  if (Bitmap != nullptr && !Bitmap->IsEmpty())
    IECalcHistogram(fHistogram, Bitmap, 0, 0, Bitmap->Width(), Bitmap->Height(), nullptr,
                    THistogramKind{hkRed, hkGreen, hkBlue, hkGray});
  update();
}

void THistogramBox::SetHistogramKind(THistogramKind Value) {
  fKind = Value;
  update();
}

void THistogramBox::SetHistogramStyle(THistogramBoxStyle Value) {
  fStyle = Value;
  update();
}

void THistogramBox::SetBackground(const QColor& Value) {
  fBackground = Value;
  update();
}

void THistogramBox::SetFontColor(const QColor& Value) {
  fFontColor = Value;
  update();
}

int64_t THistogramBox::ShownMaximum() const {
  int64_t top = 0;
  for (const TChannel& c : kChannels)
    if (fKind.Contains(c.Kind))
      for (const THistogramItem& item : fHistogram) top = std::max(top, item.*c.Count);
  return top;
}

void THistogramBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), fBackground);
  const QRect plot = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
  p.setPen(fFontColor);
  p.drawRect(plot.adjusted(0, 0, -1, -1));
  const int64_t top = ShownMaximum();
  const int n = int(fHistogram.size());
  if (top <= 0 || n == 0 || plot.width() < 2 || plot.height() < 2) return;
  const double w = double(plot.width() - 1), h = double(plot.height() - 1);
  auto x = [&](int i) { return plot.left() + w * i / std::max(1, n - 1); };
  auto y = [&](int64_t v) { return plot.bottom() - h * double(v) / double(top); };
  p.setRenderHint(QPainter::Antialiasing, fStyle != hsBars);
  for (const TChannel& c : kChannels) {
    if (!fKind.Contains(c.Kind)) continue;
    if (fStyle == hsBars) {
      p.setPen(c.Colour);
      for (int i = 0; i < n; ++i) p.drawLine(QPointF(x(i), plot.bottom()), QPointF(x(i), y(fHistogram[size_t(i)].*c.Count)));
      continue;
    }
    QPainterPath path;
    path.moveTo(x(0), y(fHistogram[0].*c.Count));
    for (int i = 1; i < n; ++i) path.lineTo(x(i), y(fHistogram[size_t(i)].*c.Count));
    if (fStyle == hsFilledLines) {
      QPainterPath area = path;
      area.lineTo(x(n - 1), plot.bottom());
      area.lineTo(x(0), plot.bottom());
      area.closeSubpath();
      QColor fill = c.Colour;
      fill.setAlpha(70);
      p.fillPath(area, fill);
    }
    p.setPen(QPen(c.Colour, 1.2));
    p.drawPath(path);
  }
}
