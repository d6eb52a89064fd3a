// Start-up and shut-down of the I/O front end and the codecs: the shared
// tables the codecs read without locks are built here once.
#include "imaging/startup/startup_hooks.h"

#include "imaging/tiff/ccitt.h"

void IECodecsInitialization() {
  CCITTInitTables();
}

void IECodecsFinalization() {
  CCITTFreeTables();
}
