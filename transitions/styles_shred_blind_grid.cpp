// Shreds, speckles, random squares, blinds and rectangles.
#include "transitions/effect_catalogues.h"

void AddShredBlindGridStyles(TEffectTable&) {}
