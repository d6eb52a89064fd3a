// Stand-ins for the processing routines of processing_services.h while the
// processing engine is not part of the library. Each raises EIEException
// naming itself before it touches the image.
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

IE_PENDING void IEFlipBitmap(TIEBitmap*, TFlipDir) { NotAvailable("IEFlipBitmap"); }
IE_PENDING void IERotateBitmap(TIEBitmap*, double, bool, TRGB, TIEProgressEvent&, TObject*) {
  NotAvailable("IERotateBitmap");
}
IE_PENDING void IERotateBitmap8(TIEBitmap*, double, bool, uint8_t, TIEProgressEvent&, TObject*) {
  NotAvailable("IERotateBitmap8");
}
IE_PENDING void IERotateBitmap8Generic(TIEBitmap*, double, uint8_t) { NotAvailable("IERotateBitmap8Generic"); }
IE_PENDING void IERotateInPlace(TIEBitmap*, double, TColor, TIEAntialiasMode, TIEProgressEvent&, TObject*) {
  NotAvailable("IERotateInPlace");
}
IE_PENDING void IERotate8BitInPlace(TIEBitmap*, double, uint8_t, TIEAntialiasMode) {
  NotAvailable("IERotate8BitInPlace");
}
IE_PENDING void IERotateBitmapFill(TIEBitmap*, double, TColor, TIEProgressEvent&, TObject*) {
  NotAvailable("IERotateBitmapFill");
}
IE_PENDING void IEResampleInPlace(TIEBitmap*, TResampleFilter, int32_t, int32_t, TIEProgressEvent&, TObject*) {
  NotAvailable("IEResampleInPlace");
}
IE_PENDING void CropRotatedRect(TIEBitmap*, const TRect&, double, TIEAntialiasMode) { NotAvailable("CropRotatedRect"); }
IE_PENDING void CropQuadrilateral(TIEBitmap*, const TDPoint*, int32_t) { NotAvailable("CropQuadrilateral"); }
IE_PENDING void GetAutoCropBounds(TIEBitmap*, int32_t, TRGB, int32_t&, int32_t&, int32_t&, int32_t&, double) {
  NotAvailable("GetAutoCropBounds");
}
