// Colour and alpha flood fill commands.
#include <algorithm>
#include <memory>

#include "imaging/pixel/color_packing.h"
#include "imaging/processing/drawing/flood_fill.h"
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// Runs Work on the bracket's bitmap; the region copy goes when it throws.
template <class Fn>
void Guarded(TVazuzAdProc* Proc, TIEBitmap* Bitmap, Fn Work) {
  try {
    Work();
  } catch (...) {
    if (Bitmap != Proc->IEBitmap()) delete Bitmap;
    throw;
  }
}

}  // namespace

void TVazuzAdProc::CastColor(int32_t BmpX, int32_t BmpY, TColor NewColor, int32_t Tolerance, int32_t SampleSize,
                             bool MaxFilter, int32_t NewAlpha) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB, ie32RGB}, x1, y1, x2, y2, QStringLiteral("Flood Fill"), bitmap,
                            mask, kOpFloodFill))
    return;
  Guarded(this, bitmap, [&] {
    IEWorkOnRect(bitmap, x1, y1, x2, y2, true, [&](TIEBitmap* roi) {
      if (roi->PixelFormat() == ie24RGB) {
        CastColorBitmap(roi, BmpX, BmpY, NewColor, Tolerance, OnProgress, this, SampleSize, MaxFilter, NewAlpha);
      } else {
        const uint32_t value = ColorToARGB(NewColor, uint8_t(NewAlpha >= 0 ? std::min(NewAlpha, 255) : 255));
        CastColorBitmap32(roi, BmpX, BmpY, value, Tolerance, OnProgress, this, SampleSize, MaxFilter);
        if (NewAlpha >= 0)
          if (TIEBitmap* alpha = roi->AlphaChannelOpt()) alpha->SyncFull();
      }
    });
  });
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::CastColor(int32_t BmpX, int32_t BmpY, const TRGB& NewColor, int32_t Tolerance, int32_t SampleSize,
                             bool MaxFilter, int32_t NewAlpha) {
  CastColor(BmpX, BmpY, RGBToTColor(NewColor), Tolerance, SampleSize, MaxFilter, NewAlpha);
}

void TVazuzAdProc::CastAlpha(int32_t BmpX, int32_t BmpY, int32_t NewAlpha, int32_t Tolerance, int32_t SampleSize,
                             bool MaxFilter, TColor ClrFill) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, QStringLiteral("Alpha Fill"), bitmap, mask,
                            kOpAlphaFill))
    return;
  Guarded(this, bitmap, [&] {
    bitmap->EnsureAlphaChannel();
    IEWorkOnRect(bitmap, x1, y1, x2, y2, true, [&](TIEBitmap* b) {
      b->EnsureAlphaChannel();
      CastColorBitmap(b, BmpX, BmpY, ClrFill, Tolerance, OnProgress, this, SampleSize, MaxFilter, NewAlpha);
    });
  });
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}
