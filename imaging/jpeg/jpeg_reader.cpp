// JPEG reader: everything around the library's decoding — the engine, the
// EXIF-thumbnail shortcut, the start search, the kept markers, IPTC, EXIF,
// XMP, annotations and ICC metadata, resolution, output colour space,
// reduction, the row transfer into the container, orientation, warnings,
// progress and abort.
#include "imaging/jpeg/jpeg_reader.h"

#include "imaging/container/color_rows.h"
#include "imaging/exif/exif_block.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/codec_library.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/container/exif_orientation.h"
#include "imaging/metadata/xmp_app1.h"
#include "imaging/metadata/vector_annotations.h"
#include "platform/os/system_info.h"
#include "platform/rtl/streams.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Decoding size limits. The data of a JPEG says little about how large its
// image may be (an arithmetic-coded or progressive uniform image of a hundred
// megapixels fits in a few hundred bytes), so a claim is judged by what
// decoding it costs: the pixel count against a setting, and the container's
// bytes against the largest block the allocator is asked for and the memory
// that is free now. A tiny hostile header claiming gigapixels is refused by
// those before anything is allocated; libjpeg's own memory cap (the adapter)
// bounds what it allocates for coefficients.
constexpr int64_t kDefaultJpegMaxPixels = int64_t(2000) * 1000 * 1000;

int64_t& JpegMaxPixelsSetting() {
  static int64_t value = kDefaultJpegMaxPixels;
  return value;
}

// The output size of one dimension at 1/Scale, as libjpeg rounds it.
int64_t ScaledDimension(uint32_t Full, int32_t Scale) {
  const int64_t s = Scale > 0 ? Scale : 1;
  return (int64_t(Full) + s - 1) / s;
}

TIEConvertColorFunction ConvertFunction() {
  TIEConvertColorFunction f = IEGetGlobalSettings()->ConvertColorFunction();
  return f != nullptr ? f : &IEConvertColorRow;
}

bool ProfileAssigned(TIOParams* IOParams) {
  TIEICC* icc = IOParams->InputICCProfileOrNull();
  return icc != nullptr && icc->IsValid();
}

int32_t ScaleOf(TIOJPEGScale Scale) {
  switch (Scale) {
    case ioJPEG_HALF: return 2;
    case ioJPEG_QUARTER: return 4;
    case ioJPEG_EIGHTH: return 8;
    default: return 1;
  }
}

// The metadata of the kept markers (ReadMetadata with GetMetaData).
void ReadMarkerMetadata(TIOParams* IOParams, bool ParamsOnly, int32_t RememberedDpiX, int32_t RememberedDpiY,
                        bool& OrientationMarked) {
  TIEMarkerList* list = IOParams->JPEG_MarkerList();
  const int32_t count = list->Count();
  for (int32_t i = 0; i < count; i++) {
    if (list->MarkerType(i) != 0xED) continue;
    if (IOParams->IPTC_Info()->LoadFromStandardBuffer(list->MarkerData(i), list->MarkerLength(i))) break;
  }
  for (int32_t i = 0; i < count; i++) {
    if (list->MarkerType(i) != 0xE1) continue;
    if (!IEReadExifBlock(list->MarkerData(i), list->MarkerLength(i), IOParams, true)) continue;
    if (RememberedDpiX == 1 && RememberedDpiY == 1) {
      // The JFIF header gave only an aspect ratio: the EXIF resolution counts.
      // The EXIF parser has turned centimetre resolutions into inches already
      // (the unit keeps the file's value), so they are not converted again.
      IOParams->SetDpiX(int32_t(std::trunc(IOParams->EXIF_XResolution())));
      IOParams->SetDpiY(int32_t(std::trunc(IOParams->EXIF_YResolution())));
    } else {
      IOParams->SetDpiX(RememberedDpiX);
      IOParams->SetDpiY(RememberedDpiY);
    }
    if (IOParams->JPEG_EnableAdjustOrientation && !ParamsOnly) OrientationMarked = true;
    break;
  }
  for (int32_t i = 0; i < count; i++) {
    if (list->MarkerType(i) != 0xE1) continue;
    if (IEFindXMPPacket(list->MarkerData(i), list->MarkerLength(i)) != nullptr) {
      IEReadXMPFromAPP1(list->MarkerData(i), list->MarkerLength(i), IOParams);
      break;
    }
  }
  for (int32_t i = 0; i < count; i++) {
    if (list->MarkerType(i) != 0xE1) continue;
    bool isVectObjects = false;
    if (TIEVazuzAdAnnot::BufferContainsVazuzAdAnnot(list->MarkerData(i), list->MarkerLength(i), isVectObjects)) {
      IOParams->VazuzAdAnnot()->LoadFromBuffer(list->MarkerData(i), list->MarkerLength(i));
      break;
    }
  }
}

