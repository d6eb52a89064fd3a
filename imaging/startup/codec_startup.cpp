// Start-up and shut-down of the I/O front end and the codecs: the shared
// tables the codecs read without locks are built here once, and the calls
// the parameter record makes into the TIFF codec and the I/O component are
// installed here, so the metadata unit never links against them directly.
#include "imaging/startup/startup_hooks.h"

#include "imaging/metadata/exif_block.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/tiff/ccitt.h"

void IECodecsInitialization() {
  CCITTInitTables();
  IEInstallExifCodecHooks();
  IEInstallIOParamsIOHooks();
}

void IECodecsFinalization() {
  CCITTFreeTables();
}
