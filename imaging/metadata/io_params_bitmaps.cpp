// The members of the parameter record that make images: the EXIF thumbnail
// it owns, and the slot through which a pending one is decoded and an empty
// one made. They reach the image only through TIEParamsImage.
#include "imaging/metadata/io_params_bitmaps.h"

#include "imaging/metadata/io_params.h"
#include "imaging/metadata/params_image.h"

#include <atomic>
#include <memory>

namespace {

// Written only by the start-up and shut-down; read from any thread.
std::atomic<const TIEExifThumbnailImages*> gImages{nullptr};

std::unique_ptr<TIEParamsImage> NewImage() { return IEExifThumbnailImages().NewImage(); }

}  // namespace

void IESetExifThumbnailImages(const TIEExifThumbnailImages* Images) {
  gImages.store(Images, std::memory_order_release);
}

const TIEExifThumbnailImages& IEExifThumbnailImages() {
  const TIEExifThumbnailImages* images = gImages.load(std::memory_order_acquire);
  if (images == nullptr) throw EIEException(kIEExifThumbnailsNeedStartup);
  return *images;
}

TIEBitmap* TIOParams::EXIF_Bitmap() const {
  if (fEXIF_PendingThumbnail != nullptr) {
    // Before the start-up the thumbnail stays pending: it is not lost.
    const TIEExifThumbnailImages& images = IEExifThumbnailImages();
    // Taken out first: a decode that fails is not tried again.
    const std::shared_ptr<const TIEPendingExifThumbnail> pending = std::move(fEXIF_PendingThumbnail);
    fEXIF_PendingThumbnail.reset();
    if (fEXIF_Bitmap == nullptr) fEXIF_Bitmap = images.NewImage();
    TIEParamsImage& thumbnail = *fEXIF_Bitmap;
    thumbnail.ParamsImageClear();
    try {
      images.Decode(*pending, thumbnail.ParamsImageBitmap());
    } catch (const std::exception&) {
      // Outside bytes that do not decode: the thumbnail stays empty.
      thumbnail.ParamsImageClear();
    }
  }
  return fEXIF_Bitmap != nullptr ? fEXIF_Bitmap->ParamsImageBitmap() : nullptr;
}


void TIOParams::SetEXIF_Bitmap(std::unique_ptr<TIEParamsImage> Value) {
  fEXIF_PendingThumbnail.reset();
  fEXIF_Bitmap = std::move(Value);
}


void TIOParams::UpdateEXIFThumbnail(int32_t Width, int32_t Height, TResampleFilter ResampleFilter,
                                    bool MaintainAspectRatio) {
  if (EXIF_Bitmap() == nullptr) SetEXIF_Bitmap(NewImage());
  TIEParamsImage* source = OwnerImage();
  if (source == nullptr || fEXIF_Bitmap == nullptr || source->ParamsImageBitmap() == EXIF_Bitmap()) return;
  // An empty image leaves the old thumbnail as it was.
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  source->ParamsImageSize(sourceWidth, sourceHeight);
  if (sourceWidth == 0 || sourceHeight == 0) return;
  fEXIF_Bitmap->ParamsImageAssignResampled(*source, Width, Height, ResampleFilter, MaintainAspectRatio);
}
