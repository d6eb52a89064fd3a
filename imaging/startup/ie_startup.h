// The library's counted start-up and shut-down sequence. Its units start in a
// fixed order and stop in a fixed order when the last user goes; the steps of
// units written elsewhere are hook functions (startup_hooks.h) that the
// sequence calls at their place, so the order lives here alone.
#pragma once

#include <cstdint>
#include <functional>

// First call initialises every unit of the library in order; later calls only
// count. The matching last StaticFinalization shuts everything down again.
// A call of StaticFinalization without a StaticInitialization does nothing.
// Both serialise on one lock; an exception of a step passes to the caller
// (start-up: the count is not raised; shut-down: the remaining steps still
// run and the first exception is raised at the end).
void StaticInitialization();
void StaticFinalization();

// How many StaticInitialization calls are not yet matched by a StaticFinalization.
int32_t StaticInitializationCount();

// The units, in the order they start.
enum class TIEStartupUnit : uint8_t {
  GlobalSettings,  // the process-wide settings object
  DrawingLayer,    // the lock of the anti-aliased drawing layer
  Definitions,     // shared definitions: nothing to do
  PixelUtilities,  // settings reached, blend interpolation table; the default dialog font at shut-down
  IOFrontEnd,      // nothing to do
  Container,       // format registry, video-file and colour-profile state; the debug log at shut-down
  SystemServices,  // per-thread component services of the other platform: nothing here
  Processing,      // 1-bit expansion table, processing presets, the library's clipboard formats
  View,            // nothing at start; the view defaults at shut-down
  Quantizer,       // the colour quantiser's tables
  Gestures,        // the touch-gesture interface
  PlugIns,         // shut-down only: the outside libraries are released
};

// Called as each unit's step begins (Starting: start-up, else shut-down);
// an empty function stops the reports. For diagnostics and tests; it runs
// under the sequence's lock and must not call back into the sequence.
using TIEStartupTrace = std::function<void(TIEStartupUnit Unit, bool Starting)>;
void IESetStartupTrace(TIEStartupTrace Trace);

// The clipboard formats the library registers at start-up.
inline constexpr char kIEClipboardRawFormatName[] = "VAZUZAD RAW FORMAT";
inline constexpr char kIEClipboardLayerFormatName[] = "VAZUZAD LAYER FORMAT";
