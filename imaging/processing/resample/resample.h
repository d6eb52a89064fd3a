// Resampling: the size rule of the front ends, the dispatcher that brings a
// bitmap (and its alpha channel) to another size, the nearest-neighbour
// stretch, the filter kernels with the separable resampler, and the
// area-averaging, one-bit and interpolating workers it hands work to.
//
// Every routine that takes a destination expects it allocated at the target
// size (the 1-bit and projection workers may change its pixel format, as
// each line says). Progress goes to OnProgress with Sender, always from the
// calling thread.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/resample_kernels.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEBitmap;
class TIEBaseBitmap;

// ---- Front ends ----

// Completes a requested size: -1 follows the other side's ratio, 0 keeps the
// current side, another negative value counts by its absolute value, at
// least 1; with MaintainAspectRatio (and both sides above 0) the result is
// fitted inside the request. Two negative sides are left as they are.
void IECalcResampleSize(int32_t& NewWidth, int32_t& NewHeight, int32_t OrigWidth, int32_t OrigHeight,
                        bool MaintainAspectRatio);
// Source into Dest at Dest's size with Filter, then Source's alpha channel
// into Dest's. Equal sizes copy.
void IEResampleBitmap(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter, const TIEProgressEvent& OnProgress,
                      TObject* Sender);
// Pixels of Bitmap replaced by themselves at twice the size and back with
// Filter: softened edges, same size and format.
void IEAntialiasBy2x(TIEBitmap* Bitmap, TResampleFilter Filter);
// Nearest neighbour from the whole of Source to the whole of Dest (same
// pixel format).
void IEStretchNearest(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender);
// Dest filled with the colour of Source's pixel (0, 0).
void IEFillFromSinglePixel(TIEBitmap* Source, TIEBitmap* Dest);
// ie24RGB only: every pixel whose alpha is 0 gets Color.
void IEFillTransparentPixels(TIEBitmap* Bitmap, const TRGB& Color);

// ---- The separable resampler (kernels in resample_kernels.h) ----

// Any source into Dest with Filter; SourceAlpha weighs the interpolating
// filters. Sources other than ie24RGB are resampled from a 24-bit copy and
// Dest becomes ie24RGB (the projections make it ie1g). SourceRect limits
// the area-averaging worker to a part of Dest (inclusive, in Dest pixels;
// null or (0, 0, -1, -1) for all of it).
void IEResampleFiltered(TIEBitmap* Source, TIEBitmap* Dest, TIEBitmap* SourceAlpha, TResampleFilter Filter,
                        const TIEProgressEvent& OnProgress, TObject* Sender, const TRect* SourceRect = nullptr);
// ie8g to ie8g (alpha channels).
void IEResampleSeparable(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter,
                         const TRect* SourceRect = nullptr);
// ie16g to ie16g.
void IEResampleSeparable16(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter);
// ie1g source; Dest becomes ie24RGB grey, or ie1g for the projections.
void IEResample1Bit(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter);

// ---- Area-averaging workers (rfFastLinear) ----

void IEResampleFastLinear24(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender,
                            const TRect* ClipRect = nullptr);
void IEResampleFastLinear8(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender,
                           const TRect* ClipRect = nullptr);
void IEResampleFastLinear16(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender);

// ---- One-bit workers ----

// ie1g to ie1g by boxes: black (or with WhiteWins white) wins.
void IEProject1Bit(TIEBitmap* Source, TIEBitmap* Dest, bool WhiteWins, const TIEProgressEvent& OnProgress,
                   TObject* Sender);
void IEProject24To1Bit(TIEBitmap* Source, TIEBitmap* Dest, bool WhiteWins, const TIEProgressEvent& OnProgress,
                       TObject* Sender);
// ie1g to 24-bit grey: interpolated, or the share of white per box when
// both sides shrink.
void IEResample1BitToGray(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender);
// The inclusive rectangle (x1, y1)-(x2, y2) of an ie1g Source into the
// allocated 24-bit Dest, each pixel the share of white in its box.
void IEShrink1BitToGray(TIEBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEBitmap* Dest);

// ---- Interpolating workers (rfBilinear, rfBicubic) ----

// ie8g, ie24RGB, ie32RGB into the same format; Alpha (or null) weighs the
// samples so that transparent colours do not bleed in.
void IEResampleInterpolated(TIEBitmap* Source, TIEBitmap* Dest, TIEBitmap* Alpha, bool Bicubic,
                            const TIEProgressEvent& OnProgress, TObject* Sender);
// ie16g and ie48RGB.
void IEResampleInterpolated16(TIEBitmap* Source, TIEBitmap* Dest, bool Bicubic, const TIEProgressEvent& OnProgress,
                              TObject* Sender);
double IECubicInterpolate(double t, int32_t sm1, int32_t s0, int32_t s1, int32_t s2, double Low, double High);
