// The container's own parameter and metadata set (TIOParams), created on
// demand and owned by the container.
#include "imaging/container/ie_bitmap.h"

TIOParams* TIEBitmap::Params() {
  SetParamsEnabled(true);
  return fIOParams.get();
}

void TIEBitmap::SetParamsEnabled(bool Value) {
  if (Value == (fIOParams != nullptr)) return;
  if (!Value) {
    fIOParams.reset();
    return;
  }
  // The parameter set belongs to the metadata subsystem, which has not
  // delivered it yet: creating one here would need its constructor.
  throw EIEException("Not implemented yet: the image parameters (TIOParams) of TIEBitmap");
}
