// Styles 58 to 100: the new picture through one clip region a frame.
#include "transitions/effect_catalogues.h"

void AddRegionStyles(TEffectTable&) {}