// Step 7: the saved markers into JPEG_MarkerList (all but the first APP0,
// the JFIF header the writer makes anew), their metadata, and the Adobe RGB
// profile that an interoperability index "R03" stands for.
// With Segments the markers come from our own walk of the header instead of
// the library's saved list; both hold the same segments in the same order.
// Their payloads are taken over: Segments is left empty.
void CollectMarkers(TIEGenericJPEG* Codec, TIOParams* IOParams, bool ReadMetadata, bool ParamsOnly, int32_t DpiX,
                    int32_t DpiY, bool& OrientationMarked, std::vector<TJPEGHeaderSegment>* Segments = nullptr) {
  TIEMarkerList* list = IOParams->JPEG_MarkerList();
  list->Clear();
  bool firstApp0 = true;
  if (Segments != nullptr) {
    // The payloads move into the list: a phone photograph's hundreds of
    // kilobytes of segments are not copied a second time.
    for (TJPEGHeaderSegment& s : *Segments) {
      if (s.Code == 0xE0 && firstApp0) {
        firstApp0 = false;
        continue;
      }
      list->AddMarker(s.Code, std::move(s.Data));
    }
    Segments->clear();
  } else {
    Codec->Decomp_GetMarkerList();
    while (Codec->HasMarkers()) {
      const uint8_t id = Codec->GetMarkerID();
      const uint32_t len = Codec->GetMarkerLength();
      if (id == 0xE0 && firstApp0) {
        firstApp0 = false;
      } else if (len <= 65535u) {
        list->AddMarker(id, Codec->GetMarkerData(), uint16_t(len));
      }
      Codec->GetMarkerNext();
    }
  }
  if (ReadMetadata && IOParams->GetMetaData) {
    try {
      ReadMarkerMetadata(IOParams, ParamsOnly, DpiX, DpiY, OrientationMarked);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // Metadata that does not parse leaves the image readable.
    }
  }
  const TIEEXIFInteroperabilityIndexUsage usage = IEGetGlobalSettings()->EXIFInteroperabilityIndexUsage();
  if (IOParams->EXIF_InteropIndex == "R03" && !ProfileAssigned(IOParams) &&
      (usage == ieiiApplyOnly || usage == ieiiApplyAndReset))
    IOParams->InputICCProfile()->Assign_AdobeRGB1998();
}

// The EXIF-thumbnail shortcut. True when the load is complete (the caller
// returns 0); false to go on with a normal read.
bool LoadExifThumbnail(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                       const TJPEGReadOptions& Options) {
  const int64_t start = Stream->Position();
  if (TIEBitmap* thumb = IOParams->EXIF_Bitmap()) thumb->FreeImage(true);
  IOParams->SetJPEG_GetExifThumbnail(false);
  const int32_t w = IOParams->Width(), h = IOParams->Height();
  TJPEGReadOptions again = Options;
  again.ReadMetadata = true;
  again.ReadICCProfile = false;
  again.MaxRows = -1;
  again.NativePixelFormat = IOParams->NativePixelFormat;
  TJPEGReadOptions paramsOnly = again;
  paramsOnly.ParamsOnly = true;
  LoadJPEGStream(Stream, Bitmap, IOParams, Progress, paramsOnly);
  // The position the read started from (the stream may hold the JPEG after
  // other data).
  Stream->SetPosition(start);
  IOParams->SetJPEG_GetExifThumbnail(true);
  TIEBitmap* thumb = IOParams->EXIF_Bitmap();
  if (thumb != nullptr && !thumb->IsEmpty()) {
    Bitmap->AssignEx(thumb, false);
    return true;
  }
  if (ProgressAborted(Progress)) return true;
  if (IOParams->JPEG_Scale == ioJPEG_FULLSIZE) {
    IOParams->LoadToWidth = 300;
    IOParams->LoadToHeight = 300;
    IOParams->JPEG_Scale = ioJPEG_AUTOCALC;
    IOParams->SetJPEG_GetExifThumbnail(false);
    again.ParamsOnly = false;
    LoadJPEGStream(Stream, Bitmap, IOParams, Progress, again);
    IOParams->JPEG_Scale = ioJPEG_FULLSIZE;
    IOParams->SetWidth(w);
    IOParams->SetHeight(h);
    IOParams->SetJPEG_GetExifThumbnail(true);
    return true;
  }
  IOParams->SetWidth(w);
  IOParams->SetHeight(h);
  IOParams->OriginalWidth = w;
  IOParams->OriginalHeight = h;
  return false;
}

