// Placeholders for the start-up steps of units not written yet: each does
// nothing until its unit defines the step (and this placeholder is removed).
#include "imaging/startup/startup_hooks.h"

void IEDrawingLayerInitialization() {}
void IEDrawingLayerFinalization() {}
void IEQuantizerInitialization() {}
void IEQuantizerFinalization() {}
