// Mouse-wheel steps: high-resolution wheels and touch pads report small
// deltas, the programs count whole notches of 120. The accumulator keeps
// the remainder between events, so a run of small deltas gives the same
// steps as one notch and nothing is lost or doubled.
#pragma once

#include <cstdint>

class QWheelEvent;

class TWheelAccumulator {
 public:
  static constexpr int32_t kDeltaPerStep = 120;

  // Adds Delta (positive away from the user, "wheel up") and returns the
  // whole steps it completes: positive up, negative down, 0 for none yet.
  int32_t Add(int32_t Delta);
  // The vertical delta of Event (the horizontal one when there is none).
  int32_t Add(const QWheelEvent& Event);
  void Reset() { fRemainder = 0; }
  int32_t Remainder() const { return fRemainder; }

 private:
  int32_t fRemainder = 0;
};
