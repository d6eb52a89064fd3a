// The pictures of the Editor's tool bar buttons, by the buttons' names.
#pragma once

#include <QIcon>

// The desktop theme's picture for the button, else the style's or our own
// drawn one; a null icon for a name the bars do not have.
QIcon EditorButtonIcon(const char* ButtonName);
