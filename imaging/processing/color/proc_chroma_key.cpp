// Transparent-colour and chroma-key commands.
#include <memory>

#include "imaging/container/ie_mask.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/color/chroma_key.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

using proc_rect::OnRectWithAlpha;

void TVazuzAdProc::SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie1g, ie24RGB, ie32RGB}, x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_TransparentColor), bitmap, mask,
                            kOpTransparentColor))
    return;
  try {
    SetAlphaOfColorRange(bitmap, x1, y1, x2, y2, MinColor, MaxColor, Alpha, OnProgress, this);
    // The region copy goes back through the mask only with a channel that
    // is not marked full, even when every value became 255.
    if (bitmap != fIEBitmap && bitmap->AlphaChannelOpt()) bitmap->AlphaChannelOpt()->SetFull(false);
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::SetTransparentColors(TColor MinColor, TColor MaxColor, int32_t Alpha) {
  SetTransparentColors(TColorToRGB(MinColor), TColorToRGB(MaxColor), Alpha);
}

void TVazuzAdProc::SetTransparentColors(const TRGB& Color, int32_t Tolerance, int32_t Alpha) {
  SetTransparentColors(OffsetRGB(Color, -Tolerance), OffsetRGB(Color, Tolerance), Alpha);
}

namespace {

void RemoveChromaKeyIn(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TIEProgressEvent& OnProgress, TObject* Sender, const TChromaKeyRemoval& Removal) {
  OnRectWithAlpha(Bitmap, x1, y1, x2, y2,
                  [&](TIEBitmap* b) { RemoveChromaKeyBitmap(b, nullptr, Removal, OnProgress, Sender); });
}

}  // namespace

void TVazuzAdProc::RemoveChromaKey(int32_t KeyPixelX, int32_t KeyPixelY, double Tolerance, int32_t Saturation,
                                   int32_t FeatherEdges, int32_t HueReduction, bool RemoveNoise) {
  const bool guess = KeyPixelX == -1 && KeyPixelY == -1;
  if (!guess && fIEBitmap) {
    // The key is read from the bitmap the bracket will hand over: the
    // selection's copy when a mask is used, else the whole image.
    int32_t sx1, sy1, sx2, sy2;
    TIEMask* m = nullptr;
    GetReSel(sx1, sy1, sx2, sy2, m);
    int32_t w = fIEBitmap->Width(), h = fIEBitmap->Height();
    if (m && !m->IsEmpty() && m->X2() >= m->X1() && m->Y2() >= m->Y1()) {
      w = m->X2() - m->X1() + 1;
      h = m->Y2() - m->Y1() + 1;
    }
    if (KeyPixelX < 0 || KeyPixelY < 0 || KeyPixelX >= w || KeyPixelY >= h) return;
  }
  RunPointOperation(TIEPixelFormats{ie24RGB}, IEGetGlobalSettings()->GetLanguageWord(IEMsg_RemoveChromaKey),
                    kOpRemoveChromaKey,
                    [&](TIEBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      TRGB key{};
                      if (guess) {
                        double unused;
                        IEGuessChromaKey(bitmap, key, false, unused);
                      } else {
                        key = bitmap->GetPixels(KeyPixelX, KeyPixelY);
                      }
                      RemoveChromaKeyIn(bitmap, x1, y1, x2, y2, OnProgress, this,
                                        {key, Tolerance, Saturation, FeatherEdges, HueReduction, RemoveNoise});
                    });
}

void TVazuzAdProc::RemoveChromaKey(const TRGB& KeyColorRGB, double Tolerance, int32_t Saturation, int32_t FeatherEdges,
                                   int32_t HueReduction, bool RemoveNoise) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, IEGetGlobalSettings()->GetLanguageWord(IEMsg_RemoveChromaKey),
                    kOpRemoveChromaKey,
                    [&](TIEBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      RemoveChromaKeyIn(bitmap, x1, y1, x2, y2, OnProgress, this,
                                        {KeyColorRGB, Tolerance, Saturation, FeatherEdges, HueReduction, RemoveNoise});
                    });
}

TRGB TVazuzAdProc::GuessChromaKeyColor() {
  TRGB key{};
  double tolerance;
  DoGuessChromaKeyColor(key, false, tolerance);
  return key;
}

TRGB TVazuzAdProc::GuessChromaKeyColor(double& Tolerance) {
  TRGB key{};
  DoGuessChromaKeyColor(key, true, Tolerance);
  return key;
}

void TVazuzAdProc::DoGuessChromaKeyColor(TRGB& Key, bool WantTolerance, double& Tolerance) {
  Key = TRGB{};
  Tolerance = kIEDefaultChromaTolerance;
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (fView && fView->Selected()) {
    int32_t x1, y1, x2, y2;
    TIEBitmap* bitmap = nullptr;
    TIEMask* mask = nullptr;
    if (!BeginImageAnalysis(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, bitmap, mask)) return;
    std::unique_ptr<TIEBitmap> roi(bitmap != fIEBitmap ? bitmap : nullptr);
    int32_t spread = 0;
    Key = IECalcAverageColor(bitmap, mask, x1, y1, x2, y2, spread, 225, false);
    if (WantTolerance) Tolerance = IEMaxChromaDistance(bitmap, mask, Key, x1, y1, x2, y2);
    EndImageAnalysis(roi.release());
    DoFinishWork();
    return;
  }
  IEGuessChromaKey(fIEBitmap, Key, WantTolerance, Tolerance);
}
