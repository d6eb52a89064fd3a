// The styles that work on the pixels of the 32-bit bitmaps.
#include "transitions/effect_catalogues.h"

void AddPixelStyles(TEffectTable&) {}
