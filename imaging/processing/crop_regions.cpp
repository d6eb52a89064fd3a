// Crops of a turned rectangle or a quadrilateral and the automatic crop
// bounds, which the container hands to the processing core. Not built yet:
// each raises EIEException naming itself before it touches the image.
#include "imaging/container/processing_services.h"

namespace {

[[noreturn]] void NotAvailable(const char* Routine) {
  throw EIEException(
      String::fromLatin1("Not implemented yet: %1 (image processing engine)").arg(String::fromLatin1(Routine)));
}

}  // namespace

void CropRotatedRect(TIEBitmap*, const TRect&, double, TIEAntialiasMode) { NotAvailable("CropRotatedRect"); }
void CropQuadrilateral(TIEBitmap*, const TDPoint*, int32_t) { NotAvailable("CropQuadrilateral"); }
void GetAutoCropBounds(TIEBitmap*, int32_t, TRGB, int32_t&, int32_t&, int32_t&, int32_t&, double) {
  NotAvailable("GetAutoCropBounds");
}
