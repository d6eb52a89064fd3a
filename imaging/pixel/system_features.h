// What this desktop offers of optional system features: the touch-gesture
// interface of the window system, and the environment tests (remote
// session, MMX).
#pragma once

#include "platform/os/system_info.h"

// --- Touch gestures -----------------------------------------------------------
// The gesture functions of the other platform's window library have no
// counterpart here: the X11 desktop delivers touch through Qt's own events.
// Loading therefore finds nothing and GestureApiAvailable stays False, so the
// views leave their gesture handling off.
void LoadGestureApi();
void UnloadGestureApi();
bool GestureApiAvailable();

// --- Environment -------------------------------------------------------------------
// IsRemoteSession() comes from the platform (system_info.h): True in a session
// reached over the network.
// Always False: no code path of the library depends on that processor feature.
constexpr bool CpuHasMMX() { return false; }
