// Two small commands of the Editor: Tools > Optimize GIF Image, which
// writes a smaller copy of the animated GIF behind the active document
// beside it (<name>_Optimized<ext>), and Edit > Crop Visible Area, which
// crops the document to what its window shows.
#pragma once

#include "platform/rtl/rtl_types.h"

class TVazuzAdView;

// The optimised copy of Source: its folder, its name without the first
// occurrence of its extension, "_Optimized" and the extension.
String OptimizedGifFileName(const String& Source);

// The part of the image View shows, in bitmap pixels, right and bottom
// inclusive: from where the image starts in the window to the window's
// far edges. Where the window is larger than the image the rectangle
// reaches beyond the image on the right and at the bottom.
TRect VisibleBitmapRect(const TVazuzAdView& View);
