// Push, squeeze and slide-out styles.
#include "transitions/effect_catalogues.h"

void AddPushSqueezeSlideStyles(TEffectTable&) {}
