// The processing object's dominant colour analyses over its selection, on
// the container's colour count.
#include "imaging/container/dominant_color.h"

#include <vector>

#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/engine/vazuzad_proc.h"

// ---- The processing object's analyses ----

double TVazuzAdProc::GetDominantColor(TColor& Color, const std::vector<TColor>& ExcludeColors) {
  if (!PrepareBitmap(TIEPixelFormats{ie1g, ie24RGB}, true)) return -1;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  GetReSel(x1, y1, x2, y2, mask);
  double share = -1;
  IEDominantColorBitmap(fIEBitmap, x1, y1, x2, y2, Color, share, -1, nullptr, 0, ExcludeColors.data(),
                        int32_t(ExcludeColors.size()), -1, -1);
  DoFinishWork();
  return share;
}

double TVazuzAdProc::GetDominantColor(TRGB& Color) {
  TColor c = RGBToTColor(Color);
  const double share = GetDominantColor(c, std::vector<TColor>());
  Color = TColorToRGB(c);
  return share;
}

double TVazuzAdProc::GetDominantColor(TColor& Color) { return GetDominantColor(Color, std::vector<TColor>()); }

int32_t TVazuzAdProc::GetDominantColor(std::vector<TColor>& DominantColors, int32_t Count, double ExcludeLighterThan,
                                       double ExcludeDarkerThan) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return -1;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  GetReSel(x1, y1, x2, y2, mask);
  // The array must hold Count entries; a shorter one grows (with clNone)
  // rather than being written past its end.
  if (Count > 0 && int32_t(DominantColors.size()) < Count) DominantColors.resize(size_t(Count), clNone);
  TColor c = 0;
  double share = -1;
  const int32_t r =
      IEDominantColorBitmap(fIEBitmap, x1, y1, x2, y2, c, share, Count < 0 ? 0 : Count, DominantColors.data(),
                            int32_t(DominantColors.size()), nullptr, 0, ExcludeLighterThan, ExcludeDarkerThan);
  DoFinishWork();
  return r;
}
