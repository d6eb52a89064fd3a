// White balance, gain-offset stretch and the colour and tone adjustments of
// the processing object.
#include <algorithm>
#include <cmath>

#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/color/color_adjust.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/color/white_balance.h"

namespace {

// A worker for the bracket that runs Work(bitmap) on its rectangle.
template <class Fn>
auto Whole(Fn Work) {
  return [Work](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
    IEWorkOnRect(b, x1, y1, x2, y2, false, Work);
  };
}

}  // namespace

void TVazuzAdProc::WhiteBalance_Coef(double Red, double Green, double Blue) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("White Balance"), kOpWhiteBalanceCoef,
                    Whole([&](TIEBitmap* r) {
                      WhiteBalanceCoefBitmap(r, TIEChannelCoefs{Blue, Green, Red}, OnProgress, this);
                    }));
}

void TVazuzAdProc::WhiteBalance_GrayWorld() {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("White Balance"), kOpWhiteBalanceGrayWorld,
                    Whole([&](TIEBitmap* r) { WhiteBalanceGrayWorldBitmap(r, OnProgress, this); }));
}

void TVazuzAdProc::WhiteBalance_WhiteAt(int32_t WhiteX, int32_t WhiteY) {
  // A position outside the rectangle has no colour to balance on: refused
  // before the bracket, so no undo entry is taken for nothing.
  if (fIEBitmap) {
    int32_t x1, y1, x2, y2;
    TIEMask* mask = nullptr;
    GetReSel(x1, y1, x2, y2, mask);
    if (WhiteX < 0 || WhiteY < 0 || WhiteX >= x2 - x1 || WhiteY >= y2 - y1) return;
  }
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("White Balance"), kOpWhiteBalanceWhiteAt,
                    Whole([&](TIEBitmap* r) { WhiteBalanceWhiteAtBitmap(r, WhiteX, WhiteY, OnProgress, this); }));
}

void TVazuzAdProc::WhiteBalance_AutoWhite() {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("White Balance"), kOpWhiteBalanceAutoWhite,
                    Whole([&](TIEBitmap* r) { WhiteBalanceAutoWhiteBitmap(r, OnProgress, this); }));
}

void TVazuzAdProc::AdjustGainOffset() {
  RunPointOperation(TIEPixelFormats{ie24RGB, ie48RGB}, QStringLiteral("Adjust Gain Offset"), kOpAdjustGainOffset,
                    Whole([&](TIEBitmap* r) { AdjustGainOffsetBitmap(r, OnProgress, this); }));
}

void TVazuzAdProc::AdjustSaturation(int32_t Amount) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Saturation"), kOpAdjustSaturation,
                    Whole([&](TIEBitmap* r) {
                      TProgressRec p = ProgressInit(this, OnProgress, nullptr);
                      p.per1 = 1.0;
                      AdjustSaturationBitmap(r, Amount + 100, p);
                    }));
}

void TVazuzAdProc::AdjustTint(int32_t Amount) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Adjust Tint"), kOpAdjustTint,
                    Whole([&](TIEBitmap* r) { AdjustTintBitmap(r, Amount, false, TRGB{}, TRGB{}, OnProgress, this); }));
}

void TVazuzAdProc::AdjustTint(int32_t Amount, TRGB FixedColorStart, TRGB FixedColorEnd) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Adjust Tint"), kOpAdjustTint, Whole([&](TIEBitmap* r) {
                      AdjustTintBitmap(r, Amount, true, FixedColorStart, FixedColorEnd, OnProgress, this);
                    }));
}

void TVazuzAdProc::AdjustTint(int32_t Amount, TPoint FixedColorPos) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Adjust Tint"), kOpAdjustTint, Whole([&](TIEBitmap* r) {
                      const bool inside = FixedColorPos.X >= 0 && FixedColorPos.Y >= 0 &&
                                          FixedColorPos.X < r->Width() && FixedColorPos.Y < r->Height();
                      TRGB c{};
                      if (inside) c = r->GetPixels_ie24RGB(FixedColorPos.X, FixedColorPos.Y);
                      AdjustTintBitmap(r, Amount, inside, c, c, OnProgress, this);
                    }));
}

void TVazuzAdProc::AdjustBrightnessContrastSaturation(int32_t Brightness, int32_t Contrast, int32_t Saturation) {
  const int32_t bright = int32_t(std::trunc((Brightness / 100.0 + 1) * 256));
  const int32_t sat = int32_t(std::trunc((Saturation / 100.0 + 1) * 256));
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Adjust Brightness/Contrast/Saturation"),
                    kOpAdjustBrightnessContrastSaturation, Whole([&](TIEBitmap* r) {
                      AdjustBrightnessContrastSaturationBitmap(r, bright, Contrast, sat, OnProgress, this);
                    }));
}

void TVazuzAdProc::Contrast3(int32_t Change, int32_t Midpoint, bool DoRed, bool DoGreen, bool DoBlue) {
  if (Change == 0) return;  // changes nothing: no undo
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Contrast"), kOpContrast3, Whole([&](TIEBitmap* r) {
                      Contrast3Bitmap(r, Change, Midpoint, DoRed, DoGreen, DoBlue, OnProgress, this);
                    }));
}

void TVazuzAdProc::Intensity(int32_t LoLimit, int32_t HiLimit, int32_t Change, bool UseAverageRGB, bool DoRed,
                             bool DoGreen, bool DoBlue) {
  // A band that changes nothing is refused before the undo entry.
  const int32_t lo = std::clamp(LoLimit, 0, 255), hi = std::clamp(HiLimit, 0, 255);
  if (Change == 0 || hi - lo <= 1) return;
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Intensity"), kOpIntensity, Whole([&](TIEBitmap* r) {
                      IntensityBitmap(r, LoLimit, HiLimit, Change, UseAverageRGB, DoRed, DoGreen, DoBlue, OnProgress,
                                      this);
                    }));
}
