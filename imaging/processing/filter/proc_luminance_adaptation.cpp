// Automatic enhancement by local luminance adaptation, on the selection.
#include "imaging/processing/filter/luminance_adaptation.h"
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::AutoVazuzAdhance3(double Gamma, int32_t Saturation) {
  // Refused before the bracket, so that no undo entry is taken for nothing.
  if (!(Gamma > 0)) throw EIEException("Invalid Gamma value");
  RunPointOperation(TIEPixelFormats{ie24RGB}, IEGetGlobalSettings()->GetLanguageWord(IEMsg_AutoEnhance),
                    kOpAutoEnhance3,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEWorkOnRect(b, x1, y1, x2, y2, false, [&](TIEBitmap* roi) {
                        AutoVazuzAdhance3Bitmap(roi, Gamma, Saturation, OnProgress, this);
                      });
                    });
}
