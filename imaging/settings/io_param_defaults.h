// The defaults that a parameter record takes when it is created or reset, and
// when its loading options are tuned: orientation, camera RAW, JPEG, PSD and
// DICOM options. The global imaging settings expose one such object as
// IOParamDefaults; a change reaches only records created or reset after it.
//
// Until the global settings object holds these itself, the process keeps one
// instance here (IEGlobalIOParamDefaults), together with the thumbnail size
// that load tuning compares with. The settings object is meant to hand out
// this same instance, so that there is one set of values.
//
// Threads: the fields are plain values, written by the programs on the GUI
// thread before the records that read them are made.
#pragma once

#include "imaging/settings/format_options.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIOParamDefaults : public TObject {
 public:
  TIOParamDefaults() = default;

  bool EnableAdjustOrientation = false;
  bool RAW_AutoAdjustColors = false;
  bool RAW_HalfSize = false;
  bool RAW_GetEmbeddedJpeg = false;
  int32_t RAW_EmbeddedJpegMinWidth = 800;
  int32_t RAW_EmbeddedJpegMinHeight = 800;
  TIERAWEmbeddedJpegLoading RAW_EmbeddedJpegLoading = ierlDefault;
  TIERAWInterpolation RAW_Interpolation = ieRAWInterpolationLinear;
  bool RAW_QuickInterpolate = true;
  bool RAW_UseAutoWB = false;
  bool RAW_UseCameraWB = false;
  TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
  int32_t JPEG_Quality = 80;  // also the source of ImageQuality (value / 100)
  TIOJPEGScale JPEG_Scale = ioJPEG_FULLSIZE;
  bool PSD_LoadLayers = false;
  TIEDicomRange DICOM_Range = iedrAdjust;

  // Copies every value of Source.
  void Assign(const TIOParamDefaults& Source);
};

// The process-wide defaults of parameter records.
TIOParamDefaults& IEGlobalIOParamDefaults();

// Thumbnail size of the global settings (250 unless changed): load tuning
// asks layers files for their thumbnail up to this width and height.
int32_t IEGlobalThumbnailSize();
void IESetGlobalThumbnailSize(int32_t Value);
