// The steps of units that keep no process-wide state in this library: the
// drawing layer paints through a painter per image and needs no lock, the
// view's defaults are plain values, and the colour quantiser builds its
// tables per call. They stay in the order so that a unit that comes to need
// one has its place.
#include "imaging/startup/startup_hooks.h"

void IEDrawingLayerInitialization() {}
void IEDrawingLayerFinalization() {}
void IEViewFinalization() {}
void IEQuantizerInitialization() {}
void IEQuantizerFinalization() {}
