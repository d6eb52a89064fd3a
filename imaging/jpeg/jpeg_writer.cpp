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

// The state of one write, handed from step to step.
struct TJPEGWrite {
  TStream* Stream;
  TIEBitmap* Bitmap;
  TIOParams* IOParams;
  TProgressRec& Progress;
  TIEGlobalSettings* Settings = nullptr;
  std::unique_ptr<TIELibJPEG> Codec{};
  // The rows' image: Bitmap, or an ie24RGB copy of it.
  TIEBitmap* Source = nullptr;
  std::unique_ptr<TIEBitmap> Temporary{};
  // The bitmap's alpha was merged for the write and is put back at the end.
  bool AlphaRemoved = false;
  bool CmykInput = false;
};

// Steps 1 and 2: something to write, and an engine to write it with. False
// when the write ends here.
bool BeginWrite(TJPEGWrite& W) {
  if (W.Stream == nullptr || W.Bitmap == nullptr || W.IOParams == nullptr || W.Bitmap->Width() == 0 ||
      W.Bitmap->Height() == 0) {
    ProgressSetAbort(W.Progress);
    return false;
  }
  W.Settings = IEGetGlobalSettings();
  // There is no system encoder here.
  const TIEImagingEngine engine = W.Settings->ActiveJPEGEngine(false);
  if (engine == ieenWIC || engine == ieenNone) {
    ProgressSetAbort(W.Progress);
    return false;
  }
  W.Codec = std::make_unique<TIELibJPEG>();
  return true;
}

// Step 13, or the end of a failed write: the library's objects freed, the
// bitmap's alpha back.
void FinishWrite(TJPEGWrite& W, bool Finish) {
  TIELibJPEG* codec = W.Codec.get();
  if (Finish && !ProgressAborted(W.Progress)) codec->Comp_FinishCompress();
  codec->Comp_DestroyCompress();
  W.Temporary.reset();
  codec->Comp_CleanupWriteStream();
  codec->FreeErrorManager();
  codec->Comp_FreeCompStruct();
  if (W.AlphaRemoved) {
    W.AlphaRemoved = false;
    W.Bitmap->RestoreState();
  }
  W.Codec.reset();
}

// Step 3: the compressor on the stream.
void OpenCodec(TJPEGWrite& W) {
  TIELibJPEG* codec = W.Codec.get();
  codec->Comp_AllocCompStruct();
  codec->CreateErrorManager(W.Progress.Aborting);
  codec->Comp_SetErrorManager();
  codec->Comp_CreateCompress();
  codec->Comp_SetupWriteStream(W.Stream, W.Progress.Aborting);
}

// Steps 4 to 6: alpha merged over white on the container (put back at the
// end), the rows from an ie24RGB image. False when aborted.
bool PrepareSource(TJPEGWrite& W) {
  W.Source = W.Bitmap;
  if (W.Bitmap->HasAlphaChannel(false)) {
    W.Bitmap->SaveState();
    W.AlphaRemoved = true;
    W.Bitmap->RemoveAlphaChannel(true, TColor(0xFFFFFF));
  }
  if (W.Source->PixelFormat() != ie24RGB) {
    W.Temporary = std::make_unique<TIEBitmap>();
    W.Temporary->AssignEx(W.Source, false);
    W.Temporary->SetPixelFormat(ie24RGB);
    W.Source = W.Temporary.get();
  }
  return !ProgressAborted(W.Progress);
}

