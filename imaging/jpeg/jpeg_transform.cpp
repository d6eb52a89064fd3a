// Lossless JPEG transform through the codec object's coefficient operations.
#include "imaging/jpeg/jpeg_transform.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/jpeg_adapter.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/exif_fields.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/streams.h"

#include <memory>
#include <string>

namespace {

// The side of the thumbnail a renewed EXIF block carries.
constexpr int32_t kRenewedThumbnailSide = 160;

// The EXIF block of the transformed JPEG in Result, renewed into Out: the
// result read small enough for its thumbnail (with the EXIF block it kept
// of the source), its orientation reset unless the transform was a crop,
// the thumbnail made from what was read, and the block injected. A result
// the reader cannot follow still gets what was read of it.
bool RenewExif(TStream* Result, TStream* Out, uint8_t Transform) {
  TIEBitmap image;
  TIOParams params(&image);
  params.OptimizeLoadingParams(kRenewedThumbnailSide, kRenewedThumbnailSide, true);
  Result->SetPosition(0);
  bool aborting = false;
  TProgressRec reading = ProgressInitAbortOnly(aborting, true);
  IEReadJpegStream(Result, &image, &params, reading, false);
  if (Transform != 1) params.SetEXIF_Orientation(1);
  // A turn or a crop changes the size the EXIF block gives.
  IEFollowExifImageSize(params, params.JPEG_OriginalWidth(), params.JPEG_OriginalHeight());
  params.UpdateEXIFThumbnail(kRenewedThumbnailSide, kRenewedThumbnailSide, rfTriangle, true);
  Result->SetPosition(0);
  TProgressRec injecting = ProgressInitAbortOnlyPtr(nullptr, false);
  return InjectJPEGEXIFStream(Result, Out, &params, injecting);
}

}  // namespace

void IETransformJPEGStream(TStream* InStream, TStream* OutStream, TProgressRec& Progress, uint8_t Transform,
                           uint8_t GrayScale, uint8_t CopyMarkers, TRect& CropRect, bool UpdateEXIF) {
  // A private flag stands in when the caller gave none, so that failures
  // still stop the work below.
  const TProgressLocalAbort localAbort(Progress);

  if (InStream == nullptr || OutStream == nullptr) return ProgressFail(Progress, "JPEG transform without a stream");
  // 1. Start of the data.
  const int64_t start = FindJPEGStart(InStream);
  if (start < 0) return ProgressFail(Progress, "No JPEG data found to transform");
  InStream->SetPosition(start);
  // 2. Only the codec library transforms.
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEImagingEngine engine = settings->ActiveJPEGEngine(false);
  const bool library = engine == ieenDLL || (engine == ieenWIC && settings->PlugInAvailable({iepiDADar}, false));
  if (!library) throw EIEException("Native JPEG not available");

  // 3.-5. Both halves on one codec object; with UpdateEXIF the result goes
  // to memory first.
  auto codec = std::make_unique<TIELibJPEG>();
  std::unique_ptr<TMemoryStream> memory;
  if (UpdateEXIF) memory = std::make_unique<TMemoryStream>();
  const int32_t width = CropRect.Right - CropRect.Left + 1, height = CropRect.Bottom - CropRect.Top + 1;
  auto cleanUp = [&] {
    codec->FreeTransformOption();
    codec->Decomp_CleanupReadStream();
    codec->Comp_CleanupWriteStream();
    codec->Comp_DestroyCompress();
    codec->Decomp_DestroyDecompress();
    codec->FreeErrorManager();
    codec->Decomp_FreeDecompStruct();
    codec->Comp_FreeCompStruct();
    codec.reset();
  };
  try {
    codec->Decomp_AllocDecompStruct();
    codec->Comp_AllocCompStruct();
    codec->CreateErrorManager(Progress.Aborting);
    codec->Decomp_SetErrorManager();
    codec->Comp_SetErrorManager();
    codec->Decomp_CreateDecompress();
    codec->Decomp_SetupReadStream(InStream, Progress.Aborting);
    codec->Comp_CreateCompress();
    codec->CreateTransformOption(Transform, true, GrayScale != 0, uint32_t(std::max(0, CropRect.Left)),
                                 uint32_t(std::max(0, CropRect.Top)), uint32_t(std::max(0, width)),
                                 uint32_t(std::max(0, height)));
    codec->Comp_SetupWriteStream(UpdateEXIF ? memory.get() : OutStream, Progress.Aborting);
  } catch (...) {
    cleanUp();
    throw;
  }
  // 6. The transform, guarded as one block.
  if (!ProgressAborted(Progress)) {
    try {
      codec->JCopyMarkersSetup(CopyMarkers);
      codec->Decomp_ReadHeader(true);
      codec->JTransformRequestWorkspace();
      void* source = codec->ReadCoefficients();
      codec->CopyCritialParameters();
      void* dest = codec->JTransformAdjustParameters(source);
      codec->WriteCoefficients(dest);
      codec->JCopyMarkersExecute(CopyMarkers);
      codec->JTransformExecuteTransformation(source);
      codec->Comp_FinishCompress();
      codec->Comp_DestroyCompress();
      codec->Decomp_FinishDecompress();
      codec->Decomp_DestroyDecompress();
    } catch (const EIEException& e) {
      ProgressFail(Progress, (std::string("JPEG transform failed: ") + e.what()).c_str());
    }
  }
  // 7.
  cleanUp();
  // 8. The EXIF block of the result, when asked.
  if (UpdateEXIF) {
    InStream->SetPosition(start);
    try {
      if (!RenewExif(memory.get(), OutStream, Transform))
        ProgressFail(Progress, "EXIF block of the transformed JPEG could not be renewed");
    } catch (const EIEException& e) {
      ProgressFail(Progress, (std::string("EXIF block of the transformed JPEG could not be renewed: ") + e.what()).c_str());
    }
  }
}
