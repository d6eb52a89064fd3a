// The process-wide defaults of parameter records and the thumbnail size of
// load tuning.
#include "imaging/settings/io_param_defaults.h"

#include <atomic>

void TIOParamDefaults::Assign(const TIOParamDefaults& Source) {
  EnableAdjustOrientation = Source.EnableAdjustOrientation;
  RAW_AutoAdjustColors = Source.RAW_AutoAdjustColors;
  RAW_HalfSize = Source.RAW_HalfSize;
  RAW_GetEmbeddedJpeg = Source.RAW_GetEmbeddedJpeg;
  RAW_EmbeddedJpegMinWidth = Source.RAW_EmbeddedJpegMinWidth;
  RAW_EmbeddedJpegMinHeight = Source.RAW_EmbeddedJpegMinHeight;
  RAW_EmbeddedJpegLoading = Source.RAW_EmbeddedJpegLoading;
  RAW_Interpolation = Source.RAW_Interpolation;
  RAW_QuickInterpolate = Source.RAW_QuickInterpolate;
  RAW_UseAutoWB = Source.RAW_UseAutoWB;
  RAW_UseCameraWB = Source.RAW_UseCameraWB;
  JPEG_DCTMethod = Source.JPEG_DCTMethod;
  JPEG_Quality = Source.JPEG_Quality;
  JPEG_Scale = Source.JPEG_Scale;
  PSD_LoadLayers = Source.PSD_LoadLayers;
  DICOM_Range = Source.DICOM_Range;
}

TIOParamDefaults& IEGlobalIOParamDefaults() {
  static TIOParamDefaults defaults;
  return defaults;
}

namespace {
std::atomic<int32_t> gThumbnailSize{250};
}  // namespace

int32_t IEGlobalThumbnailSize() { return gThumbnailSize.load(std::memory_order_relaxed); }

void IESetGlobalThumbnailSize(int32_t Value) { gThumbnailSize.store(Value, std::memory_order_relaxed); }
