// Styles drawn through polygons, sectors and rotations.
#include "transitions/effect_catalogues.h"

void AddPolygonStyles(TEffectTable&) {}
