// Histogram, equalisation and colour statistics commands.
#include "imaging/processing/analysis/histogram.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::HistAutoEqualize() {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Auto-Equalization"), kOpHistAutoEqualize,
                    [](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEHistAutoEqualizeBitmap(b, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::HistEqualize(TRGB LoThresh, TRGB HiThresh) {
  // Equal thresholds (after the raise of zero highs) change nothing: no undo.
  const TRGB hi{std::max<uint8_t>(HiThresh.b, 1), std::max<uint8_t>(HiThresh.g, 1), std::max<uint8_t>(HiThresh.r, 1)};
  if (LoThresh == hi) return;
  RunPointOperation(TIEPixelFormats{ie24RGB, ie32RGB}, QStringLiteral("Equalization"), kOpHistEqualize,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEHistEqualizeBitmap(b, LoThresh, HiThresh, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::GetHistogram(TIEHistogram& Hist, THistogramKind Content) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  GetReSel(x1, y1, x2, y2, mask);
  // Always the 256 colour levels, whatever the kinds asked for.
  const THistogramKind kinds = Content == THistogramKind{hkHue} ? THistogramKind{hkHue, hkGray} : Content;
  IECalcHistogram(Hist, fIEBitmap, x1, y1, x2, y2, mask, kinds);
  if (Content == THistogramKind{hkHue})
    for (THistogramItem& i : Hist) i.Gray = 0;
}

TIEHistogram TVazuzAdProc::GetHistogram(THistogramKind Content) {
  TIEHistogram hist;
  if (!PrepareBitmap(TIEPixelFormats{ie8g, ie16g, ie24RGB}, true)) return hist;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  GetReSel(x1, y1, x2, y2, mask);
  IECalcHistogram(hist, fIEBitmap, x1, y1, x2, y2, mask, Content);
  return hist;
}

int32_t TVazuzAdProc::CalcImageNumColors() {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageAnalysis(TIEPixelFormats{ie1g, ie24RGB}, x1, y1, x2, y2, bitmap, mask)) return 0;
  const int32_t n = IECountColors(bitmap, x1, y1, x2, y2);
  EndImageAnalysis(bitmap);
  DoFinishWork();
  return n;
}

double TVazuzAdProc::CalcImageTransparency(uint8_t MaxAlpha) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageAnalysis(TIEPixelFormats{ie1g, ie24RGB}, x1, y1, x2, y2, bitmap, mask)) return 0;
  const int64_t pixels = int64_t(fIEBitmap->Width()) * fIEBitmap->Height();
  // An empty image has no share to give: 0, never a division by zero.
  const double share = pixels > 0 ? double(IECountTransparentPixels(fIEBitmap, MaxAlpha)) / double(pixels) * 100 : 0;
  EndImageAnalysis(bitmap);
  DoFinishWork();
  return share;
}
