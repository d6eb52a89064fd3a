// The container's own parameter and metadata set (TIOParams), created on
// demand and owned by the container.
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"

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
  fIOParams = IEOwn(new TIOParams(this));
}
