// Start-up and shut-down of the container unit, called by the library's
// start-up sequence at its place in the order.
#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/color_rows.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/imaging_engines.h"
#include "imaging/startup/standard_codecs.h"
#include "imaging/startup/startup_hooks.h"

void IEContainerInitialization() {
  // The codecs first, so that the list is built with their abilities.
  IERegisterBuiltInCodecs();
  IERegisterStandardFormats();
  // The engine rules of the settings ask the registry for plug-in formats.
  IESetFormatRegisteredTest(&IEFormatRegistered);
  // The settings list the registry's entries.
  IESetFileFormatListing(&IEFileFormatCount, &IEGetFileFormat);
  IESetDefaultConvertColorFunction(&IEConvertColorRow);
}

void IEContainerFinalization() {
  IESetFormatRegisteredTest(nullptr);
  IESetFileFormatListing(nullptr, nullptr);
  IESetDefaultConvertColorFunction(nullptr);
  IEFreeCMYKTransforms();
  IEFreeFileFormats();
}
