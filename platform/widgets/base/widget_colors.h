// Colours of controls as the programs set them: a control's Color (its
// background) and its font colour, as TColor values (system colours
// included, resolved when set), on top of the palette of the active style.
#pragma once

#include "platform/rtl/rtl_types.h"

class QWidget;

// The background of Widget: the base of lists, trees and edits, the window
// colour of everything else.
TColor ControlColor(const QWidget* Widget);
void SetControlColor(QWidget* Widget, TColor Color);
// The text colour of Widget.
TColor ControlFontColor(const QWidget* Widget);
void SetControlFontColor(QWidget* Widget, TColor Color);