// The codec object's release, unless the caller keeps it.
void ReleaseCodec(std::unique_ptr<TIEGenericJPEG>& Codec, bool KeepCodec) {
  if (!Codec || KeepCodec) return;
  Codec->Decomp_DestroyDecompress();
  Codec->Decomp_CleanupReadStream();
  Codec->FreeErrorManager();
  Codec->Decomp_FreeDecompStruct();
  Codec.reset();
}

}  // namespace

int32_t IEJpegAutoScale(int32_t ImageWidth, int32_t ImageHeight, int32_t LoadToWidth, int32_t LoadToHeight) {
  if (LoadToWidth <= 0 || LoadToHeight <= 0 || ImageWidth <= 0 || ImageHeight <= 0) return 1;
  const double r = std::min(double(LoadToWidth) / ImageWidth, double(LoadToHeight) / ImageHeight);
  const int64_t tw = std::max<int64_t>(1, std::min<int64_t>(LoadToWidth, int64_t(std::nearbyint(ImageWidth * r))));
  const int64_t th = std::max<int64_t>(1, std::min<int64_t>(LoadToHeight, int64_t(std::nearbyint(ImageHeight * r))));
  for (int32_t s : {8, 4, 2})
    if (ImageWidth / s >= tw && ImageHeight / s >= th) return s;
  return 1;
}

