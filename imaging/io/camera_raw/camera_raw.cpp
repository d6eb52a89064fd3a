// Camera raw decoding through LibRaw's processor: the engine dispatch, the
// EXIF-thumbnail shortcut, the metadata step, LibRaw's settings from the
// RAW_ options, the embedded preview in place of a full decode, and the
// decoded image laid into the bitmap.
#include "imaging/io/camera_raw/camera_raw.h"

#include "imaging/container/bitmap_geometry.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/exif_orientation.h"
#include "imaging/io/crw_heap.h"
#include "imaging/io/camera_raw/libraw_support.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/codec_library.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/tiff/exif_thumbnails.h"
#include "imaging/tiff/tiff_probes.h"
#include "imaging/tiff/tiff_reader.h"
#include "platform/rtl/streams.h"

#include <QString>

#include <atomic>
#include <stdexcept>

using namespace ieraw;

namespace {
std::atomic<void (*)(TIEBitmap*, TIEBitmap*)> gRAWAutoAdjustColors{nullptr};
}  // namespace

void IESetRAWImageOperations(const TIERAWImageOperations& Operations) {
  gRAWAutoAdjustColors.store(Operations.AutoAdjustColors);
}

void IERAWMatchColors(TIEBitmap* Reference, TIEBitmap* Target) {
  const auto adjust = gRAWAutoAdjustColors.load();
  if (adjust == nullptr) throw EIEException(kIERAWColorMatchingNeedsStartup);
  adjust(Reference, Target);
}

namespace {

[[noreturn]] void RaiseUnexpected(int32_t Code) {
  throw EIEException(QString::asprintf("Unexpected Error (#%d)", Code));
}

// The shortcut both paths take first when only the EXIF thumbnail is asked
// for: a parameters-only read fills EXIF_Bitmap; true when that gave an
// image, which then is the result.
bool ExifThumbnailShortcut(TStream* Stream, TIEBitmap* Bitmap, TIOParams* P, TProgressRec& Progress,
                           bool TurnUpright) {
  if (P->EXIF_Bitmap() == nullptr) P->SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
  P->EXIF_Bitmap()->FreeImage(true);
  const int64_t start = Stream->Position();
  P->RAW_GetExifThumbnail = false;
  try {
    LoadRAWStream(Stream, Bitmap, P, Progress, true);
  } catch (...) {
    P->RAW_GetExifThumbnail = true;
    throw;
  }
  P->RAW_GetExifThumbnail = true;
  Stream->SetPosition(start);
  TIEBitmap* exif = P->EXIF_Bitmap();
  if (exif == nullptr || exif->IsEmpty()) return false;
  Bitmap->Assign(exif);
  if (TurnUpright && P->EnableAdjustOrientation()) IEApplyExifOrientation(Bitmap, P->EXIF_Orientation());
  ProgressClearAbort(Progress);
  return true;
}

void Fail(TProgressRec& Progress, const std::string& Why) { ProgressFail(Progress, Why.c_str()); }

// The camera's own rendering as the colour reference of a decoded 8-bit
// colour image: the EXIF thumbnail when there is one, else (unless the
// preview or the thumbnail was asked for instead) the embedded preview,
// read on its own from the same bytes with a stop flag of its own.
void AutoAdjustColors(TStream* Work, TIEBitmap* Bitmap, TIOParams* P) {
  if (!P->RAW_AutoAdjustColors || Bitmap->PixelFormat() != ie24RGB || Bitmap->IsEmpty()) return;
  TIEBitmap* exif = P->EXIF_Bitmap();
  if (exif != nullptr && !exif->IsEmpty()) return IERAWMatchColors(exif, Bitmap);
  if (P->GetThumbnail() || P->RAW_GetEmbeddedJpeg || Work == nullptr) return;
  TIOParams params;
  params.Assign(P);
  params.SetGetThumbnail(true);
  TIEBitmap preview;
  bool abort = false;
  TProgressRec progress = ProgressInitAbortOnly(abort, true);
  const int64_t at = Work->Position();
  Work->SetPosition(0);
  LoadRAWStreamLib(Work, &preview, &params, progress, false, true);
  Work->SetPosition(at);
  // A preview that could not be read only means no adjustment.
  ProgressTakeFailure();
  if (!abort && !preview.IsEmpty()) IERAWMatchColors(&preview, Bitmap);
}

}  // namespace

