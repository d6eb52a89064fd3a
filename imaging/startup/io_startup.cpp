// Shut-down step of the I/O front end: release the outside libraries that
// were loaded, before the settings object goes.
#include "imaging/settings/imaging_engines.h"
#include "imaging/startup/startup_hooks.h"

void IEUnloadPlugInLibraries() { IEReleasePlugInLibraries(); }
