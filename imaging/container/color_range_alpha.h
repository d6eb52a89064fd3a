// Transparency from a colour range.
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// The alpha of every pixel of the rectangle (x1, y1 inclusive, x2, y2
// exclusive) whose channels all lie within MinColor..MaxColor becomes the low
// byte of Alpha. ie1g: white pixels match when MinColor.r > 0, black ones
// otherwise. ie24RGB and ie32RGB (whose fourth byte then takes the alpha
// channel); other formats are left alone. Returns SyncFull of the alpha
// channel (false when nothing was done).
bool SetAlphaOfColorRange(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TRGB& MinColor,
                          const TRGB& MaxColor, int32_t Alpha, const TIEProgressEvent& OnProgress, TObject* Sender);