void ieraw::MetadataStep(TStream* Stream, TIOParams* P, TProgressRec& Progress) {
  ProgressClearAbort(Progress);
  const int64_t start = Stream->Position();
  bool exifFound = false;
  if (P->GetMetaData) {
    const int64_t at = IEFindExifTiffHeader(Stream);
    if (at >= 0) {
      exifFound = true;
      Stream->SetPosition(at);
      if (IEReadExifFromStream(Stream, P, false)) {
        const double k = P->EXIF_ResolutionUnit == 3 ? 2.54 : 1.0;
        P->UpdateDpi(P->EXIF_XResolution() * k, P->EXIF_YResolution() * k);
      }
      Stream->SetPosition(start);
    }
  }
  if (!exifFound) {
    ReadCRWMetadata(Stream, P);
    Stream->SetPosition(start);
  }

  {
    // The file read as a TIFF for its parameters only (what a temporary
    // component's ParamsFromStream with type 1 does, without the component).
    TIOParams temp{TIOParams::TScratch{}};
    bool aborting = false;
    TProgressRec inner = ProgressInitAbortOnly(aborting, true);
    bool ok = false;
    if (ProbeTIFFStream(Stream)) {
      try {
        int32_t pages = 0;
        LoadTIFFStream(nullptr, Stream, pages, &temp, inner,
                       {.ParamsOnly = true, .TranslateBase = true, .IgnoreAlpha = true});
        ok = !aborting;
      } catch (const std::exception&) {
        ok = false;  // a damaged directory: nothing to add
      }
      ProgressTakeFailure();
    }
    Stream->SetPosition(start);
    TIOParams* t = &temp;
    if (ok) {
      if (P->IPTC_Info() != nullptr && t->IPTC_Info() != nullptr) P->IPTC_Info()->Assign(t->IPTC_Info());
      if (!P->EXIF_HasEXIFData && t->EXIF_HasEXIFData) IECopyExifData(t, P, true);
    }
  }
  IECodecLibraryAvailable(true);
}

namespace {

// LibRaw's settings from the options. A chosen interpolation wins over the
// quick one (quality 0 only with linear interpolation); orientation is left
// to LibRaw unless adjusting it is off; the user's white-balance multipliers
// replace LibRaw's only when one of them is set.
void ApplySettings(LibRaw& Proc, const TIOParams* P, int32_t Bits) {
  libraw_output_params_t& o = Proc.imgdata.params;
  o.output_bps = Bits;
  o.half_size = P->RAW_HalfSize ? 1 : 0;
  if (P->RAW_Interpolation != ieRAWInterpolationLinear)
    o.user_qual = int(P->RAW_Interpolation);
  else if (P->RAW_QuickInterpolate)
    o.user_qual = 0;
  o.use_auto_wb = P->RAW_UseAutoWB ? 1 : 0;
  o.use_camera_wb = P->RAW_UseCameraWB ? 1 : 0;
  o.bright = float(P->RAW_Bright);
  o.no_auto_bright = P->RAW_AutoBright ? 0 : 1;
  if (P->RAW_Gamma != 0) o.gamm[0] = 1.0 / P->RAW_Gamma;
  o.gamm[1] = P->RAW_GammaToeSlope;
  // LibRaw takes the reciprocal of the scales, as dcraw's -C does.
  if (P->RAW_RedScale != 0) o.aber[0] = 1.0 / P->RAW_RedScale;
  if (P->RAW_BlueScale != 0) o.aber[2] = 1.0 / P->RAW_BlueScale;
  o.four_color_rgb = P->RAW_FourColorRGB ? 1 : 0;
  o.output_color = int(P->RAW_OutputColorSpace);
  if (!P->EnableAdjustOrientation()) o.user_flip = 0;
  o.highlight = int(P->RAW_Highlight);
  bool anyMul = false;
  for (int i = 0; i < 4; ++i) anyMul = anyMul || P->RAW_UserWhiteBalance(i) != 0;
  if (anyMul)
    for (int i = 0; i < 4; ++i) o.user_mul[i] = float(P->RAW_UserWhiteBalance(i));
}

// Turns a preview upright by LibRaw's flip value (3, 5 and 6 only).
void TurnPreviewUpright(TIEBitmap* Bitmap, int Flip) {
  double angle = 0;
  if (Flip == 3)
    angle = 180;
  else if (Flip == 5 && Bitmap->Width() > Bitmap->Height())
    angle = 90;
  else if (Flip == 6 && Bitmap->Width() > Bitmap->Height())
    angle = -90;
  if (angle == 0) return;
  TIEProgressEvent none;
  IEBitmapGeometry().RotateBitmap(Bitmap, angle, false, TRGB{0, 0, 0}, none, nullptr);
}

// Decodes the JPEG bytes of a preview into the bitmap the way the loading
// option asks. The system imaging component does not exist here, so its
// choice decodes as the default does.
void LoadPreviewJpeg(const void* Data, int64_t Length, TIEBitmap* Bitmap, TIOParams* P, TProgressRec& Progress) {
  TReadOnlyMemoryStream jpeg(Data, Length);
  TIOParams scratch{TIOParams::TScratch{}};
  if (P->RAW_EmbeddedJpegLoading == ierlScaled) {
    if (P->RAW_GetExifThumbnail)
      scratch.OptimizeLoadingParams(200, 150, false);
    else
      scratch.OptimizeLoadingParams(P->RAW_EmbeddedJpegMinWidth, P->RAW_EmbeddedJpegMinHeight, false);
  }
  IEReadJpegStream(&jpeg, Bitmap, &scratch, Progress, false);
  if (P->RAW_EmbeddedJpegLoading == ierlScaled) P->JPEG_Scale_Used = scratch.JPEG_Scale_Used;
}

struct TMemImageDeleter {
  void operator()(libraw_processed_image_t* Image) const { LibRaw::dcraw_clear_mem(Image); }
};
using TMemImage = std::unique_ptr<libraw_processed_image_t, TMemImageDeleter>;

}  // namespace

