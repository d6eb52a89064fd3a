// The members of the parameter record that make images: the EXIF thumbnail
// it owns, and the slot through which a pending one is decoded. They live
// with the container because they need the complete image type.
#include "imaging/container/io_params_bitmaps.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"

#include <atomic>
#include <memory>

namespace {
std::atomic<TIEExifThumbnailDecoder> gExifThumbnailDecoder{nullptr};
}  // namespace

void IESetExifThumbnailDecoder(TIEExifThumbnailDecoder Decoder) { gExifThumbnailDecoder.store(Decoder); }

TIEBitmap* TIOParams::EXIF_Bitmap() const {
  if (fEXIF_PendingThumbnail != nullptr) {
    // Taken out first: a decode that fails is not tried again.
    const std::shared_ptr<const TIEPendingExifThumbnail> pending = std::move(fEXIF_PendingThumbnail);
    fEXIF_PendingThumbnail.reset();
    if (fEXIF_Bitmap == nullptr) fEXIF_Bitmap = std::make_unique<TIEBitmap>();
    TIEBitmap* thumbnail = fEXIF_Bitmap->ParamsImageBitmap();
    thumbnail->FreeImage(true);
    try {
      if (const TIEExifThumbnailDecoder decode = gExifThumbnailDecoder.load()) decode(*pending, thumbnail);
    } catch (const std::exception&) {
      // Outside bytes that do not decode: the thumbnail stays empty.
      thumbnail->FreeImage(true);
    }
  }
  return fEXIF_Bitmap != nullptr ? fEXIF_Bitmap->ParamsImageBitmap() : nullptr;
}


void TIOParams::SetEXIF_Bitmap(std::unique_ptr<TIEBitmap> Value) {
  fEXIF_PendingThumbnail.reset();
  fEXIF_Bitmap = std::move(Value);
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
