// The steps of units that keep no process-wide state in this library: the
// drawing layer paints through a painter per image and needs no lock, and
// the colour quantiser builds its tables per call. They stay in the order so that a unit that comes to need
// one has its place.
#include "imaging/startup/startup_hooks.h"

void IEDrawingLayerInitialization() {}
void IEDrawingLayerFinalization() {}
void IEQuantizerInitialization() {}
void IEQuantizerFinalization() {}
