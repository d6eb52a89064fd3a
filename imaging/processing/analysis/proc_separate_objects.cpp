// Object separation on the selection (or the whole image).
#include "imaging/processing/analysis/object_separation.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

std::optional<std::vector<TRect>> Separate(TVazuzAdProc& Proc, int32_t Quality, bool MergeCommonAreas,
                                           bool UseRange, const TRGB& Begin, const TRGB& End, int32_t MinSize) {
  if (Quality < 1) throw EIEException("Invalid quality value");
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!Proc.BeginImageAnalysis(TIEPixelFormats(), x1, y1, x2, y2, bitmap, mask)) return std::nullopt;
  std::vector<TRect> boxes;
  try {
    boxes = SeparateObjectsCore(bitmap, MergeCommonAreas, Quality, UseRange, Begin, End, MinSize);
  } catch (...) {
    Proc.EndImageAnalysis(bitmap);
    throw;
  }
  Proc.EndImageAnalysis(bitmap);
  Proc.DoFinishWork();
  return boxes;
}

}  // namespace

std::optional<std::vector<TRect>> TVazuzAdProc::SeparateObjects(int32_t Quality, bool MergeCommonAreas,
                                                                int32_t MinSize) {
  return Separate(*this, Quality, MergeCommonAreas, false, TRGB{}, TRGB{}, MinSize);
}

std::optional<std::vector<TRect>> TVazuzAdProc::SeparateObjects(int32_t Quality, bool MergeCommonAreas,
                                                                TRGB BackgroundColorBegin, TRGB BackgroundColorEnd,
                                                                int32_t MinSize) {
  return Separate(*this, Quality, MergeCommonAreas, true, BackgroundColorBegin, BackgroundColorEnd, MinSize);
}
