// Start-up and shut-down of the I/O front end and the codecs: the shared
// tables the codecs read without locks are built here once.
#include "imaging/startup/startup_hooks.h"

#include "imaging/io/io_injection.h"
#include "imaging/jpeg/jpeg_transform.h"
#include "imaging/mio/linked_library_versions.h"
#include "imaging/settings/ie_version.h"
#include "imaging/tiff/ccitt.h"

void IECodecsInitialization() {
  CCITTInitTables();
  // The status text of the settings names the outside libraries linked in.
  IESetLinkedLibraryVersions(&IEPlugInLibraryVersion, &IELinkedLibrariesText);
  // Lossless JPEG transforms renew the EXIF block through the I/O front end,
  // which loads the result and injects the new block.
  IESetJpegExifRenewer(&IERenewJpegExif);
}

void IECodecsFinalization() {
  IESetJpegExifRenewer(nullptr);
  CCITTFreeTables();
}
