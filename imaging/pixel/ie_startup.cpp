#include "imaging/pixel/ie_startup.h"

// Placeholder until the start-up sequence is written.
void StaticInitialization() {}
void StaticFinalization() {}