// ---- Dispatch ----------------------------------------------------------------------

void LoadRAWStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                   bool ParamsOnly) {
  switch (IEGetGlobalSettings()->ActiveCameraRawEngine()) {
    case ieenDLL: return LoadRAWStreamLib(Stream, Bitmap, IOParams, Progress, ParamsOnly, false);
    case ieenLegacy: return LoadRAWStreamLegacy(Stream, Bitmap, IOParams, Progress, ParamsOnly);
    case ieenWIC:
      return Fail(Progress, "Camera raw file could not be read: the system imaging component is not available");
    case ieenNative: RaiseUnexpected(11004);
    default: return;
  }
}

bool ProbeRAWStream(TStream* Stream) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  switch (settings->ActiveCameraRawEngine()) {
    case ieenDLL: return IECodecLibraryAvailable(false) && ProbeRAWStreamLib(Stream);
    case ieenLegacy: return ProbeRAWStreamLegacy(Stream);
    case ieenNative: RaiseUnexpected(11005);
    default: return false;
  }
}

// ---- LibRaw's processor --------------------------------------------------------------

void LoadRAWStreamLib(TStream* Stream, TIEBitmap* Bitmap, TIOParams* P, TProgressRec& Progress, bool ParamsOnly,
                      bool EmbeddedOnly) {
  if (P->RAW_GetExifThumbnail && ExifThumbnailShortcut(Stream, Bitmap, P, Progress, true)) return;

  const int64_t start = Stream->Position();
  // A full decode works on the file in memory: the caller's own bytes when
  // the stream is a memory stream, else one copy. Reading the parameters
  // only lets LibRaw read the stream itself.
  TMemoryStream copy;
  std::unique_ptr<TReadOnlyMemoryStream> view;
  const uint8_t* bytes = nullptr;
  int64_t length = 0;
  TStream* work = Stream;
  if (!ParamsOnly) {
    length = Stream->Size() - start;
    if (length <= 0) return Fail(Progress, "Camera raw file is empty");
    if (auto* m = dynamic_cast<TMemoryStream*>(Stream))
      bytes = m->Memory() + start;
    else if (auto* r = dynamic_cast<TReadOnlyMemoryStream*>(Stream))
      bytes = r->Memory() + start;
    if (bytes == nullptr) {
      copy.SetSize(length);
      if (Stream->Read(copy.Memory(), length) != length) return Fail(Progress, "Truncated camera raw file");
      bytes = copy.Memory();
    }
    view = std::make_unique<TReadOnlyMemoryStream>(bytes, length);
    work = view.get();
  }
  MetadataStep(work, P, Progress);

  TStreamDatastream source(work);
  std::unique_ptr<LibRaw> proc = NewProcessor();
  if (!proc) return Fail(Progress, "Camera raw file could not be read: out of memory");
  const int32_t bits = P->NativePixelFormat && !ParamsOnly ? 16 : 8;
  if (!ParamsOnly) ApplySettings(*proc, P, bits);
  proc->imgdata.params.shot_select = std::max(0, P->ImageIndex());
  TRawProgress hook;
  hook.Progress = &Progress;
  proc->set_progress_handler(&ProgressHook, &hook);

  // LibRaw only reads the buffer it is given.
  int status = ParamsOnly ? proc->open_datastream(&source)
                          : proc->open_buffer(const_cast<uint8_t*>(bytes), size_t(length));
  if (status != LIBRAW_SUCCESS) return Fail(Progress, StatusText("Camera raw file could not be opened", status));

  const libraw_image_sizes_t& sizes = proc->imgdata.sizes;
  P->SetWidth(sizes.width);
  P->SetHeight(sizes.height);
  P->OriginalWidth = sizes.raw_width;
  P->OriginalHeight = sizes.raw_height;
  P->SetImageCount(int32_t(proc->imgdata.idata.raw_count));
  P->BitsPerSample = bits;
  P->SamplesPerPixel = 3;
  P->RAW_Camera = CameraName(proc->imgdata.idata);
  P->FreeColorMap();
  ApplyCameraInfo(*proc, P);
  P->CheckHasEXIFData();
  if (ParamsOnly) return;

  const libraw_thumbnail_t& thumb = proc->imgdata.thumbnail;
  const bool wanted = P->GetThumbnail() || (P->RAW_GetEmbeddedJpeg && thumb.twidth >= P->RAW_EmbeddedJpegMinWidth &&
                                            thumb.theight >= P->RAW_EmbeddedJpegMinHeight);
  bool usePreview = wanted && proc->unpack_thumb() == LIBRAW_SUCCESS;
  if (EmbeddedOnly && !usePreview) return;
  if (!usePreview) {
    status = proc->unpack();
    if (status != LIBRAW_SUCCESS) return Fail(Progress, StatusText("Camera raw data could not be unpacked", status));
  }

  // A JPEG preview is decoded from its bytes as stored (LibRaw's in-memory
  // copy would add an EXIF header to it first).
  if (usePreview && thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
    if (thumb.thumb == nullptr || thumb.tlength == 0) return Fail(Progress, "Camera raw preview is empty");
    LoadPreviewJpeg(thumb.thumb, thumb.tlength, Bitmap, P, Progress);
    if (P->EnableAdjustOrientation() && !Bitmap->IsEmpty()) TurnPreviewUpright(Bitmap, sizes.flip);
    if (!Bitmap->IsEmpty()) {
      P->SetWidth(Bitmap->Width());
      P->SetHeight(Bitmap->Height());
    }
    return;
  }
  int error = LIBRAW_SUCCESS;
  TMemImage image;
  if (usePreview) {
    image.reset(proc->dcraw_make_mem_thumb(&error));
  } else {
    status = proc->dcraw_process();
    if (status != LIBRAW_SUCCESS) return Fail(Progress, StatusText("Camera raw data could not be processed", status));
    // Straight into the bitmap's rows when they lie one after another;
    // otherwise through LibRaw's image in memory.
    if (CopyProcessedRows(*proc, Bitmap)) {
      P->SetWidth(Bitmap->Width());
      P->SetHeight(Bitmap->Height());
      AutoAdjustColors(work, Bitmap, P);
      return;
    }
    image.reset(proc->dcraw_make_mem_image(&error));
  }
  if (!image || error != LIBRAW_SUCCESS)
    return Fail(Progress, StatusText("Camera raw image could not be made", error != 0 ? error : LIBRAW_UNSPECIFIED_ERROR));

  if (image->type == LIBRAW_IMAGE_JPEG) {
    LoadPreviewJpeg(image->data, image->data_size, Bitmap, P, Progress);
    if (P->EnableAdjustOrientation() && !Bitmap->IsEmpty()) TurnPreviewUpright(Bitmap, sizes.flip);
  } else if (image->type == LIBRAW_IMAGE_BITMAP && !EmbeddedOnly) {
    if (!CopyProcessedImage(image.get(), Bitmap)) return Fail(Progress, "Camera raw image has a layout the reader does not know");
    AutoAdjustColors(work, Bitmap, P);
    if (usePreview && P->EnableAdjustOrientation() && image->bits == 8) TurnPreviewUpright(Bitmap, sizes.flip);
  }
  if (!Bitmap->IsEmpty()) {
    // The parameters tell the size of what was decoded (half size, preview).
    P->SetWidth(Bitmap->Width());
    P->SetHeight(Bitmap->Height());
  }
}

bool ProbeRAWStreamLib(TStream* Stream) {
  IECodecLibraryAvailable(true);
  TStreamPositionGuard guard(Stream);
  TStreamDatastream source(Stream);
  std::unique_ptr<LibRaw> proc = NewProcessor();
  if (!proc) return false;
  if (proc->open_datastream(&source) != LIBRAW_SUCCESS) return false;
  return proc->imgdata.sizes.width != 0 && proc->imgdata.sizes.height != 0;
}

std::vector<uint8_t> IERAWEmbeddedJpeg(TStream* Stream) {
  TStreamPositionGuard guard(Stream);
  TStreamDatastream source(Stream);
  std::unique_ptr<LibRaw> proc = NewProcessor();
  if (!proc || proc->open_datastream(&source) != LIBRAW_SUCCESS || proc->unpack_thumb() != LIBRAW_SUCCESS) return {};
  const libraw_thumbnail_t& thumb = proc->imgdata.thumbnail;
  if (thumb.tformat != LIBRAW_THUMBNAIL_JPEG || thumb.thumb == nullptr) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(thumb.thumb);
  return std::vector<uint8_t>(bytes, bytes + thumb.tlength);
}
