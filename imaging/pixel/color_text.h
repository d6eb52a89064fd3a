// Colours as text: "#RRGGBB" (red first), "none" for the transparent marker,
// and the colour identifiers of the platform ("clRed", "clAliceblue",
// "clBtnFace", ...). Used by the SVG reader and writer and the settings.
#pragma once

#include "imaging/pixel/ie_types.h"

// "#" and two upper-case hexadecimal digits each of red (bits 0..7), green
// and blue of the value as given (no system-colour resolution); "none" for
// clNone when NoneForTransparent is set.
String ColorToHexText(TColor Color, bool NoneForTransparent);

// Reads "#RRGGBB", "#RGB", "none"/"transparent" or a colour identifier
// without its "cl" (surrounding double quotes dropped). A text shorter than
// two characters gives Default; a longer one that matches nothing gives 0.
TColor ColorFromText(const String& Text, TColor Default);

// The colour identifier table: a name ("clAliceblue", "clBtnFace"; case
// does not matter) to its value; false when the name is not in the table.
bool IdentToColorValue(const String& Name, TColor& Value);
