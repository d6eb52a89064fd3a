// Colour temperature, grey-to-colour map and random fill commands.
#include "imaging/processing/color/color_temperature.h"
#include "imaging/processing/color/gray_map_random.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

String Caption(TMsgLanguageWords Msg) { return IEGetGlobalSettings()->GetLanguageWord(Msg); }

}  // namespace

void TVazuzAdProc::AdjustTemperature(int32_t Temperature) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, Caption(IEMsg_AdjustTemperature), kOpAdjustTemperature,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      AdjustTemperatureBitmap(b, x1, y1, x2, y2, Temperature, OnProgress, this);
                    });
}

void TVazuzAdProc::MapGrayToColor(const std::vector<TRGB>& Map) {
  // No entry to map to: refused, so the undo store gets no empty step.
  if (Map.empty()) return;
  const std::vector<TRGB> copy = Map;
  RunPointOperation(TIEPixelFormats{ie24RGB}, Caption(IEMsg_MapGrayToColor), kOpMapGrayToColor,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      MapGrayToColorBitmap(b, copy, x1, y1, x2, y2);
                    });
}

void TVazuzAdProc::Random(double Mean, double StdDev) {
  RunPointOperation(TIEPixelFormats{ie1g, ie8g, ie24RGB}, Caption(IEMsg_Randomize), kOpRandom,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      RandomBitmap(b, Mean, StdDev, x1, y1, x2, y2);
                    });
}
