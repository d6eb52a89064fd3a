// The median-filter and smoothing commands of the processing object.
#include "imaging/processing/median_filter.h"
#include "imaging/processing/symmetric_nearest_neighbour.h"
#include "imaging/processing/vazuzad_proc.h"

namespace {

// Window filters know no rectangle: with a plain rectangle selection (no
// mask to merge through) they run on a copy of it that is written back.
template <class Fn>
void OnWindowRect(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Fn Work) {
  if (x1 == 0 && y1 == 0 && x2 == Bitmap->Width() && y2 == Bitmap->Height()) {
    Work(Bitmap);
    return;
  }
  if (x2 <= x1 || y2 <= y1) return;
  TIEBitmap part;
  if (!part.Allocate(x2 - x1, y2 - y1, Bitmap->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory for the selected area");
  Bitmap->CopyRectTo(&part, x1, y1, 0, 0, x2 - x1, y2 - y1, false);
  Work(&part);
  part.CopyRectTo(Bitmap, 0, 0, x1, y1, x2 - x1, y2 - y1, false);
}

}  // namespace

void TVazuzAdProc::MedianFilter(int32_t WindowX, int32_t WindowY, int32_t Brightness, int32_t Contrast,
                                int32_t Multiplier, int32_t Threshold, TIEMedFilType MedianOp) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Median Filter"), kOpMedianFilter,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      OnWindowRect(b, x1, y1, x2, y2, [&](TIEBitmap* part) {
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
                      OnWindowRect(b, x1, y1, x2, y2, [&](TIEBitmap* part) {
                        SymmetricNearestNeighbourBitmap(part, Radius, OnProgress, this);
                      });
                    });
}
