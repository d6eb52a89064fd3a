// The show's pause timer. A pause may be 600 hours (2,160,000,000 ms), more
// than a Qt timer's int interval holds, so the wait is kept in 64 bits and
// run as a chain of shorter waits.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class TShowTimer : public QObject {
 public:
  explicit TShowTimer(QObject* Parent = nullptr);

  int64_t Interval() const { return fInterval; }
  // Takes effect at the next start; a running wait is started again.
  void SetInterval(int64_t Milliseconds);
  bool Enabled() const { return fEnabled; }
  // Enabling starts a full wait; disabling drops the rest of it.
  void SetEnabled(bool Value);
  // What is left of the running wait; 0 when off.
  int64_t Remaining() const { return fEnabled ? fRemaining : 0; }

  std::function<void()> OnTimer;

  // The longest single wait of the chain.
  static constexpr int64_t kChunk = 3'600'000;

 private:
  void Arm();
  void Elapsed();
  QTimer fTimer;
  int64_t fInterval = 5000;
  int64_t fRemaining = 0;
  bool fEnabled = false;
};
