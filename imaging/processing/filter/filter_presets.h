// The process-wide, named list of 3 x 3 kernels that the user-filter
// controls offer as presets. It starts with the nine built-in kernels
// (None, Blur, Edges, Emboss, High Pass 1 .. 3, Low Pass 1 and 2) and a
// program may add its own. Each stored kernel is the list's own copy.
//
// The list is meant to be changed at start-up, on the GUI thread, before
// any other thread reads it.
#pragma once

#include <cstdint>

#include "imaging/processing/filter/convolution.h"

// Creates the list afresh with the nine built-in presets (the list holds
// them from the first use on, as after the unit's start-up).
void InitFilterPresets();
// Appends a copy of Filter named Name; the new index.
TIEFilterPresets AddFilterPreset(const TGraphFilter& Filter, const String& Name);
// The stored kernel and name; EListError outside 0 .. count - 1.
const TGraphFilter& GetFilterPreset(TIEFilterPresets Index);
String GetFilterPresetName(TIEFilterPresets Index);
int32_t GetFilterPresetCount();
// The name of built-in preset Index (0 .. 8); an empty string otherwise.
String FilterPresetName(TIEFilterPresets Index);
// Empties the list (count 0) until the next InitFilterPresets.
void FreeFilterPresets();
