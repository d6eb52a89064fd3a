// Motion blur, pixelize and swirl commands.
#include "imaging/processing/filter/spatial_effects.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <cmath>
#include <limits>

namespace {

String Caption(TMsgLanguageWords Msg) { return IEGetGlobalSettings()->GetLanguageWord(Msg); }

}  // namespace

void TVazuzAdProc::MotionBlur(double Angle, int32_t Radius, int32_t Sigma) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie8g, ie24RGB}, x1, y1, x2, y2, Caption(IEMsg_MotionBlur), bitmap, mask,
                            kOpMotionBlur))
    return;
  try {
    MotionBlurBitmap(bitmap, Angle, Radius, Sigma, OnProgress, this);
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::Pixelize(double Amount, bool AmountIsPercentage) {
  if (!(Amount > 0)) return;
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, Caption(IEMsg_Pixelize), bitmap, mask,
                            kOpPixelize, false))
    return;
  double size = AmountIsPercentage ? (double(bitmap->Width()) + bitmap->Height()) / 2 * Amount : Amount;
  size = std::ceil(size);
  // A block larger than any image behaves as one block over the rectangle.
  const int32_t block = size >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                            : int32_t(size);
  PixelizeBitmap(bitmap, mask, block, x1, y1, x2, y2, OnProgress, this);
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::Swirl(double Twists) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, Caption(IEMsg_Swirl), bitmap, mask, kOpSwirl,
                            false))
    return;
  const double hw = (x2 - x1) / 2.0, hh = (y2 - y1) / 2.0;
  SwirlBitmap(bitmap, float(x1 + hw), float(y1 + hh), float(std::min(hw, hh)), float(Twists), OnProgress, this);
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::Swirl(int32_t CenterX, int32_t CenterY, int32_t Radius, double Twists) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, Caption(IEMsg_Swirl), bitmap, mask, kOpSwirl,
                            false))
    return;
  SwirlBitmap(bitmap, float(CenterX), float(CenterY), float(Radius), float(Twists), OnProgress, this);
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}
