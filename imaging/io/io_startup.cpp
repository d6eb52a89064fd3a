// Shut-down step of the I/O front end: release the outside libraries that
// were loaded, before the settings object goes.
#include "imaging/io/imaging_engines.h"
#include "imaging/pixel/startup_hooks.h"

void IEUnloadPlugInLibraries() { IEReleasePlugInLibraries(); }
