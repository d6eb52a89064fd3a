// Grey, sepia, contrast, levels, intensity and threshold commands.
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/color/point_operations.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::ConvertToGray() {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Convert to Gray"), kOpConvertToGray,
                    [](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEConvertToGray(b, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::ConvertToSepia(int32_t Depth) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Sepia"), kOpConvertToSepia,
                    [Depth](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEConvertToSepia(b, x1, y1, x2, y2, Depth, p);
                    });
}

void TVazuzAdProc::Contrast(double vv) {
  RunPointOperation(TIEPixelFormats{ie24RGB, ie32RGB}, QStringLiteral("Contrast"), kOpContrast,
                    [this, vv](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      // Around the whole image's means, also for a selection.
                      int32_t r, g, bl;
                      IEAverageChannels(fIEBitmap, r, g, bl);
                      IEContrast(b, vv, r, g, bl, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::IntensityRGBAll(int32_t R, int32_t G, int32_t B) {
  RunPointOperation(TIEPixelFormats{ie24RGB, ie32RGB}, QStringLiteral("Adjust RGB"), kOpIntensityRGBAll,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEIntensityRGBBitmap(b, R, G, B, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::AdjustLevels(int32_t Shadow, int32_t MidTone, int32_t Highlight, int32_t OutShadow,
                                int32_t OutHighlight) {
  // Shadow equal to highlight maps nothing: refused before the bracket.
  if (Highlight == Shadow) return;
  RunPointOperation(TIEPixelFormats{ie24RGB, ie32RGB}, QStringLiteral("Levels"), kOpAdjustLevels,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEAdjustLevelsBitmap(b, Shadow, MidTone, Highlight, OutShadow, OutHighlight, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::Threshold(const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal, const TRGB& UpVal) {
  if (DownLimit == TRGB{0, 0, 0} && UpLimit == TRGB{255, 255, 255}) return;  // changes nothing: no undo
  RunPointOperation(TIEPixelFormats{ie24RGB, ie32RGB}, QStringLiteral("Threshold"), kOpThresholdRGB,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEThresholdRGB(b, DownLimit, UpLimit, DownVal, UpVal, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::Threshold(int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green, bool Blue) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Threshold"), kOpThresholdLevels,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEThresholdLevels(b, LoThreshold, HiThreshold, Red, Green, Blue, x1, y1, x2, y2, p);
                    });
}
