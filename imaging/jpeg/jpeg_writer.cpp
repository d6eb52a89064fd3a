// JPEG writer: the container's rows through the library's compressor, with
// the settings and markers of the parameter record.
#include "imaging/jpeg/jpeg_writer.h"

#include "imaging/container/color_rows.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/jpeg_adapter.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "platform/rtl/streams.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The density field is 16 bits; larger resolutions are held at its top.
uint16_t Density(int32_t Dpi, int32_t Default) {
  const int32_t v = Dpi == 0 ? Default : Dpi;
  return uint16_t(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

struct TColorSetup {
  int32_t Components;
  IEJ_COLOR_SPACE InSpace;
  IEJ_COLOR_SPACE JpegSpace;
};

TColorSetup ColorSetup(TIOJPEGColorspace Space) {
  switch (Space) {
    case ioJPEG_RGB: return {3, IEJCS_RGB, IEJCS_RGB};
    case ioJPEG_GRAYLEV: return {3, IEJCS_RGB, IEJCS_GRAYSCALE};
    case ioJPEG_CMYK: return {4, IEJCS_CMYK, IEJCS_CMYK};
    case ioJPEG_YCbCrK: return {4, IEJCS_CMYK, IEJCS_YCCK};
    default: return {3, IEJCS_RGB, IEJCS_YCbCr};
  }
}

}  // namespace

void SaveJPEGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress) {
  // A private flag stands in when the caller gave none, so that failures
  // still stop the work below.
  const TProgressLocalAbort localAbort(Progress);

  // 1. Nothing to write.
  if (Stream == nullptr || Bitmap == nullptr || IOParams == nullptr || Bitmap->Width() == 0 ||
      Bitmap->Height() == 0) {
    ProgressSetAbort(Progress);
    return;
  }
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  // 2. Engine: there is no system encoder here.
  const TIEImagingEngine engine = settings->ActiveJPEGEngine(false);
  if (engine == ieenWIC || engine == ieenNone) {
    ProgressSetAbort(Progress);
    return;
  }

  // 3. Codec object.
  auto codec = std::make_unique<TIELibJPEG>();
  std::unique_ptr<TIEBitmap> temporary;
  bool alphaRemoved = false;

  auto cleanUp = [&](bool finish) {
    if (finish && !ProgressAborted(Progress)) codec->Comp_FinishCompress();
    codec->Comp_DestroyCompress();
    temporary.reset();
    codec->Comp_CleanupWriteStream();
    codec->FreeErrorManager();
    codec->Comp_FreeCompStruct();
    if (alphaRemoved) {
      alphaRemoved = false;
      Bitmap->RestoreState();
    }
    codec.reset();
  };

  try {
    codec->Comp_AllocCompStruct();
    codec->CreateErrorManager(Progress.Aborting);
    codec->Comp_SetErrorManager();
    codec->Comp_CreateCompress();
    codec->Comp_SetupWriteStream(Stream, Progress.Aborting);

    // 4. Alpha: merged over white on the container, put back at the end.
    TIEBitmap* source = Bitmap;
    if (Bitmap->HasAlphaChannel(false)) {
      Bitmap->SaveState();
      alphaRemoved = true;
      Bitmap->RemoveAlphaChannel(true, TColor(0xFFFFFF));
    }
    // 5. Rows come from an ie24RGB image.
    if (source->PixelFormat() != ie24RGB) {
      temporary = std::make_unique<TIEBitmap>();
      temporary->AssignEx(source, false);
      temporary->SetPixelFormat(ie24RGB);
      source = temporary.get();
    }
    // 6.
    if (ProgressAborted(Progress)) {
      cleanUp(false);
      return;
    }

    // 7. Size and colour.
    const int32_t width = source->Width(), height = source->Height();
    const TColorSetup color = ColorSetup(IOParams->JPEG_ColorSpace);
    const bool cmykInput = color.InSpace == IEJCS_CMYK;
    codec->Comp_SetImageWidth(width);
    codec->Comp_SetImageHeight(height);
    // The container's rows go in as they are, blue first.
    codec->Comp_SetBlueFirstInput(true);
    codec->Comp_SetInColorSpace(color.InSpace);
    codec->Comp_SetInputComponents(color.Components);
    codec->Comp_SetDefaults();
    codec->Comp_SetColorSpace(color.JpegSpace);

    // 8. Resolution in dots per inch.
    codec->Comp_SetDensityUnit(1);
    codec->Comp_SetXDensity(Density(IOParams->DpiX(), settings->DefaultDpiX()));
    codec->Comp_SetYDensity(Density(IOParams->DpiY(), settings->DefaultDpiY()));

    // 9. Coding choices.
    switch (IOParams->JPEG_DCTMethod) {
      case ioJPEG_IFAST: codec->Comp_SetDCTMethod(IEJDCT_IFAST); break;
      case ioJPEG_FLOAT: codec->Comp_SetDCTMethod(IEJDCT_FLOAT); break;
      default: codec->Comp_SetDCTMethod(IEJDCT_ISLOW); break;
    }
    codec->Comp_SetOptimizeCoding(IOParams->JPEG_OptimalHuffman);
    codec->Comp_SetSmoothingFactor(IOParams->JPEG_Smooth);
    codec->Comp_SetQuality(IOParams->JPEG_Quality, true);
    if (IOParams->JPEG_ColorSpace == ioJPEG_YCbCr) {
      int32_t h = 2, v = 2;
      if (IOParams->JPEG_CromaSubsampling == ioJPEG_MEDIUM) v = 1;
      else if (IOParams->JPEG_CromaSubsampling == ioJPEG_NONE) h = v = 1;
      codec->Comp_SetSampleFactor(0, h, v);
      codec->Comp_SetSampleFactor(1, 1, 1);
      codec->Comp_SetSampleFactor(2, 1, 1);
    }
    if (IOParams->JPEG_ColorSpace == ioJPEG_CMYK) codec->Comp_SetWriteJFIFHeader(true);
    if (IOParams->JPEG_Progressive) codec->Comp_SimpleProgression();

    // 10. Start of image and the library's own headers.
    codec->Comp_StartCompress(true);

    // 11. Markers, sorted; the profile in fresh APP2 chunks unless its colours
    // are in the pixels already. Adobe markers describe the source's coding
    // and are never copied.
    TIEMarkerList* list = IOParams->JPEG_MarkerList();
    TIEICC* input = IOParams->InputICCProfileOrNull();
    if (input != nullptr && input->IsValid() && !input->Applied()) BuildJPEGICCMarkers(IOParams);
    list->Sort();
    for (int32_t i = 0; i < list->Count(); i++) {
      const int32_t type = list->MarkerType(i);
      if (type == 0xEE) continue;
      codec->Comp_WriteMarker(type, list->MarkerData(i), uint32_t(list->MarkerLength(i)));
    }

    // 12. Rows.
    Progress.per1 = 100.0 / height;
    Progress.val = 0;
    int32_t last = -1;
    std::vector<uint8_t> buffer(cmykInput ? size_t(width) * 4 : 0);
    TIEConvertColorFunction convert = settings->ConvertColorFunction();
    if (convert == nullptr) convert = &IEConvertColorRow;
    while (codec->Comp_GetNextScanlineIndex() < uint32_t(height)) {
      const int32_t index = int32_t(codec->Comp_GetNextScanlineIndex());
      auto* row = static_cast<uint8_t*>(source->Scanline(index));
      uint8_t* line = row;
      if (cmykInput) {
        convert(row, iecmsBGR, buffer.data(), iecmsCMYK, width, nullptr);
        line = buffer.data();
      }
      const uint32_t written = codec->Comp_WriteScanlines(&line, 1);
      if (written == 0) {
        ProgressSetAbort(Progress);
        break;
      }
      Progress.val += int32_t(written);
      if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last)) break;
    }
    // 13.
    cleanUp(true);
  } catch (...) {
    ProgressSetAbort(Progress);
    if (codec) cleanUp(false);
    throw;
  }
}

void IEWriteJpegStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress) {
  SaveJPEGStream(Stream, Bitmap, IOParams, Progress);
}
