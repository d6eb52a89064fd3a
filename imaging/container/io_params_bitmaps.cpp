// The members of the parameter record that handle images: its owner when
// that is a bitmap, and the EXIF thumbnail it owns. They live with the
// container because they need the complete image type.
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"

#include <memory>

void TIEBitmapFree::operator()(TIEBitmap* Bitmap) const noexcept { delete Bitmap; }

void TIOParams::SetOwner(TObject* AttachTo) {
  if (AttachTo == nullptr) return;
  fOwner = dynamic_cast<TIEParamsOwner*>(AttachTo);
  if (fOwner != nullptr)
    fVazuzAdIO = fOwner->ParamsOwnerIO();
  else
    fIEBitmap = dynamic_cast<TIEBitmap*>(AttachTo);
}


// The owner's image size; an owner whose size cannot be read counts as 0 x 0.
void TIOParams::ResetOwnerSize() {
  TIEBitmap* bitmap = IEBitmap();
  if (bitmap == nullptr) return;
  try {
    fWidth = bitmap->Width();
    fHeight = bitmap->Height();
  } catch (...) {
    fWidth = 0;
    fHeight = 0;
  }
}


TIEBitmap* TIOParams::EXIF_Bitmap() const {
  if (fEXIF_PendingThumbnail != nullptr) {
    // Taken out first: a decode that fails is not tried again.
    const std::shared_ptr<const TIEPendingExifThumbnail> pending = std::move(fEXIF_PendingThumbnail);
    fEXIF_PendingThumbnail.reset();
    if (fEXIF_Bitmap == nullptr) fEXIF_Bitmap.reset(new TIEBitmap());
    fEXIF_Bitmap->FreeImage(true);
    try {
      IEDecodePendingExifThumbnail(*pending, fEXIF_Bitmap.get());
    } catch (const std::exception&) {
      // Outside bytes that do not decode: the thumbnail stays empty.
      fEXIF_Bitmap->FreeImage(true);
    }
  }
  return fEXIF_Bitmap.get();
}


void TIOParams::SetEXIF_Bitmap(std::unique_ptr<TIEBitmap> Value) {
  fEXIF_PendingThumbnail.reset();
  fEXIF_Bitmap.reset(Value.release());
}


void TIOParams::CopyEXIF(const TIOParams& Source) {
  static_cast<TIOEXIFFields&>(*this) = static_cast<const TIOEXIFFields&>(Source);
  fEXIF = Source.fEXIF;
  fEXIF_Bitmap.reset();
  // A thumbnail still pending is shared, not decoded: the copy decodes its
  // own when asked (the source's bitmap holds nothing of it yet).
  fEXIF_PendingThumbnail = Source.fEXIF_PendingThumbnail;
  if (fEXIF_PendingThumbnail == nullptr && Source.fEXIF_Bitmap != nullptr)
    fEXIF_Bitmap.reset(new TIEBitmap(Source.fEXIF_Bitmap.get()));
  CopyTagsHandler(Source.fEXIF_MakerNote.get());
}


void TIOParams::UpdateEXIFThumbnail(int32_t Width, int32_t Height, TResampleFilter ResampleFilter,
                                    bool MaintainAspectRatio) {
  if (EXIF_Bitmap() == nullptr) SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
  TIEBitmap* source = IEBitmap();
  if (source == nullptr || source == EXIF_Bitmap()) return;
  // An empty image leaves the old thumbnail as it was.
  if (source->Width() == 0 || source->Height() == 0) return;
  TIEBitmap* thumbnail = EXIF_Bitmap();
  thumbnail->AssignImage(source);
  thumbnail->Resample(Width, Height, ResampleFilter, MaintainAspectRatio, false);
}
