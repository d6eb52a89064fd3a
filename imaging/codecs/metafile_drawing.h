// Metafiles drawn at a size: Windows metafiles (WMF) by libwmf in a child
// process (wmf_render.h); enhanced metafiles (EMF) need the Windows graphics
// system, which this platform does not have, and fail with a message saying
// so.
//
// libwmf's canvas cannot be told apart from white paint, so the empty area
// is found the way the platform's own import does it: the canvas is filled
// with a key colour first, and what still holds the key after drawing was
// not painted (a drawn pixel of exactly that colour counts as empty too).
#pragma once

#include "imaging/metadata/format_registry.h"

#include <cstdint>
#include <vector>

// The key of the empty area: red 255, green 254, blue 253.
inline constexpr uint32_t kIEMetafileKey = 0xFFFEFD;

// The drawing's own size, or false with the reason in Error.
bool IEMetafileMeasure(const std::vector<uint8_t>& Bytes, int32_t& W, int32_t& H, String& Error);
// The longer side cut to MaxSide, the other in proportion (integer steps).
void IEMetafileFitSide(int64_t& W, int64_t& H, int64_t MaxSide);
// The metafile on Stream drawn into Bitmap at the import's size (within the
// global limits), the empty area transparent with WithAlpha, else of the
// import's background. Params gets the drawing's size. False, with the
// reason in Error (empty when nothing was asked for: a size of 0 x 0).
bool IEImportMetafileDrawing(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, const TIEDrawingImport& Import,
                             String& Error);
