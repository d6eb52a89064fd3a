// Stand-ins for the crop routines of processing_services.h that the
// processing engine does not define yet. Each raises EIEException naming
// itself before it touches the image.
//
// They are weak definitions, like those of ie_bitmap_pending.cpp: delete a
// routine here once its real definition exists, so that the archive can
// never pick the stand-in.
#include "imaging/container/processing_services.h"

namespace {

[[noreturn]] void NotAvailable(const char* Routine) {
  throw EIEException(
      String::fromLatin1("Not implemented yet: %1 (image processing engine)").arg(String::fromLatin1(Routine)));
}

}  // namespace

#define IE_PENDING [[gnu::weak]]

IE_PENDING void CropRotatedRect(TIEBitmap*, const TRect&, double, TIEAntialiasMode) { NotAvailable("CropRotatedRect"); }
IE_PENDING void CropQuadrilateral(TIEBitmap*, const TDPoint*, int32_t) { NotAvailable("CropQuadrilateral"); }
IE_PENDING void GetAutoCropBounds(TIEBitmap*, int32_t, TRGB, int32_t&, int32_t&, int32_t&, int32_t&, double) {
  NotAvailable("GetAutoCropBounds");
}
