// The median-filter and smoothing commands of the processing object.
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/filter/median_filter.h"
#include "imaging/processing/filter/symmetric_nearest_neighbour.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::MedianFilter(int32_t WindowX, int32_t WindowY, int32_t Brightness, int32_t Contrast,
                                int32_t Multiplier, int32_t Threshold, TIEMedFilType MedianOp) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Median Filter"), kOpMedianFilter,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEWorkOnRect(b, x1, y1, x2, y2, false, [&](TIEBitmap* part) {
                        MedianFilterBitmap(part, WindowX, WindowY, Brightness, Contrast, Multiplier, Threshold,
                                           MedianOp, OnProgress, this);
                      });
                    });
}

void TVazuzAdProc::SymmetricNearestNeighbour(int32_t Radius) {
  // A negative radius has no window: refused before any snapshot.
  if (Radius < 0) return;
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Smoothing"), kOpSymmetricNearestNeighbour,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEWorkOnRect(b, x1, y1, x2, y2, false, [&](TIEBitmap* part) {
                        SymmetricNearestNeighbourBitmap(part, Radius, OnProgress, this);
                      });
                    });
}
