// The colour and font dialogs shown at a chosen screen position, with the
// colour dialog's custom colours kept in the global settings; and the packing
// of a screen position into one integer (it fits a component's Tag).
// GUI thread only. The dialogs go through the platform's dialog hook, so a
// test handler answers them.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TFont;

// (Y + 16000) x 32767 + (X + 16000) for -16000 <= X, Y <= 16000, else 0; 0
// also stands for "no position".
int32_t PackDialogPosition(int32_t X, int32_t Y);
// The point of a packed value; 0 unpacks to (0, 0).
TPoint UnpackDialogPosition(int32_t Packed);

// Shows the colour dialog with Color and the custom colours of the global
// settings, at (X, Y) on the screen when either is not 0 (a position outside
// the packable range puts it at (0, 0)); the platform keeps the dialog on the
// screen the point falls on. On OK Color takes
// the chosen colour and the result is True. The custom colours as the dialog
// leaves them go back to the settings, also when it was cancelled.
bool ExecuteColorDialog(TColor& Color, int32_t X, int32_t Y);
// Shows the font dialog for a copy of Font, at (X, Y) when either is not 0; on
// OK the chosen font is assigned to Font and the result is True. False without a font.
bool ExecuteFontDialog(TFont* Font, int32_t X, int32_t Y);
