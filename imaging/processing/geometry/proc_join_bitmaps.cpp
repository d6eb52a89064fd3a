// The join command: two images side by side or one above the other.
#include "imaging/processing/geometry/join_two_bitmaps.h"
#include "imaging/processing/engine/vazuzad_proc.h"

int32_t TVazuzAdProc::JoinBitmaps(TIEBitmap* Source1, TIEBitmap* Source2, bool JoinVertically, TColor BGColor,
                                  bool StripOverlap, double MinEquality, bool Exhaustive, double Coverage) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return 0;
  // The worker reads copies of its inputs, so a source may be this image
  // (a missing one stands for it) and the callers' sources stay as they are.
  const bool search = !Source1 || !Source2 || Source1 == fIEBitmap || Source2 == fIEBitmap || StripOverlap;
  TIEBitmap* first = Source1 ? Source1 : fIEBitmap;
  TIEBitmap* second = Source2 ? Source2 : fIEBitmap;
  SetProgressTask(ietProcessing);
  const int32_t stripped =
      search ? JoinTwoBitmaps(fIEBitmap, first, second, JoinVertically, BGColor, StripOverlap, MinEquality, Exhaustive,
                              0.0, 0.5, Coverage, OnProgress, this)
             : JoinTwoBitmaps(fIEBitmap, first, second, JoinVertically, BGColor, false, 0.99, false, 0.0, 0.5, 1.0,
                              TIEProgressEvent(), nullptr);
  Update();
  DoFinishWork();
  return stripped;
}