namespace {

// The state of one read, handed from step to step.
struct TJPEGRead {
  TStream* Stream;
  TIEBitmap* Bitmap;
  TIOParams* IOParams;
  TProgressRec& Progress;
  const TJPEGReadOptions& Options;
  std::unique_ptr<TIEGenericJPEG>& Codec;
  bool KeepCodec;
  TIEGlobalSettings* Settings = nullptr;
  int64_t Start = 0;  // of the JPEG data in Stream
  int32_t RowsDone = 0;
  IEJ_COLOR_SPACE OutSpace = IEJCS_UNKNOWN;
  uint32_t ImageWidth = 0, ImageHeight = 0;
  // The EXIF orientation is to be applied; the pixels go through colour
  // management; the header was read; the rows stopped before the last one.
  bool OrientationMarked = false, Cms = false, HeaderRead = false, StoppedEarly = false;
  // An exception is on its way out: the library is not asked to finish.
  bool Unwinding = false;
  // Parameters only: the header's APPn and COM segments, read by our own
  // walk (Walked) so that the library can seek past them.
  bool Walked = false;
  std::vector<TJPEGHeaderSegment> Segments{};
  // The segments of the walk the library reads the header from (tables,
  // frame, scan header, JFIF and Adobe), so that it need not go back to the
  // file, whose next bytes are the compressed data.
  std::vector<uint8_t> Frame{};
  std::unique_ptr<TReadOnlyMemoryStream> FrameStream{};
};

// Steps 1 to 3: arguments, engine, the EXIF-thumbnail shortcut, the start of
// the data and the ICC profile. False when the read ends here (no codec
// work has begun, so there is nothing to clean up but the codec object).
bool BeginRead(TJPEGRead& R) {
  const TJPEGReadOptions& o = R.Options;
  if (R.Stream == nullptr || R.IOParams == nullptr || (R.Bitmap == nullptr && !o.ParamsOnly)) {
    ProgressFail(R.Progress, "Nothing to load the JPEG into");
    return false;
  }
  R.Settings = IEGetGlobalSettings();

  // 1. Engine. There is no system decoder here: ieenWIC has nothing to run.
  const TIEImagingEngine engine = R.Settings->ActiveJPEGEngine(false);
  if (engine == ieenWIC || engine == ieenNone) {
    ProgressFail(R.Progress, "No JPEG engine is available");
    return false;
  }
  if (engine == ieenDLL) IECodecLibraryAvailable(true);

  // 2. EXIF thumbnail instead of the image.
  if (R.IOParams->JPEG_GetExifThumbnail() && R.Bitmap != nullptr &&
      LoadExifThumbnail(R.Stream, R.Bitmap, R.IOParams, R.Progress, o))
    return false;

  // 3. Start of the data.
  R.IOParams->JPEG_WarningTot = 0;
  R.IOParams->JPEG_WarningCode = 0;
  R.Start = FindJPEGStart(R.Stream);
  if (R.Start < 0) {
    ProgressSetAbort(R.Progress);
    return false;
  }
  R.Stream->SetPosition(R.Start);
  // A parameters-only read walks the header itself, once: phone photographs
  // carry hundreds of kilobytes of APPn segments (depth maps, gain maps)
  // that the library would copy byte by byte only to be thrown away with
  // the frame, and its reading from the start again would fetch the
  // compressed data behind the header as well.
  if (o.ParamsOnly) {
    R.Walked = ReadJPEGHeaderSegments(R.Stream, R.Segments, o.ReadICCProfile ? R.IOParams : nullptr, &R.Frame);
    if (R.Walked) R.FrameStream = std::make_unique<TReadOnlyMemoryStream>(R.Frame.data(), int64_t(R.Frame.size()));
  }
  if (o.ReadICCProfile && !R.Walked) ReadJPEGICCProfile(R.Stream, R.IOParams);
  return true;
}

// Step 4 and the start of 5: the codec object (with the tables of a
// separate table stream) set on the image stream. False when aborted.
bool OpenCodec(TJPEGRead& R) {
  if (!R.Codec) {
    R.Codec = std::make_unique<TIELibJPEG>();
    R.Codec->Decomp_AllocDecompStruct();
    R.Codec->CreateErrorManager(R.Progress.Aborting);
    R.Codec->Decomp_SetErrorManager();
    R.Codec->Decomp_CreateDecompress();
    if (ProgressAborted(R.Progress)) return false;
    TStream* tables = R.Options.TableStream;
    if (tables != nullptr && tables != R.Stream && !R.Options.ParamsOnly) {
      R.Codec->Decomp_SetupReadStream(tables, R.Progress.Aborting);
      R.Codec->Decomp_ReadHeader(false);
    }
  }
  R.Codec->Decomp_SetupReadStream(R.Walked ? static_cast<TStream*>(R.FrameStream.get()) : R.Stream,
                                   R.Progress.Aborting);
  return !ProgressAborted(R.Progress);
}

// Steps 5 to 7: the header, the resolution from the JFIF density, the kept
// markers and their metadata. False when the header is damaged.
bool ReadHeader(TJPEGRead& R) {
  TIEGenericJPEG* codec = R.Codec.get();
  TIOParams* params = R.IOParams;
  bool walked = R.Walked;
  if (walked) {
    // The segments are in hand: the library reads the walk's copy of the
    // tables, frame and scan headers (with the JFIF and Adobe segments it
    // looks at) and keeps no marker.
    try {
      codec->Decomp_SaveMarkers(0xFE, 0);
      for (int32_t m = 0; m < 16; m++) codec->Decomp_SaveMarkers(0xE0 + m, 0);
      codec->Decomp_ReadHeader(true);
    } catch (const EIEException&) {
      // A header the library refuses is read again the usual way, so that
      // what it reports (and the markers kept before the damage) stay as
      // they always were.
      walked = false;
      R.Stream->SetPosition(R.Start);
      codec->Decomp_SetupReadStream(R.Stream, R.Progress.Aborting);
    }
  }
  if (!walked) {
    try {
      codec->Decomp_SaveMarkers(0xFE, 65535);
      for (int32_t m = 0; m < 16; m++) codec->Decomp_SaveMarkers(0xE0 + m, 65535);
      codec->Decomp_ReadHeader(true);
    } catch (const EIEException&) {
      // The markers saved before the damage still carry their metadata.
      ProgressSetAbort(R.Progress);
      CollectMarkers(codec, params, R.Options.ReadMetadata, true, params->DpiX(), params->DpiY(),
                     R.OrientationMarked);
      return false;
    }
  }

  // 6. A density of 1 stays 1 (an aspect ratio only): the EXIF rule of the
  // markers and the loader's completion replace it.
  int32_t dpiX = params->DpiX(), dpiY = params->DpiY();
  const uint8_t unit = codec->Decomp_GetDensityUnit();
  if (unit == 0 || unit == 1) {
    dpiX = codec->Decomp_GetXDensity();
    dpiY = codec->Decomp_GetYDensity();
  } else if (unit == 2) {
    dpiX = int32_t(std::trunc(codec->Decomp_GetXDensity() * 2.54));
    dpiY = int32_t(std::trunc(codec->Decomp_GetYDensity() * 2.54));
  }
  if (unit <= 2) params->SetDpiAsRead(dpiX, dpiY);

  // 7. Markers and metadata.
  CollectMarkers(codec, params, R.Options.ReadMetadata, R.Options.ParamsOnly, dpiX, dpiY, R.OrientationMarked,
                 walked ? &R.Segments : nullptr);
  R.Cms = ProfileAssigned(params) && R.Settings->EnableCMS();
  R.HeaderRead = true;
  return !ProgressAborted(R.Progress);
}

// Step 8: colour spaces, DCT method and reduction of the frame, and the
// frame's fields of the record.
void SetUpFrame(TJPEGRead& R) {
  TIEGenericJPEG* codec = R.Codec.get();
  TIOParams* params = R.IOParams;
  params->SetImageCount(1);
  params->BitsPerSample = 8;
  IEJ_COLOR_SPACE jpegSpace = codec->Decomp_GetJpegColorSpace();
  // Three components without a marker: RGB or YCbCr is the library's guess,
  // which the caller's knowledge replaces.
  if (R.Options.StoredColorSpace != TJPEGStoredColorSpace::FromStream &&
      (jpegSpace == IEJCS_RGB || jpegSpace == IEJCS_YCbCr) && !codec->Decomp_ColorSpaceMarked()) {
    jpegSpace = R.Options.StoredColorSpace == TJPEGStoredColorSpace::RGB ? IEJCS_RGB : IEJCS_YCbCr;
    codec->Decomp_SetJpegColorSpace(jpegSpace);
  }
  // What each colour space of the file records and decodes to; YCbCr stays
  // as it is only for a raw read.
  struct TSpaceFields {
    IEJ_COLOR_SPACE Space;
    TIOJPEGColorspace Recorded;
    int32_t Samples;
    IEJ_COLOR_SPACE Out;
  };
  const TSpaceFields kSpaces[] = {
      {IEJCS_GRAYSCALE, ioJPEG_GRAYLEV, 1, IEJCS_GRAYSCALE},
      {IEJCS_RGB, ioJPEG_RGB, 3, IEJCS_RGB},
      {IEJCS_YCbCr, ioJPEG_YCbCr, 3, R.Options.Raw ? IEJCS_YCbCr : IEJCS_RGB},
      {IEJCS_CMYK, ioJPEG_CMYK, 4, IEJCS_CMYK},
      {IEJCS_YCCK, ioJPEG_YCbCrK, 4, IEJCS_CMYK},
  };
  for (const TSpaceFields& f : kSpaces) {
    if (f.Space != jpegSpace) continue;
    params->JPEG_ColorSpace = f.Recorded;
    params->SamplesPerPixel = f.Samples;
    R.OutSpace = f.Out;
  }
  codec->Decomp_SetOutColorSpace(jpegSpace);
  if (R.OutSpace != IEJCS_UNKNOWN) codec->Decomp_SetOutColorSpace(R.OutSpace);
  switch (params->JPEG_DCTMethod) {
    case ioJPEG_IFAST: codec->Decomp_SetDCTMethod(IEJDCT_IFAST); break;
    case ioJPEG_FLOAT: codec->Decomp_SetDCTMethod(IEJDCT_FLOAT); break;
    default: codec->Decomp_SetDCTMethod(IEJDCT_ISLOW); break;
  }
  params->FreeColorMap();
  params->JPEG_Progressive = codec->Decomp_GetProgressiveMode();
  R.ImageWidth = codec->Decomp_GetImageWidth();
  R.ImageHeight = codec->Decomp_GetImageHeight();
  params->OriginalWidth = int32_t(R.ImageWidth);
  params->OriginalHeight = int32_t(R.ImageHeight);
  const int32_t scale = params->JPEG_Scale == ioJPEG_AUTOCALC
                            ? IEJpegAutoScale(int32_t(R.ImageWidth), int32_t(R.ImageHeight), params->LoadToWidth,
                                              params->LoadToHeight)
                            : ScaleOf(params->JPEG_Scale);
  codec->Decomp_SetScale(1, uint32_t(scale));
  params->JPEG_Scale_Used = scale;
}

// Stops the read with a reason the caller can show.
bool Refuse(TJPEGRead& R, const String& Why) {
  ProgressFail(R.Progress, Why.toUtf8().constData());
  return false;
}

// Whether the pixels may be decoded: a colour space with a row layout here
// (not two components or an unknown transform), and an image within the
// size limits above. Fails with the reason when not.
bool CanDecode(TJPEGRead& R) {
  if (R.OutSpace == IEJCS_UNKNOWN) {
    ProgressFail(R.Progress, "JPEG of a colour space the reader does not know");
    return false;
  }
  const int32_t scale = R.IOParams->JPEG_Scale_Used;
  const int64_t outW = ScaledDimension(R.ImageWidth, scale), outH = ScaledDimension(R.ImageHeight, scale);
  const int64_t pixels = outW * outH;  // at most 65535 squared: no overflow
  const String size = String::fromLatin1("%1 x %2 pixels").arg(outW).arg(outH);
  const int64_t maxPixels = IEJpegMaxPixels();
  if (maxPixels > 0 && pixels > maxPixels) {
    return Refuse(R, String::fromLatin1("JPEG image too large: %1, more than the limit of %2 pixels")
                           .arg(size)
                           .arg(maxPixels));
  }
  const int64_t bytesPerPixel =
      !R.Options.NativePixelFormat ? 3 : R.OutSpace == IEJCS_GRAYSCALE ? 1 : R.OutSpace == IEJCS_CMYK ? 4 : 3;
  const int64_t needed = pixels * bytesPerPixel;
  const int64_t blockLimit = IEImageBlockLimit();
  if (blockLimit > 0 && needed > blockLimit) {
    return Refuse(R, String::fromLatin1("JPEG image too large: %1 need %2 bytes, more than the image block limit "
                                          "of %3 bytes")
                           .arg(size)
                           .arg(needed)
                           .arg(blockLimit));
  }
  const uint64_t available = GetAvailableMemorySize();
  if (available > 0 && uint64_t(needed) > available) {
    return Refuse(R, String::fromLatin1("JPEG image too large: %1 need %2 bytes, more than the %3 bytes of "
                                          "memory available")
                           .arg(size)
                           .arg(needed)
                           .arg(qulonglong(available)));
  }
  return true;
}

// Steps 10 to 12: the decompression start, the container and the rows.
void DecodeRows(TJPEGRead& R) {
  TIEGenericJPEG* codec = R.Codec.get();
  TIEBitmap* bitmap = R.Bitmap;
  TIOParams* params = R.IOParams;
  TProgressRec& progress = R.Progress;
  const String size = String::fromLatin1("%1 x %2 pixels").arg(R.ImageWidth).arg(R.ImageHeight);
  try {
    codec->Decomp_StartDecompress();
  } catch (const EIEException& e) {
    // The library's whole-image buffers would pass its memory limit: the
    // file is sound, only too large to decode here.
    const String why = String::fromUtf8(e.what());
    if (why.contains(QLatin1String("Insufficient memory")) || why.contains(QLatin1String("Backing store"))) {
      Refuse(R, String::fromLatin1("JPEG image too large: %1 need more than the %2 bytes of working memory the JPEG "
                                   "library may take")
                    .arg(size)
                    .arg(kJpegLibraryMaxMemory));
      return;
    }
    ProgressSetAbort(progress);
  }
  if (ProgressAborted(progress)) return;
  const int32_t outW = codec->Decomp_GetOutputWidth(), outH = codec->Decomp_GetOutputHeight();
  params->SetWidth(outW);
  params->SetHeight(outH);
  TIEPixelFormat format = ie24RGB;
  if (R.Options.NativePixelFormat) {
    if (R.OutSpace == IEJCS_GRAYSCALE) format = ie8g;
    else if (R.OutSpace == IEJCS_CMYK) format = ieCMYK;
  }
  bool allocated = false;
  try {
    allocated = bitmap->Allocate(outW, outH, format, -1.0, 255);
  } catch (const std::exception&) {
    allocated = false;
  }
  if (!allocated) {
    const int64_t bytes = int64_t(outW) * outH * (format == ie8g ? 1 : format == ieCMYK ? 4 : 3);
    Refuse(R, String::fromLatin1("JPEG image too large: %1 x %2 pixels need %3 bytes, which could not be allocated "
                                 "in memory or in a temporary file")
                  .arg(outW)
                  .arg(outH)
                  .arg(bytes));
    return;
  }
  std::vector<uint8_t> buffer(size_t(outW) * 4);
  const int32_t maxRows = R.Options.MaxRows < 0 ? bitmap->Height() : R.Options.MaxRows;
  progress.per1 = outH > 0 ? 100.0 / outH : 0;
  progress.val = 0;
  int32_t last = -1;
  const TIEConvertColorFunction convert = ConvertFunction();

  // 11. Rows.
  try {
    while (codec->Decomp_GetOutputScanline() < outH && R.RowsDone < maxRows) {
      const int32_t index = codec->Decomp_GetOutputScanline();
      if (index >= bitmap->Height()) break;
      auto* row = static_cast<uint8_t*>(bitmap->Scanline(index));
      if (row == nullptr) break;
      uint8_t* buf = buffer.data();
      uint32_t got = 0;
      switch (R.OutSpace) {
        case IEJCS_GRAYSCALE:
          if (format == ie8g) {
            got = codec->Decomp_ReadScanlines(&row, 1);
          } else {
            got = codec->Decomp_ReadScanlines(&buf, 1);
            for (int32_t x = 0; x < outW; x++) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = buf[x];
          }
          break;
        case IEJCS_RGB:
          // The library delivers blue first, the container's order.
          if (R.Cms) {
            got = codec->Decomp_ReadScanlines(&buf, 1);
            convert(buf, iecmsBGR, row, iecmsBGR, outW, params);
          } else {
            got = codec->Decomp_ReadScanlines(&row, 1);
          }
          break;
        case IEJCS_YCbCr:
          got = codec->Decomp_ReadScanlines(&row, 1);
          break;
        case IEJCS_CMYK:
          if (format == ie24RGB) {
            got = codec->Decomp_ReadScanlines(&buf, 1);
            if (ProgressAborted(progress)) break;
            if (R.Options.InvertCMYK)
              for (size_t i = 0; i < buffer.size(); i++) buf[i] = uint8_t(~buf[i]);
            convert(buf, iecmsCMYK, row, iecmsBGR, outW, params);
          } else {
            got = codec->Decomp_ReadScanlines(&row, 1);
          }
          break;
        default:
          break;
      }
      if (ProgressAborted(progress)) break;
      if (got == 0) {
        // The library could not deliver a row: the data ended for good.
        ProgressSetAbort(progress);
        break;
      }
      R.RowsDone += int32_t(got);
      progress.val += int32_t(got);
      if (!ProgressReportChanged(progress, int32_t(std::trunc(progress.per1 * progress.val)), last)) break;
    }
  } catch (const EIEException&) {
    ProgressSetAbort(progress);
  }

  // 12. End.
  if (R.RowsDone < maxRows) ProgressSetAbort(progress);
  R.StoppedEarly = R.RowsDone < outH;
}

// Step 13: the clean-up every way out of a read that began goes through:
// the profile, the library's finish and warnings, the orientation and the
// codec object.
void FinishRead(TJPEGRead& R) {
  TIOParams* params = R.IOParams;
  TIEICC* input = params->InputICCProfileOrNull();
  if (R.Options.ConsumeProfile && R.Cms && input != nullptr && input->IsTransforming()) {
    input->FreeTransform();
    params->JPEG_MarkerList()->DeleteMarkerInstances(0xE2);
    if (R.Settings->EXIFInteroperabilityIndexUsage() == ieiiApplyAndReset) {
      params->EXIF_InteropIndex.clear();
      params->EXIF_InteropVersion.clear();
    }
  } else if (!R.Options.ParamsOnly && ProfileAssigned(params) && R.Bitmap != nullptr &&
             R.Bitmap->ColorProfile() != nullptr) {
    // (A parameters-only read leaves the container as it was.)
    R.Bitmap->ColorProfile()->Assign(input);
  }
  if (TIEGenericJPEG* codec = R.Codec.get()) {
    // A read stopped on purpose (MaxRows) is not finished: the library
    // would fail on the rows left over.
    if (R.HeaderRead && !R.Unwinding && !ProgressAborted(R.Progress) && !R.Options.ParamsOnly && !R.StoppedEarly) {
      try {
        codec->DisableAbortings();
        codec->Decomp_FinishDecompress();
      } catch (const EIEException&) {
        ProgressSetAbort(R.Progress);
      }
    }
    if (codec->GetNumWarnings() != 0) {
      params->JPEG_WarningTot = codec->GetNumWarnings();
      params->JPEG_WarningCode = codec->GetErrMsgCode();
    }
  }
  if (R.OrientationMarked && R.Bitmap != nullptr && !R.Bitmap->IsEmpty()) {
    IEApplyExifOrientation(R.Bitmap, params->EXIF_Orientation());
    params->SetEXIF_Orientation(1);
  }
  ReleaseCodec(R.Codec, R.KeepCodec);
}

// The steps of a read that began, in order; each ends the read early when
// it fails or is aborted.
void RunRead(TJPEGRead& R) {
  if (!OpenCodec(R) || !ReadHeader(R)) return;
  SetUpFrame(R);
  // 9. Parameters only: the full size.
  if (R.Options.ParamsOnly) {
    R.IOParams->SetWidth(int32_t(R.ImageWidth));
    R.IOParams->SetHeight(int32_t(R.ImageHeight));
    return;
  }
  if (CanDecode(R)) DecodeRows(R);
}

}  // namespace

