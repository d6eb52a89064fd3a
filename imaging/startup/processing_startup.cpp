// Start-up and shut-down of the processing core, at their place in the
// library's sequence (startup_hooks.h). The clipboard formats
// of the library are registered by the sequence itself.
#include "imaging/startup/startup_hooks.h"
#include "imaging/container/multi_bitmap_services.h"
#include "imaging/processing/dominant_color.h"
#include "imaging/processing/format_conversion.h"

void IEProcessingInitialization() {
  // The 1-bit expansion table, built now rather than on a worker's first use.
  IE1BitExpansionEntry(0);
  // The container's blank-page test counts colours as the engine does.
  IESetDominantColorFunction(&IEDominantColorOfBitmap);
}

void IEProcessingFinalization() { IESetDominantColorFunction(nullptr); }
