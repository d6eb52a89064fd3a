#include "velora/show_timer.h"

#include <algorithm>

TShowTimer::TShowTimer(QObject* Parent) : QObject(Parent) {
  fTimer.setSingleShot(true);
  fTimer.setTimerType(Qt::PreciseTimer);
  connect(&fTimer, &QTimer::timeout, this, [this] { Elapsed(); });
}

void TShowTimer::SetInterval(int64_t Milliseconds) {
  fInterval = std::max<int64_t>(1, Milliseconds);
  if (fEnabled) {
    fRemaining = fInterval;
    Arm();
  }
}

void TShowTimer::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  fEnabled = Value;
  if (fEnabled) {
    fRemaining = fInterval;
    Arm();
  } else {
    fTimer.stop();
    fRemaining = 0;
  }
}

void TShowTimer::Arm() { fTimer.start(int(std::min(fRemaining, kChunk))); }

void TShowTimer::Elapsed() {
  if (!fEnabled) return;
  fRemaining -= std::min(fRemaining, kChunk);
  if (fRemaining > 0) return Arm();
  // Like a window timer, it keeps running: the next wait starts now, and the
  // handler may switch it off.
  fRemaining = fInterval;
  Arm();
  if (OnTimer) OnTimer();
}