int64_t IEJpegMaxPixels() { return JpegMaxPixelsSetting(); }
void IESetJpegMaxPixels(int64_t Limit) { JpegMaxPixelsSetting() = Limit < 0 ? kDefaultJpegMaxPixels : Limit; }

int32_t LoadJPEGStreamEx(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                         const TJPEGReadOptions& Options, std::unique_ptr<TIEGenericJPEG>& Codec, bool KeepCodec) {
  // A private flag stands in when the caller gave none, so that failures
  // still stop the work below.
  const TProgressLocalAbort localAbort(Progress);
  TJPEGRead read{Stream, Bitmap, IOParams, Progress, Options, Codec, KeepCodec};
  if (!BeginRead(read)) {
    ReleaseCodec(Codec, KeepCodec);
    return 0;
  }
  try {
    RunRead(read);
  } catch (...) {
    read.Unwinding = true;
    FinishRead(read);
    throw;
  }
  FinishRead(read);
  return read.RowsDone;
}

int32_t LoadJPEGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                       const TJPEGReadOptions& Options) {
  std::unique_ptr<TIEGenericJPEG> codec;
  return LoadJPEGStreamEx(Stream, Bitmap, IOParams, Progress, Options, codec, false);
}

namespace {

TJPEGReadOptions OptionsOf(TStream* TableStream, bool ParamsOnly, bool Raw, bool ReadMetadata, bool InvertCMYK,
                           bool ConsumeProfile, bool ReadICCProfile, int32_t MaxRows, bool NativePixelFormat) {
  return TJPEGReadOptions{.TableStream = TableStream, .ParamsOnly = ParamsOnly, .Raw = Raw,
                          .ReadMetadata = ReadMetadata, .InvertCMYK = InvertCMYK, .ConsumeProfile = ConsumeProfile,
                          .ReadICCProfile = ReadICCProfile, .MaxRows = MaxRows,
                          .NativePixelFormat = NativePixelFormat};
}

}  // namespace

