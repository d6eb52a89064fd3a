// The colour matching that the camera raw reader asks for after decoding.
#include "imaging/processing/color/camera_raw_color_match.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/color/histogram_match.h"

void IERAWAutoAdjustColors(TIEBitmap* Reference, TIEBitmap* Target) {
  if (!Reference || !Target || Reference->IsEmpty() || Target->IsEmpty()) return;
  // The matching trims its reference in place: it works on a copy, so the
  // thumbnail the parameters carry stays as it was.
  TIEBitmap reference(Reference);
  if (reference.PixelFormat() != ie24RGB) reference.SetPixelFormat(ie24RGB);
  MatchHistogramsTo(&reference, Target);
}
