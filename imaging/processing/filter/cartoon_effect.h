// Cartoon effect: dark outlines found by a local mean threshold, cleared of
// small specks, softened by a blur and hardened again by two contrast
// passes around the channel means; drawn as they are, or in a line colour
// over the picture or on white.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <cstdint>

// In place; the bitmap ends ie24RGB (converted first when it is not).
void CartoonifyBitmap(TIEBitmap* Bitmap, int32_t Radius, int32_t RemoveNoiseSize, int32_t ThresholdWinSize,
                      int32_t ThresholdOffset, int32_t ContrastLevel);
// In place, any format: the outlines in LineColor blended over the picture
// (Overlay) or covering it on a white ground.
void CartoonifyOverlayBitmap(TIEBitmap* Bitmap, TColor LineColor, bool Overlay, int32_t Radius,
                             int32_t RemoveNoiseSize, int32_t ThresholdWinSize, int32_t ThresholdOffset,
                             int32_t ContrastLevel);
