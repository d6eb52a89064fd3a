// Start-up and shut-down of the container unit, called by the library's
// start-up sequence at its place in the order.
#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/color_rows.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/startup/startup_hooks.h"

namespace {

// Colour-space rows read their profiles from the parameter record.
TIEColorRowProfiles ReadRowProfiles(TIOParams* IOParams) {
  TIEColorRowProfiles profiles;
  if (!IOParams) return profiles;
  profiles.InputICCProfile = IOParams->InputICCProfileOrNull();
  profiles.DefaultICCProfile = IOParams->DefaultICCProfileOrNull();
  profiles.OutputICCProfile = [IOParams] { return IOParams->OutputICCProfile(); };
  return profiles;
}

}  // namespace

void IEContainerInitialization() {
  IEInitializeFormatRegistry();
  IESetColorRowProfileReader(&ReadRowProfiles);
}

void IEContainerFinalization() {
  IESetColorRowProfileReader(nullptr);
  IEFreeCMYKTransforms();
  IEFreeFileFormats();
}
