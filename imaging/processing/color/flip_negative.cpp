#include "imaging/processing/color/flip_negative.h"

#include "imaging/container/ie_mask.h"
#include "imaging/processing/engine/row_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

void IENegativeBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress,
                      TIEChannels Ch) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  int32_t last = -1;
  IENegateRect(
      Bitmap, x1, y1, x2, y2, Ch, [&](int32_t Percent) { ProgressReportChanged(Progress, Percent, last); }, true);
}

void IEFillMaskedArea(TIEBitmap* Bitmap, TIEMask* Mask, double Value) {
  if (!Bitmap || !Mask || Mask->IsEmpty() || Mask->X2() < Mask->X1() || Mask->Y2() < Mask->Y1()) return;
  const int32_t w = Mask->X2() - Mask->X1() + 1, h = Mask->Y2() - Mask->Y1() + 1;
  TIEBitmap temp;
  if (!temp.Allocate(w, h, Bitmap->PixelFormat(), -1, 255)) throw EIEException("Not enough memory for the selection");
  Bitmap->CopyRectTo(&temp, Mask->X1(), Mask->Y1(), 0, 0, w, h, false);
  temp.Fill(Value);
  Mask->CopyIEBitmap(Bitmap, &temp, false, true, false);
}
