// The members of the parameter record that make images: the EXIF thumbnail
// it owns, and the slots through which a pending one is decoded and an empty
// one made. They reach the image only through TIEParamsImage.
#include "imaging/metadata/io_params_bitmaps.h"

#include "imaging/metadata/io_params.h"
#include "imaging/metadata/params_image.h"

#include <atomic>
#include <memory>

namespace {
std::atomic<TIEExifThumbnailDecoder> gExifThumbnailDecoder{nullptr};
std::atomic<TIEParamsImageFactory> gParamsImageFactory{nullptr};

std::unique_ptr<TIEParamsImage> NewImage() {
  const TIEParamsImageFactory make = gParamsImageFactory.load();
  return make != nullptr ? make() : nullptr;
}
}  // namespace

void IESetExifThumbnailDecoder(TIEExifThumbnailDecoder Decoder) { gExifThumbnailDecoder.store(Decoder); }

void IESetParamsImageFactory(TIEParamsImageFactory Factory) { gParamsImageFactory.store(Factory); }

TIEBitmap* TIOParams::EXIF_Bitmap() const {
  if (fEXIF_PendingThumbnail != nullptr) {
    // Taken out first: a decode that fails is not tried again.
    const std::shared_ptr<const TIEPendingExifThumbnail> pending = std::move(fEXIF_PendingThumbnail);
    fEXIF_PendingThumbnail.reset();
    if (fEXIF_Bitmap == nullptr) fEXIF_Bitmap = NewImage();
    if (fEXIF_Bitmap != nullptr) {
      TIEParamsImage& thumbnail = *fEXIF_Bitmap;
      thumbnail.ParamsImageClear();
      try {
        if (const TIEExifThumbnailDecoder decode = gExifThumbnailDecoder.load())
          decode(*pending, thumbnail.ParamsImageBitmap());
      } catch (const std::exception&) {
        // Outside bytes that do not decode: the thumbnail stays empty.
        thumbnail.ParamsImageClear();
      }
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