int32_t LoadJPEGStreamEx(TStream* Stream, TStream* TableStream, TIEBitmap* Bitmap, TIOParams* IOParams,
                         TProgressRec& Progress, bool ParamsOnly, bool Raw, bool ReadMetadata, bool InvertCMYK,
                         bool ConsumeProfile, bool ReadICCProfile, int32_t MaxRows, bool NativePixelFormat,
                         std::unique_ptr<TIEGenericJPEG>& Codec, bool KeepCodec) {
  return LoadJPEGStreamEx(Stream, Bitmap, IOParams, Progress,
                          OptionsOf(TableStream, ParamsOnly, Raw, ReadMetadata, InvertCMYK, ConsumeProfile,
                                    ReadICCProfile, MaxRows, NativePixelFormat),
                          Codec, KeepCodec);
}

int32_t LoadJPEGStream(TStream* Stream, TStream* TableStream, TIEBitmap* Bitmap, TIOParams* IOParams,
                       TProgressRec& Progress, bool ParamsOnly, bool Raw, bool ReadMetadata, bool InvertCMYK,
                       bool ConsumeProfile, bool ReadICCProfile, int32_t MaxRows, bool NativePixelFormat) {
  return LoadJPEGStream(Stream, Bitmap, IOParams, Progress,
                        OptionsOf(TableStream, ParamsOnly, Raw, ReadMetadata, InvertCMYK, ConsumeProfile,
                                  ReadICCProfile, MaxRows, NativePixelFormat));
}

void IEReadJpegStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                      bool ParamsOnly) {
  TJPEGReadOptions options;
  options.ParamsOnly = ParamsOnly;
  options.NativePixelFormat = IOParams != nullptr && IOParams->NativePixelFormat;
  LoadJPEGStream(Stream, Bitmap, IOParams, Progress, options);
}
