// A modal tool window that previews an image bitmap, with a hook that
// replaces showing it.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>

class TIEBitmap;
class QDialog;

// Shows Bitmap in a modal tool window "FM1" holding an image view "IEV":
// caption Caption, else the bitmap's file name without folder, else
// "Preview"; the view's background from the global preview settings; the
// image fitted to the view when it is larger (AutoShrink) or smaller
// (AutoStretch), centred otherwise. Width and Height (<= 0: the bitmap's size
// plus twice the global BorderX / BorderY) are the client size, at least 200
// and at most 80% of the screen. ShowButtons adds zoom-in and zoom-out buttons
// when both sides exceed 200. Escape closes the window. A null Bitmap raises
// "Bitmap is invalid". Where no window can be shown without blocking (the
// offscreen and minimal platforms) and no hook is installed, nothing is shown.
void IEShowImageWindow(TIEBitmap* Bitmap, const String& Caption = String(), bool AutoShrink = true,
                       bool AutoStretch = false, int32_t Width = -1, int32_t Height = -1, bool Maximized = false,
                       bool ShowButtons = true);
// Replaces showing the window (tests inspect and close it); returns the
// previous hook. An empty hook shows the window modally again.
using TIEImageWindowHook = std::function<void(QDialog* Form)>;
TIEImageWindowHook IESetImageWindowHook(TIEImageWindowHook Hook);
