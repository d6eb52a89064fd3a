// Makes an animated GIF smaller: every frame after the first keeps only the
// rectangle in which it differs from the frame before, placed at its offset
// on the logical screen, with disposals chosen so the animation looks the
// same.
#pragma once

#include "platform/rtl/rtl_types.h"

// Reads every frame of SourceFileName and writes the optimised animation to
// DestFileName (which may be the source: all frames are read first). A
// frame that cannot be read or written raises EIEException with the
// reason; nothing is written when a read fails.
void IEOptimizeGifFrames(const String& SourceFileName, const String& DestFileName);
