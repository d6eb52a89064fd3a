// Start-up and shut-down of the container unit, called by the library's
// start-up sequence at its place in the order.
#include "imaging/container/cmyk_conversion.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/startup/startup_hooks.h"

void IEContainerInitialization() {
  IEInitializeFormatRegistry();
}

void IEContainerFinalization() {
  IEFreeCMYKTransforms();
  IEFreeFileFormats();
}
