// Pencil sketch on the selection.
#include "imaging/processing/filter/pencil_sketch.h"
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::PencilSketch(bool GrayScale, int32_t LevelSteps, int32_t MaxTextures, int32_t EdgeBlurAmount,
                                double EdgeAmount, double LineThickness, double DarkeningFactor, double LineAlpha,
                                double LineDensity, double Lightness, bool AntialiasedLines) {
  const TIEPencilSketchParams params{GrayScale,     LevelSteps,      MaxTextures, EdgeBlurAmount,
                                     EdgeAmount,    LineThickness,   DarkeningFactor, LineAlpha,
                                     LineDensity,   Lightness,       AntialiasedLines};
  // Refused before the bracket, so that no undo entry is taken for nothing.
  PencilSketchCheckParams(params);
  RunPointOperation(TIEPixelFormats{ie24RGB}, IEGetGlobalSettings()->GetLanguageWord(IEMsg_PencilSketch),
                    kOpPencilSketch,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEWorkOnRect(b, x1, y1, x2, y2, false,
                                   [&](TIEBitmap* roi) { PencilSketchBitmap(roi, params, OnProgress, this); });
                    });
}
