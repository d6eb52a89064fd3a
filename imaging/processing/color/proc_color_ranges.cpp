// Colour range, HSV match, merge and bump-map commands.
#include <algorithm>

#include "imaging/pixel/color_packing.h"
#include "imaging/processing/color/color_ranges.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/graphics/bitmap.h"

void TVazuzAdProc::CastColorRange(const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Cast Color Range"), kOpCastColorRange,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IECastColorRangeBitmap(b, BeginColor, EndColor, CastColor, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::CastColorRange(TColor BeginColor, TColor EndColor, TColor CastColor) {
  CastColorRange(TColorToRGB(BeginColor), TColorToRGB(EndColor), TColorToRGB(CastColor));
}

void TVazuzAdProc::CastColorRange(const TRGB& OldColor, const TRGB& NewColor, int32_t Tolerance) {
  // Offsets far past a byte's range all mean the whole range.
  const int32_t t = std::clamp(Tolerance, -256, 256);
  CastColorRange(OffsetRGB(OldColor, -t), OffsetRGB(OldColor, t), NewColor);
}

int32_t TVazuzAdProc::MatchHSVRange(int32_t HueBegin, int32_t HueEnd, int32_t SatBegin, int32_t SatEnd,
                                    int32_t ValBegin, int32_t ValEnd, bool ColorizeMatched, const TRGB& MatchColor,
                                    bool ColorizeNonMatched, const TRGB& NonMatchColor) {
  int32_t count = 0;
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Match HSV Range"), kOpMatchHSVRange,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      count = IEMatchHSVRangeBitmap(b, HueBegin, HueEnd, SatBegin, SatEnd, ValBegin, ValEnd,
                                                    ColorizeMatched, MatchColor, ColorizeNonMatched, NonMatchColor, x1,
                                                    y1, x2, y2, p);
                    });
  return count;
}

void TVazuzAdProc::Merge(TIEBitmap* SrcBitmap, int32_t pcf) {
  // No source: refused before the undo entry.
  if (!SrcBitmap || SrcBitmap->Width() <= 0 || SrcBitmap->Height() <= 0) return;
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Merge %1%").arg(pcf), kOpMerge,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEMergeBitmaps(b, SrcBitmap, pcf, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::Merge(TBitmap* SrcBitmap, int32_t pcf) {
  TIEBitmap wrapper;
  if (SrcBitmap) wrapper.EncapsulateTBitmap(SrcBitmap, false);
  Merge(SrcBitmap ? &wrapper : nullptr, pcf);
  DoFinishWork();
}

void TVazuzAdProc::Merge(TIEBitmap* SrcBitmap, TIEBitmap* Mask) {
  if (!SrcBitmap || !Mask) return;
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Merge with Mask"), kOpMergeWithMask,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEMergeWithMask(b, SrcBitmap, Mask, x1, y1, x2, y2);
                    });
}

void TVazuzAdProc::BumpMapping(int32_t LightX, int32_t LightY, int32_t LampX, int32_t LampY, int32_t pcf,
                               const TRGB& Color) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Bump Map"), kOpBumpMap,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEBumpMappingBitmap(b, LightX, LightY, LampX, LampY, pcf, Color, x1, y1, x2, y2, p);
                    });
}
