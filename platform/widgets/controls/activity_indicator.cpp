#include "platform/widgets/controls/activity_indicator.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDots = 8;
constexpr int kMinFrameDelay = 20;

}  // namespace

TActivityIndicator::TActivityIndicator(QWidget* Parent) : QWidget(Parent) {
  fTimer = new QTimer(this);
  fTimer->setInterval(fFrameDelay);
  connect(fTimer, &QTimer::timeout, this, [this] {
    fFrame = (fFrame + 1) % kDots;
    update();
  });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TActivityIndicator::SetAnimate(bool Value) {
  fAnimate = Value;
  if (!Value) fFrame = 0;
  UpdateTimer();
  update();
}

void TActivityIndicator::SetFrameDelay(int32_t Value) {
  fFrameDelay = std::max(Value, kMinFrameDelay);
  fTimer->setInterval(fFrameDelay);
}

void TActivityIndicator::SetIndicatorSize(TActivityIndicatorSize Value) {
  fSize = Value;
  updateGeometry();
  update();
}

QSize TActivityIndicator::sizeHint() const {
  static constexpr int sizes[] = {24, 32, 48, 64};
  return QSize(sizes[fSize], sizes[fSize]);
}

void TActivityIndicator::UpdateTimer() {
  if (fAnimate && isVisible())
    fTimer->start();
  else
    fTimer->stop();
}

void TActivityIndicator::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  UpdateTimer();
}

void TActivityIndicator::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  UpdateTimer();
}

void TActivityIndicator::paintEvent(QPaintEvent*) {
  if (!fAnimate) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height());
  const qreal dot = side / 8;
  const QPointF centre(width() / 2.0, height() / 2.0);
  const qreal radius = side / 2 - dot;
  const QColor base = palette().color(QPalette::WindowText);
  for (int i = 0; i < kDots; ++i) {
    const qreal a = i * 2 * 3.14159265358979 / kDots;
    QColor c = base;
    // The lit dot is full, the ones behind it fade out.
    const int age = (fFrame - i + kDots) % kDots;
    c.setAlphaF(std::max(0.15, 1.0 - age * 0.12));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)), dot, dot);
  }
}
