#include "imaging/processing/resample/stretch_rect_scale.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/resample/resample.h"

bool IEScaleRectForStretch(TIEBitmap* Source, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t dxDst,
                           int32_t dyDst, TResampleFilter Filter, TIEBitmap* Scaled) {
  const TIEPixelFormat f = Source->PixelFormat();
  if (f == ie1g && dxDst <= dxSrc && !Source->HasAlphaChannel(false)) {
    if (!Scaled->Allocate(dxDst, dyDst, ie24RGB, -1, 255)) return false;
    IEShrink1BitToGray(Source, xSrc, ySrc, xSrc + dxSrc - 1, ySrc + dySrc - 1, Scaled);
    return true;
  }
  TIEBitmap part;
  if (!part.Allocate(dxSrc, dySrc, f, -1, 255)) return false;
  if (f == ie8p) Source->CopyPaletteTo(&part);
  Source->CopyRectTo(&part, xSrc, ySrc, 0, 0, dxSrc, dySrc, true);
  const bool project = Filter == rfProjectBW || Filter == rfProjectWB;
  if (!Scaled->Allocate(dxDst, dyDst, f == ie1g && project ? ie1g : ie24RGB, -1, 255)) return false;
  const TIEProgressEvent none;
  if (f == ie1g)
    IEResample1Bit(&part, Scaled, Filter);
  else
    IEResampleFiltered(&part, Scaled, nullptr, Filter, none, nullptr);
  if (part.HasAlphaChannel(false)) {
    TIEBitmap* a = Scaled->EnsureAlphaChannel();
    IEResampleSeparable(part.AlphaChannelOpt(), a, Filter);
    a->SetFull(part.AlphaChannelOpt()->Full());
  }
  return true;
}
