// Applying a stored effect (TIEImageEffect) to a bitmap: each operation's
// group of parameters turned into the processing commands that do it, run
// on the whole bitmap without undo.
#pragma once

#include "imaging/container/image_effect.h"
#include "imaging/pixel/progress.h"

class TIEBitmap;

// True when the effect's operation could be applied (the bitmap holds an
// image and the operation is one this library does); false leaves the
// bitmap as it was. The effect's Enabled flag is not looked at.
bool IEApplyImageEffect(TIEBitmap* Bitmap, const TIEImageEffect& Effect, const TProgressRec& Progress);