// Steps 7 to 9: size and colour, resolution in dots per inch, and the coding
// choices of the parameter record.
void SetUpFrame(TJPEGWrite& W) {
  TIELibJPEG* codec = W.Codec.get();
  const TIOParams* params = W.IOParams;
  const TColorSetup color = ColorSetup(params->JPEG_ColorSpace);
  W.CmykInput = color.InSpace == IEJCS_CMYK;
  codec->Comp_SetImageWidth(W.Source->Width());
  codec->Comp_SetImageHeight(W.Source->Height());
  // The container's rows go in as they are, blue first.
  codec->Comp_SetBlueFirstInput(true);
  codec->Comp_SetInColorSpace(color.InSpace);
  codec->Comp_SetInputComponents(color.Components);
  codec->Comp_SetDefaults();
  codec->Comp_SetColorSpace(color.JpegSpace);

  codec->Comp_SetDensityUnit(1);
  codec->Comp_SetXDensity(Density(params->DpiX(), W.Settings->DefaultDpiX()));
  codec->Comp_SetYDensity(Density(params->DpiY(), W.Settings->DefaultDpiY()));

  switch (params->JPEG_DCTMethod) {
    case ioJPEG_IFAST: codec->Comp_SetDCTMethod(IEJDCT_IFAST); break;
    case ioJPEG_FLOAT: codec->Comp_SetDCTMethod(IEJDCT_FLOAT); break;
    default: codec->Comp_SetDCTMethod(IEJDCT_ISLOW); break;
  }
  codec->Comp_SetOptimizeCoding(params->JPEG_OptimalHuffman);
  codec->Comp_SetSmoothingFactor(params->JPEG_Smooth);
  codec->Comp_SetQuality(params->JPEG_Quality, true);
  if (params->JPEG_ColorSpace == ioJPEG_YCbCr) {
    int32_t h = 2, v = 2;
    if (params->JPEG_CromaSubsampling == ioJPEG_MEDIUM) v = 1;
    else if (params->JPEG_CromaSubsampling == ioJPEG_NONE) h = v = 1;
    codec->Comp_SetSampleFactor(0, h, v);
    codec->Comp_SetSampleFactor(1, 1, 1);
    codec->Comp_SetSampleFactor(2, 1, 1);
  }
  if (params->JPEG_ColorSpace == ioJPEG_CMYK) codec->Comp_SetWriteJFIFHeader(true);
  if (params->JPEG_Progressive) codec->Comp_SimpleProgression();
}

// Step 11: the markers, sorted; the profile in fresh APP2 chunks unless its
// colours are in the pixels already. Adobe markers describe the source's
// coding and are never copied.
void WriteMarkers(TJPEGWrite& W) {
  TIOParams* params = W.IOParams;
  TIEMarkerList* list = params->JPEG_MarkerList();
  TIEICC* input = params->InputICCProfileOrNull();
  if (input != nullptr && input->IsValid() && !input->Applied()) BuildJPEGICCMarkers(params);
  list->Sort();
  for (int32_t i = 0; i < list->Count(); i++) {
    const int32_t type = list->MarkerType(i);
    if (type == 0xEE) continue;
    W.Codec->Comp_WriteMarker(type, list->MarkerData(i), uint32_t(list->MarkerLength(i)));
  }
}

// Step 12: the rows, through the CMYK conversion when the frame is CMYK.
void WriteRows(TJPEGWrite& W) {
  TIELibJPEG* codec = W.Codec.get();
  TProgressRec& progress = W.Progress;
  const int32_t width = W.Source->Width(), height = W.Source->Height();
  progress.per1 = 100.0 / height;
  progress.val = 0;
  int32_t last = -1;
  std::vector<uint8_t> buffer(W.CmykInput ? size_t(width) * 4 : 0);
  TIEConvertColorFunction convert = W.Settings->ConvertColorFunction();
  if (convert == nullptr) convert = &IEConvertColorRow;
  while (codec->Comp_GetNextScanlineIndex() < uint32_t(height)) {
    const int32_t index = int32_t(codec->Comp_GetNextScanlineIndex());
    auto* row = static_cast<uint8_t*>(W.Source->Scanline(index));
    uint8_t* line = row;
    if (W.CmykInput) {
      convert(row, iecmsBGR, buffer.data(), iecmsCMYK, width, nullptr);
      line = buffer.data();
    }
    const uint32_t written = codec->Comp_WriteScanlines(&line, 1);
    if (written == 0) {
      ProgressSetAbort(progress);
      break;
    }
    progress.val += int32_t(written);
    if (!ProgressReportChanged(progress, int32_t(std::trunc(progress.per1 * progress.val)), last)) break;
  }
}

}  // namespace

void SaveJPEGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress) {
  // A private flag stands in when the caller gave none, so that failures
  // still stop the work below.
  const TProgressLocalAbort localAbort(Progress);
  TJPEGWrite write{Stream, Bitmap, IOParams, Progress};
  if (!BeginWrite(write)) return;
  try {
    OpenCodec(write);
    if (!PrepareSource(write)) return FinishWrite(write, false);
    SetUpFrame(write);
    // Step 10: start of image and the library's own headers.
    write.Codec->Comp_StartCompress(true);
    WriteMarkers(write);
    WriteRows(write);
    FinishWrite(write, true);
  } catch (...) {
    ProgressSetAbort(Progress);
    if (write.Codec) FinishWrite(write, false);
    throw;
  }
}

void IEWriteJpegStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress) {
  SaveJPEGStream(Stream, Bitmap, IOParams, Progress);
}
