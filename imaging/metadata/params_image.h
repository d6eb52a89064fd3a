// TIEParamsImage: what a parameter record asks of an image, whether the one
// it belongs to or the EXIF thumbnail it keeps. TIEBitmap implements it, so
// that the record reads sizes, copies and frees images without knowing the
// container.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <memory>

class TIEBitmap;

class TIEParamsImage {
 public:
  virtual ~TIEParamsImage() = default;
  // The image itself.
  virtual TIEBitmap* ParamsImageBitmap() noexcept = 0;
  // Its size; raises when the size cannot be read.
  virtual void ParamsImageSize(int32_t& Width, int32_t& Height) const = 0;
  // A copy of the image.
  virtual std::unique_ptr<TIEParamsImage> ParamsImageCopy() = 0;
  // Frees the pixels and the alpha channel: an empty image.
  virtual void ParamsImageClear() = 0;
  // Becomes a copy of Source resampled to Width x Height.
  virtual void ParamsImageAssignResampled(TIEParamsImage& Source, int32_t Width, int32_t Height,
                                          TResampleFilter ResampleFilter, bool MaintainAspectRatio) = 0;
};
