// The versions of the outside libraries linked into the imaging library, for
// the status text of the settings (imaging/settings/ie_version.h), which the
// start-up hands these to.
#pragma once

#include "imaging/settings/imaging_engines.h"
#include "platform/rtl/rtl_types.h"

// The version text of the outside library that stands for a plug-in
// member: for iepiDADar and iepiRUDeduvi the codec libraries (JPEG, PNG,
// JPEG 2000, camera raw) with their names; for iepiPDFium, iepiSevenZip and
// iepiWebP the version number of poppler, libarchive and libwebp; empty for
// the others.
String IEPlugInLibraryVersion(TIEPlugIn PlugIn);
// The other libraries linked in, with their versions, ", "-joined.
String IELinkedLibrariesText();
