// Optional system features: what this desktop offers of them.
#include "imaging/pixel/system_features.h"

#include <atomic>

namespace {

// Written only by the start-up and shut-down sequence.
std::atomic<bool> gGestureApiLoaded{false};

}  // namespace

void LoadGestureApi() {
  // No window library of this desktop exports the gesture functions.
  gGestureApiLoaded = false;
}

void UnloadGestureApi() { gGestureApiLoaded = false; }

bool GestureApiAvailable() { return gGestureApiLoaded; }
