// The bitmap a layer draws its content into, shared by every kind that draws
// through the canvas (shape, line, polyline, angle and text layers).
#pragma once

#include <cstdint>
#include <functional>

class TIEBitmap;
class TIECanvas;

// Dest becomes W x H: transparent where the layer keeps an alpha channel,
// opaque white otherwise.
void IEAllocateLayerBitmap(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha);

// Runs Draw with Dest's canvas (null when it has none). With alpha, the
// canvas composes source-over and the platform bitmap's fourth byte counts as
// the alpha drawn into, so edges stay soft; its alpha format is given back
// after Draw.
void IEDrawOnLayerBitmap(TIEBitmap& Dest, bool EnableAlpha, const std::function<void(TIECanvas*)>& Draw);

// Takes the drawn alpha into the image's alpha channel, or drops the channel
// onto white.
void IEFinishLayerBitmap(TIEBitmap& Dest, bool EnableAlpha);
