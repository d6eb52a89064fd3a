#include "platform/widgets/base/wheel.h"

#include <QWheelEvent>

int32_t TWheelAccumulator::Add(int32_t Delta) {
  // A turn of direction starts afresh: a remainder left from scrolling the
  // other way must not swallow the first notch.
  if ((Delta > 0 && fRemainder < 0) || (Delta < 0 && fRemainder > 0)) fRemainder = 0;
  const int64_t sum = int64_t(fRemainder) + Delta;
  const int64_t steps = sum / kDeltaPerStep;  // toward zero, as the remainder keeps the sign
  fRemainder = int32_t(sum - steps * kDeltaPerStep);
  return int32_t(steps);
}

int32_t TWheelAccumulator::Add(const QWheelEvent& Event) {
  const QPoint delta = Event.angleDelta();
  return Add(delta.y() != 0 ? delta.y() : delta.x());
}
