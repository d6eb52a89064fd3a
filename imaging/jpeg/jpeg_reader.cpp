// JPEG reader: everything around the library's decoding — the engine, the
// EXIF-thumbnail shortcut, the start search, the kept markers, IPTC, EXIF,
// XMP, annotations and ICC metadata, resolution, output colour space,
// reduction, the row transfer into the container, orientation, warnings,
// progress and abort.
#include "imaging/jpeg/jpeg_reader.h"

#include "imaging/container/color_rows.h"
#include "imaging/metadata/exif_block.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/codec_library.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/container/metadata_utilities.h"
#include "imaging/metadata/vector_annotations.h"
#include "platform/rtl/streams.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// An image above this many pixels must be backed by enough data: every 8 x 8
// block costs at least one bit in the entropy-coded data, so a stream of n
// bytes describes at most 512 n pixels. Larger claims (a tiny file asking for
// gigabytes, or for thousands of passes over a large empty image) are refused
// before the container is allocated; only a file cut to a small fraction of
// itself loses its grey remainder this way.
constexpr int64_t kUncheckedPixels = int64_t(1024) * 1024;
constexpr int64_t kPixelsPerByte = 512;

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
void CollectMarkers(TIEGenericJPEG* Codec, TIOParams* IOParams, bool ReadMetadata, bool ParamsOnly, int32_t DpiX,
                    int32_t DpiY, bool& OrientationMarked) {
  TIEMarkerList* list = IOParams->JPEG_MarkerList();
  list->Clear();
  bool firstApp0 = true;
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
bool LoadExifThumbnail(TStream* Stream, TStream* TableStream, TIEBitmap* Bitmap, TIOParams* IOParams,
                       TProgressRec& Progress, bool Raw, bool InvertCMYK, bool ConsumeProfile) {
  const int64_t start = Stream->Position();
  if (TIEBitmap* thumb = IOParams->EXIF_Bitmap()) thumb->FreeImage(true);
  IOParams->SetJPEG_GetExifThumbnail(false);
  const int32_t w = IOParams->Width(), h = IOParams->Height();
  LoadJPEGStream(Stream, TableStream, Bitmap, IOParams, Progress, true, Raw, true, InvertCMYK, ConsumeProfile, false,
                 -1, IOParams->NativePixelFormat);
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
    LoadJPEGStream(Stream, TableStream, Bitmap, IOParams, Progress, false, Raw, true, InvertCMYK, ConsumeProfile,
                   false, -1, IOParams->NativePixelFormat);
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

int32_t LoadJPEGStreamEx(TStream* Stream, TStream* TableStream, TIEBitmap* Bitmap, TIOParams* IOParams,
                         TProgressRec& Progress, bool ParamsOnly, bool Raw, bool ReadMetadata, bool InvertCMYK,
                         bool ConsumeProfile, bool ReadICCProfile, int32_t MaxRows, bool NativePixelFormat,
                         std::unique_ptr<TIEGenericJPEG>& Codec, bool KeepCodec) {
  // A private flag stands in when the caller gave none, so that failures
  // still stop the work below.
  const TProgressLocalAbort localAbort(Progress);

  if (Stream == nullptr || IOParams == nullptr || (Bitmap == nullptr && !ParamsOnly)) {
    ProgressSetAbort(Progress);
    ReleaseCodec(Codec, KeepCodec);
    return 0;
  }
  TIEGlobalSettings* settings = IEGetGlobalSettings();

  // 1. Engine. There is no system decoder here: ieenWIC has nothing to run.
  const TIEImagingEngine engine = settings->ActiveJPEGEngine(false);
  if (engine == ieenWIC || engine == ieenNone) {
    ProgressSetAbort(Progress);
    ReleaseCodec(Codec, KeepCodec);
    return 0;
  }
  if (engine == ieenDLL) IECodecLibraryAvailable(true);

  // 2. EXIF thumbnail instead of the image.
  if (IOParams->JPEG_GetExifThumbnail() && Bitmap != nullptr) {
    if (LoadExifThumbnail(Stream, TableStream, Bitmap, IOParams, Progress, Raw, InvertCMYK, ConsumeProfile)) {
      ReleaseCodec(Codec, KeepCodec);
      return 0;
    }
  }

  // 3. Start of the data.
  IOParams->JPEG_WarningTot = 0;
  IOParams->JPEG_WarningCode = 0;
  const int64_t start = FindJPEGStart(Stream);
  if (start < 0) {
    ProgressSetAbort(Progress);
    ReleaseCodec(Codec, KeepCodec);
    return 0;
  }
  Stream->SetPosition(start);
  if (ReadICCProfile) ReadJPEGICCProfile(Stream, IOParams);

  int32_t rowsDone = 0;
  bool orientationMarked = false;
  bool cms = false;
  bool headerRead = false;
  bool stoppedEarly = false;

  // Steps 12 and 13: the clean-up every way out of the read goes through.
  auto cleanUp = [&] {
    TIEICC* input = IOParams->InputICCProfileOrNull();
    if (ConsumeProfile && cms && input != nullptr && input->IsTransforming()) {
      input->FreeTransform();
      IOParams->JPEG_MarkerList()->DeleteMarkerInstances(0xE2);
      if (settings->EXIFInteroperabilityIndexUsage() == ieiiApplyAndReset) {
        IOParams->EXIF_InteropIndex.clear();
        IOParams->EXIF_InteropVersion.clear();
      }
    } else if (!ParamsOnly && ProfileAssigned(IOParams) && Bitmap != nullptr && Bitmap->ColorProfile() != nullptr) {
      // (A parameters-only read leaves the container as it was.)
      Bitmap->ColorProfile()->Assign(input);
    }
    if (Codec) {
      // A read stopped on purpose (MaxRows) is not finished: the library
      // would fail on the rows left over.
      if (headerRead && !ProgressAborted(Progress) && !ParamsOnly && !stoppedEarly) {
        try {
          Codec->DisableAbortings();
          Codec->Decomp_FinishDecompress();
        } catch (const EIEException&) {
          ProgressSetAbort(Progress);
        }
      }
      if (Codec->GetNumWarnings() != 0) {
        IOParams->JPEG_WarningTot = Codec->GetNumWarnings();
        IOParams->JPEG_WarningCode = Codec->GetErrMsgCode();
      }
    }
    if (orientationMarked && Bitmap != nullptr && !Bitmap->IsEmpty()) {
      IEApplyExifOrientation(Bitmap, IOParams->EXIF_Orientation());
      IOParams->SetEXIF_Orientation(1);
    }
    ReleaseCodec(Codec, KeepCodec);
  };

  try {
    // 4. Codec object.
    const bool newCodec = !Codec;
    if (newCodec) {
      Codec = std::make_unique<TIELibJPEG>();
      Codec->Decomp_AllocDecompStruct();
      Codec->CreateErrorManager(Progress.Aborting);
      Codec->Decomp_SetErrorManager();
      Codec->Decomp_CreateDecompress();
      if (ProgressAborted(Progress)) {
        cleanUp();
        return rowsDone;
      }
      if (TableStream != nullptr && TableStream != Stream && !ParamsOnly) {
        Codec->Decomp_SetupReadStream(TableStream, Progress.Aborting);
        Codec->Decomp_ReadHeader(false);
      }
    }

    // 5. Header.
    Codec->Decomp_SetupReadStream(Stream, Progress.Aborting);
  } catch (...) {
    cleanUp();
    throw;
  }
  if (ProgressAborted(Progress)) {
    cleanUp();
    return rowsDone;
  }
  try {
    Codec->Decomp_SaveMarkers(0xFE, 65535);
    for (int32_t m = 0; m < 16; m++) Codec->Decomp_SaveMarkers(0xE0 + m, 65535);
    Codec->Decomp_ReadHeader(true);
  } catch (const EIEException&) {
    // The markers saved before the damage still carry their metadata.
    ProgressSetAbort(Progress);
    int32_t dpiX = IOParams->DpiX(), dpiY = IOParams->DpiY();
    CollectMarkers(Codec.get(), IOParams, ReadMetadata, true, dpiX, dpiY, orientationMarked);
    cleanUp();
    return rowsDone;
  }

  // 6. Resolution from the JFIF density. The reader's own copy keeps a
  // density of 1 as 1 (an aspect ratio only) for the EXIF rule below; the
  // record takes it through its setters.
  int32_t dpiX = IOParams->DpiX(), dpiY = IOParams->DpiY();
  const uint8_t unit = Codec->Decomp_GetDensityUnit();
  if (unit == 0 || unit == 1) {
    dpiX = Codec->Decomp_GetXDensity();
    dpiY = Codec->Decomp_GetYDensity();
  } else if (unit == 2) {
    dpiX = int32_t(std::trunc(Codec->Decomp_GetXDensity() * 2.54));
    dpiY = int32_t(std::trunc(Codec->Decomp_GetYDensity() * 2.54));
  }
  if (unit <= 2) {
    IOParams->SetDpiX(dpiX);
    IOParams->SetDpiY(dpiY);
  }

  // 7. Markers and metadata.
  CollectMarkers(Codec.get(), IOParams, ReadMetadata, ParamsOnly, dpiX, dpiY, orientationMarked);
  cms = ProfileAssigned(IOParams) && settings->EnableCMS();
  headerRead = true;

  // 8. Frame set-up.
  if (ProgressAborted(Progress)) {
    cleanUp();
    return rowsDone;
  }
  IOParams->SetImageCount(1);
  IOParams->BitsPerSample = 8;
  const IEJ_COLOR_SPACE jpegSpace = Codec->Decomp_GetJpegColorSpace();
  IEJ_COLOR_SPACE outSpace = IEJCS_UNKNOWN;
  switch (jpegSpace) {
    case IEJCS_GRAYSCALE:
      IOParams->JPEG_ColorSpace = ioJPEG_GRAYLEV;
      IOParams->SamplesPerPixel = 1;
      outSpace = IEJCS_GRAYSCALE;
      break;
    case IEJCS_RGB:
      IOParams->JPEG_ColorSpace = ioJPEG_RGB;
      IOParams->SamplesPerPixel = 3;
      outSpace = IEJCS_RGB;
      break;
    case IEJCS_YCbCr:
      IOParams->JPEG_ColorSpace = ioJPEG_YCbCr;
      IOParams->SamplesPerPixel = 3;
      outSpace = Raw ? IEJCS_YCbCr : IEJCS_RGB;
      break;
    case IEJCS_CMYK:
      IOParams->JPEG_ColorSpace = ioJPEG_CMYK;
      IOParams->SamplesPerPixel = 4;
      outSpace = IEJCS_CMYK;
      break;
    case IEJCS_YCCK:
      IOParams->JPEG_ColorSpace = ioJPEG_YCbCrK;
      IOParams->SamplesPerPixel = 4;
      outSpace = IEJCS_CMYK;
      break;
    default:
      break;
  }
  Codec->Decomp_SetOutColorSpace(jpegSpace);
  if (outSpace != IEJCS_UNKNOWN) Codec->Decomp_SetOutColorSpace(outSpace);
  switch (IOParams->JPEG_DCTMethod) {
    case ioJPEG_IFAST: Codec->Decomp_SetDCTMethod(IEJDCT_IFAST); break;
    case ioJPEG_FLOAT: Codec->Decomp_SetDCTMethod(IEJDCT_FLOAT); break;
    default: Codec->Decomp_SetDCTMethod(IEJDCT_ISLOW); break;
  }
  IOParams->FreeColorMap();
  IOParams->JPEG_Progressive = Codec->Decomp_GetProgressiveMode();
  const uint32_t imageW = Codec->Decomp_GetImageWidth(), imageH = Codec->Decomp_GetImageHeight();
  IOParams->OriginalWidth = int32_t(imageW);
  IOParams->OriginalHeight = int32_t(imageH);
  const int32_t scale = IOParams->JPEG_Scale == ioJPEG_AUTOCALC
                            ? IEJpegAutoScale(int32_t(imageW), int32_t(imageH), IOParams->LoadToWidth,
                                              IOParams->LoadToHeight)
                            : ScaleOf(IOParams->JPEG_Scale);
  Codec->Decomp_SetScale(1, uint32_t(scale));
  IOParams->JPEG_Scale_Used = scale;

  // 9. Parameters only.
  if (ParamsOnly) {
    IOParams->SetWidth(int32_t(imageW));
    IOParams->SetHeight(int32_t(imageH));
    cleanUp();
    return rowsDone;
  }

  // A colour space without a row layout here (two components, unknown
  // transforms) cannot be placed in the container.
  if (outSpace == IEJCS_UNKNOWN) {
    ProgressSetAbort(Progress);
    cleanUp();
    return rowsDone;
  }
  // The image must be one its data could describe.
  const int64_t pixels = int64_t(imageW) * int64_t(imageH);
  if (pixels > kUncheckedPixels) {
    int64_t available = -1;
    try {
      available = Stream->Size() - start;
    } catch (const std::exception&) {
      available = -1;
    }
    if (available >= 0 && pixels / kPixelsPerByte > available) {
      ProgressSetAbort(Progress);
      cleanUp();
      return rowsDone;
    }
  }

  // 10. Decoding.
  try {
    Codec->Decomp_StartDecompress();
  } catch (const EIEException&) {
    ProgressSetAbort(Progress);
  }
  if (ProgressAborted(Progress)) {
    cleanUp();
    return rowsDone;
  }
  const int32_t outW = Codec->Decomp_GetOutputWidth(), outH = Codec->Decomp_GetOutputHeight();
  IOParams->SetWidth(outW);
  IOParams->SetHeight(outH);
  TIEPixelFormat format = ie24RGB;
  if (NativePixelFormat) {
    if (outSpace == IEJCS_GRAYSCALE) format = ie8g;
    else if (outSpace == IEJCS_CMYK) format = ieCMYK;
  }
  bool allocated = false;
  try {
    allocated = Bitmap->Allocate(outW, outH, format, -1.0, 255);
  } catch (const std::exception&) {
    allocated = false;
  }
  if (!allocated) {
    ProgressSetAbort(Progress);
    cleanUp();
    return rowsDone;
  }
  std::vector<uint8_t> buffer(size_t(outW) * 4);
  if (MaxRows < 0) MaxRows = Bitmap->Height();
  Progress.per1 = outH > 0 ? 100.0 / outH : 0;
  Progress.val = 0;
  int32_t last = -1;
  const TIEConvertColorFunction convert = ConvertFunction();

  // 11. Rows.
  try {
    while (Codec->Decomp_GetOutputScanline() < outH && rowsDone < MaxRows) {
      const int32_t index = Codec->Decomp_GetOutputScanline();
      if (index >= Bitmap->Height()) break;
      auto* row = static_cast<uint8_t*>(Bitmap->Scanline(index));
      if (row == nullptr) break;
      uint8_t* buf = buffer.data();
      uint32_t got = 0;
      switch (outSpace) {
        case IEJCS_GRAYSCALE:
          if (format == ie8g) {
            got = Codec->Decomp_ReadScanlines(&row, 1);
          } else {
            got = Codec->Decomp_ReadScanlines(&buf, 1);
            for (int32_t x = 0; x < outW; x++) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = buf[x];
          }
          break;
        case IEJCS_RGB:
          // The library delivers blue first, the container's order.
          if (cms) {
            got = Codec->Decomp_ReadScanlines(&buf, 1);
            convert(buf, iecmsBGR, row, iecmsBGR, outW, IOParams);
          } else {
            got = Codec->Decomp_ReadScanlines(&row, 1);
          }
          break;
        case IEJCS_YCbCr:
          got = Codec->Decomp_ReadScanlines(&row, 1);
          break;
        case IEJCS_CMYK:
          if (format == ie24RGB) {
            got = Codec->Decomp_ReadScanlines(&buf, 1);
            if (ProgressAborted(Progress)) break;
            if (InvertCMYK)
              for (size_t i = 0; i < buffer.size(); i++) buf[i] = uint8_t(~buf[i]);
            convert(buf, iecmsCMYK, row, iecmsBGR, outW, IOParams);
          } else {
            got = Codec->Decomp_ReadScanlines(&row, 1);
          }
          break;
        default:
          break;
      }
      if (ProgressAborted(Progress)) break;
      if (got == 0) {
        // The library could not deliver a row: the data ended for good.
        ProgressSetAbort(Progress);
        break;
      }
      rowsDone += int32_t(got);
      Progress.val += int32_t(got);
      if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last)) break;
    }
  } catch (const EIEException&) {
    ProgressSetAbort(Progress);
  }

  // 12. End.
  if (rowsDone < MaxRows) ProgressSetAbort(Progress);
  stoppedEarly = rowsDone < outH;
  cleanUp();
  return rowsDone;
}

int32_t LoadJPEGStream(TStream* Stream, TStream* TableStream, TIEBitmap* Bitmap, TIOParams* IOParams,
                       TProgressRec& Progress, bool ParamsOnly, bool Raw, bool ReadMetadata, bool InvertCMYK,
                       bool ConsumeProfile, bool ReadICCProfile, int32_t MaxRows, bool NativePixelFormat) {
  std::unique_ptr<TIEGenericJPEG> codec;
  return LoadJPEGStreamEx(Stream, TableStream, Bitmap, IOParams, Progress, ParamsOnly, Raw, ReadMetadata, InvertCMYK,
                          ConsumeProfile, ReadICCProfile, MaxRows, NativePixelFormat, codec, false);
}

void IEReadJpegStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                      bool ParamsOnly) {
  LoadJPEGStream(Stream, nullptr, Bitmap, IOParams, Progress, ParamsOnly, false, true, false, true, true, -1,
                 IOParams != nullptr && IOParams->NativePixelFormat);
}
