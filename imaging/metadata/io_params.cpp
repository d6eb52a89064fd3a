// The parameter record's lifecycle and general properties: construction with
// the owned objects, SetDefaultParams, the fan-out setters, the DPI rules, the
// palette, the XMP packet and its dictionary, the lazily made objects, and the
// EXIF setters that keep EXIF_Tags in step, with ResetEXIF.
#include "imaging/metadata/io_params.h"

#include "imaging/metadata/exif_fields.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/settings/io_param_defaults.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/tiff_annotations.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/metadata/xmp_dictionary.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace {


// A palette larger than any format stores (16-bit TIFF palettes hold 65536
// entries) is a hostile count, refused before anything is allocated.
constexpr int32_t kMaxColorMapCount = 65536;

// Round with halves to even, kept inside the 32-bit range (NaN gives 0).
int32_t RoundToInt32(double Value) {
  if (std::isnan(Value)) return 0;
  const double r = std::nearbyint(Value);
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

int32_t ClampToInt32(int64_t Value) {
  return int32_t(std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace




// ---- Lifecycle -----------------------------------------------------------------

TIOParams::TIOParams(TObject* AttachTo) : TIOParams(AttachTo, false) {}

TIOParams::TIOParams(TScratch) : TIOParams(nullptr, true) {}

TIOParams::TIOParams(TObject* AttachTo, bool Scratch) : fScratch(Scratch) {
  SetOwner(AttachTo);
  fDict = std::make_unique<TIEDictionary>();
  fJPEG_MarkerList = std::make_unique<TIEMarkerList>();
  fIPTC_Info = std::make_unique<TIEIPTCInfoList>();
  fGIF_Comments = std::make_unique<TStringList>();
  fPXM_Comments = std::make_unique<TStringList>();
  fPNG_TextKeys = std::make_unique<TStringList>();
  fPNG_TextValues = std::make_unique<TStringList>();
  fPNG_Chunks = std::make_unique<TStringList>();
  fVazuzAdAnnot = std::make_unique<TIEVazuzAdAnnot>(this);
  fEXIF_MakerNote.reset(IENewTagsHandler());
  SetDefaultParams();
}

TIOParams::~TIOParams() = default;


void TIOParams::SetOwner(TObject* AttachTo) {
  if (AttachTo == nullptr) return;
  fOwner = dynamic_cast<TIEParamsOwner*>(AttachTo);
  if (fOwner != nullptr)
    fVazuzAdIO = fOwner->ParamsOwnerIO();
  else
    fOwnerImage = dynamic_cast<TIEParamsImage*>(AttachTo);
}

TIEParamsImage* TIOParams::OwnerImage() const {
  if (fOwner != nullptr) return fOwner->ParamsOwnerImage();
  return fOwnerImage;
}

TIEBitmap* TIOParams::IEBitmap() const {
  TIEParamsImage* image = OwnerImage();
  return image != nullptr ? image->ParamsImageBitmap() : nullptr;
}

// The owner's image size.
void TIOParams::ResetOwnerSize() {
  const TIEParamsImage* image = OwnerImage();
  if (image == nullptr) return;
  image->ParamsImageSize(fWidth, fHeight);
}

void TIOParams::CopyEXIF(const TIOParams& Source) {
  static_cast<TIOEXIFFields&>(*this) = static_cast<const TIOEXIFFields&>(Source);
  fEXIF = Source.fEXIF;
  fEXIF_Bitmap.reset();
  // A thumbnail still pending is shared, not decoded: the copy decodes its
  // own when asked (the source's bitmap holds nothing of it yet).
  fEXIF_PendingThumbnail = Source.fEXIF_PendingThumbnail;
  if (fEXIF_PendingThumbnail == nullptr && Source.fEXIF_Bitmap != nullptr)
    fEXIF_Bitmap = Source.fEXIF_Bitmap->ParamsImageCopy();
  CopyTagsHandler(Source.fEXIF_MakerNote.get());
}

// A copy of Source's tag set; an empty set when Source has none.
void TIOParams::CopyTagsHandler(const TIETagsHandler* Source) {
  if (Source == nullptr) {
    IEClearTagsHandler(fEXIF_MakerNote.get());
    return;
  }
  IEAssignTagsHandler(fEXIF_MakerNote.get(), Source);
}


void TIOParams::SetDefaultParams() {
  const TIOParamDefaults& defaults = IEGlobalIOParamDefaults();
  const bool adjustOrientation = defaults.EnableAdjustOrientation;

  fDict->Clear();
  FreeColorMap();
  Filename.clear();
  FileType = 0;
  BitsPerSample = 8;
  SamplesPerPixel = 3;
  NativePixelFormat = false;

  // A record of a bitmap keeps its resolution until a reader or a caller sets it.
  bool dpiReset = false;
  if (fVazuzAdIO != nullptr) {
    ResetOwnerSize();
    UpdateDpi(dpiResetToDefault);
    dpiReset = true;
  } else if (fOwnerImage != nullptr) {
    ResetOwnerSize();
  } else {
    UpdateDpi(dpiResetToDefault);
    dpiReset = true;
  }

  LoadToWidth = 0;
  LoadToHeight = 0;
  AutoScaleImport = false;
  SetImageIndex(0);
  SetImageCount(0);
  fGetThumbnail = false;
  GetMetaData = true;
  IsResource = false;
  fEnableAdjustOrientation = adjustOrientation;

  TIOGIFOptions::ResetOptions(defaults);
  fGIF_Comments->Clear();
  TIOTIFFOptions::ResetOptions(defaults);
  fTIFF_Orientation = 1;
  fTIFF_PhotoshopImageSourceData.reset();
  TIOJPEGOptions::ResetOptions(defaults);
  fJPEG_GetExifThumbnail = false;
  fJPEG_MarkerList->Clear();
  TIOJ2000Options::ResetOptions(defaults);
  TIOBMPOptions::ResetOptions(defaults);
  TIOPCXOptions::ResetOptions(defaults);
  TIOICOOptions::ResetOptions(defaults);
  TIOCUROptions::ResetOptions(defaults);
  TIOPNGOptions::ResetOptions(defaults);
  fPNG_TextKeys->Clear();
  fPNG_TextValues->Clear();
  fPNG_Chunks->Clear();
  TIODICOMOptions::ResetOptions(defaults);
  fDICOM_Compression = iedcUncompressed;
  fDICOM_Tags.reset();
  TIOPSDOptions::ResetOptions(defaults);
  fImageQuality = defaults.JPEG_Quality / 100.0;
  Lossless = false;
  if (fScratch)
    static_cast<TIOTGAOptions&>(*this) = TIOTGAOptions();
  else
    TIOTGAOptions::ResetOptions(defaults);
  TIOAVIOptions::ResetOptions(defaults);

  fIPTC_Info->Clear();
  fPXM_Comments->Clear();
  ResetEXIF();
  // The resolution just reset is the image's: its EXIF copy follows it, as
  // every other DPI reset leaves it.
  if (dpiReset) {
    fEXIF.EXIF_XResolution = fDpiX;
    fEXIF.EXIF_YResolution = fDpiY;
  }

  TIOPSOptions::ResetOptions(defaults);
  TIOPDFOptions::ResetOptions(defaults);

  fImagingAnnot.reset();
  fVazuzAdAnnot->Clear();
  fInputICCProfile.reset();
  fDefaultICCProfile.reset();
  fOutputICCProfile.reset();

  TIORAWOptions::ResetOptions(defaults);
  TIOBMPRAWOptions::ResetOptions(defaults);
  TIOIENOptions::ResetOptions(defaults);
  TIOSVGOptions::ResetOptions(defaults);
  fXMP_Info.clear();
  TIOWICOptions::ResetOptions(defaults);
}

// ---- General properties --------------------------------------------------------

void TIOParams::SetWidth(int32_t Value) {
  fWidth = Value;
  LoadToWidth = Value;
}

void TIOParams::SetHeight(int32_t Value) {
  fHeight = Value;
  LoadToHeight = Value;
}

void TIOParams::UpdateDpi(double XRes, double YRes) {
  if (XRes > -1) fDpiX = RoundToInt32(XRes);
  if (YRes > -1) fDpiY = RoundToInt32(YRes);
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  if (fDpiX < 2) fDpiX = settings->DefaultDpiX();
  if (fDpiY < 2) fDpiY = settings->DefaultDpiY();
  if (XRes > -1 || fEXIF.EXIF_XResolution <= 0) fEXIF.EXIF_XResolution = fDpiX;
  if (YRes > -1 || fEXIF.EXIF_YResolution <= 0) fEXIF.EXIF_YResolution = fDpiY;
  if (fOwner != nullptr && fOwner->ParamsOwnerIsVectorView()) fOwner->ParamsOwnerVectorViewDpiChanged();
}

void TIOParams::UpdateDpi(TIEDpiAction Action) {
  if (Action == dpiResetToDefault)
    UpdateDpi(0, 0);
  else
    UpdateDpi(-1, -1);
}

void TIOParams::InitColorMap(int32_t cnt, const void* SourceMap) {
  FreeColorMap();
  if (cnt <= 0) return;
  if (cnt > kMaxColorMapCount) throw EOutOfMemory(QStringLiteral("Out of memory"));
  fColorMap.resize(size_t(cnt));
  if (SourceMap != nullptr) std::memcpy(fColorMap.data(), SourceMap, size_t(cnt) * sizeof(TRGB));
}

void TIOParams::FreeColorMap() {
  fColorMap.clear();
  fColorMap.shrink_to_fit();
}

// The page and page count of the PDF viewer an owning I/O component shows;
// false while there is none.
bool TIOParams::ActivePdfViewerPages(int32_t& PageIndex, int32_t& PageCount) const {
  PageIndex = 0;
  PageCount = 0;
  return fOwner != nullptr && fOwner->ParamsOwnerPdfViewerPages(PageIndex, PageCount);
}

int32_t TIOParams::ImageIndex() const {
  int32_t index, count;
  return ActivePdfViewerPages(index, count) ? index : fImageIndex;
}

void TIOParams::SetImageIndex(int32_t Value) {
  fImageIndex = Value;
  fTIFF_ImageIndex = Value;
  fGIF_ImageIndex = Value;
  fICO_ImageIndex = Value;
  fCUR_ImageIndex = Value;
  if (fOwner != nullptr) fOwner->ParamsOwnerSetPdfViewerPageIndex(Value);
}

int32_t TIOParams::ImageCount() const {
  int32_t index, count;
  return ActivePdfViewerPages(index, count) ? count : fImageCount;
}

void TIOParams::SetImageCount(int32_t Value) {
  fImageCount = Value;
  fTIFF_ImageCount = Value;
  fGIF_ImageCount = Value;
  fAVI_FrameCount = Value;
  fMEDIAFILE_FrameCount = Value;
}

int32_t TIOParams::ImageDelayTime() {
  switch (FileType) {
    case 2: return ClampToInt32(int64_t(GIF_DelayTime) * 10);
    case 15: return RoundToInt32(AVI_FrameDelayTime);
    case 22:
    case 23: return RoundToInt32(MEDIAFILE_FrameDelayTime);
    case 28: return RoundToInt32(DICOM_FrameTime());
    default: return 0;
  }
}

void TIOParams::SetImageDelayTime(int32_t Value) {
  switch (FileType) {
    case 2: GIF_DelayTime = Value / 10; break;
    case 15: AVI_FrameDelayTime = Value; break;
    case 22:
    case 23: MEDIAFILE_FrameDelayTime = Value; break;
    case 28: SetDICOM_FrameTime(Value); break;
    default: break;
  }
}

void TIOParams::SetGetThumbnail(bool Value) {
  fGetThumbnail = Value;
  fJPEG_GetExifThumbnail = Value;
  RAW_GetExifThumbnail = Value;
  IEN_GetThumbnail = Value;
}

void TIOParams::SetJPEG_GetExifThumbnail(bool Value) {
  fJPEG_GetExifThumbnail = Value;
  fGetThumbnail = Value;
}

void TIOParams::SetEnableAdjustOrientation(bool Value) {
  fEnableAdjustOrientation = Value;
  TIFF_EnableAdjustOrientation = Value;
  JPEG_EnableAdjustOrientation = Value;
}

void TIOParams::SetImageQuality(double Value) {
  fImageQuality = Value;
  const int32_t quality = RoundToInt32(Value * 100);
  JPEG_Quality = quality;
  TIFF_JPEGQuality = quality;
  DICOM_JPEGQuality = quality;
}

void TIOParams::SetTIFF_Orientation(int32_t Value) {
  fTIFF_Orientation = Value;
  fEXIF.EXIF_Orientation = Value;
}

void TIOParams::SetTIFF_PhotoshopImageSourceData(std::unique_ptr<TStream> Value) {
  fTIFF_PhotoshopImageSourceData = std::move(Value);
}

// ---- XMP and the dictionary ----------------------------------------------------

void TIOParams::SetXMP_Info(const AnsiString& Value) {
  if (Value == fXMP_Info) return;
  fXMP_Info = Value;
  if (!Value.empty()) {
    fPendingXMPMerge = true;
    return;
  }
  fPendingXMPMerge = false;
  if (TIEDictionary* xmp = fDict->GetDictionary(QStringLiteral("XMP"), true)) xmp->Clear();
}

void TIOParams::MergePendingXMP() {
  if (!fPendingXMPMerge || fXMP_Info.empty()) return;
  fPendingXMPMerge = false;
  std::unique_ptr<TIEDictionary> parsed = IEXMPToDictionary(fXMP_Info);
  if (parsed != nullptr && !parsed->IsEmpty()) fDict->InsertDictionary(QStringLiteral("XMP"), std::move(parsed));
}

TIEDictionary* TIOParams::Dict() {
  MergePendingXMP();
  return fDict.get();
}

// ---- Lazily made objects -------------------------------------------------------

TIEDicomTags* TIOParams::DICOM_Tags() {
  if (fDICOM_Tags == nullptr) {
    fDICOM_Tags = std::make_unique<TIEDicomTags>();
    // A new list always names the record's transfer syntax.
    SetDICOM_Compression(fDICOM_Compression);
  }
  return fDICOM_Tags.get();
}

TIEImagingAnnot* TIOParams::ImagingAnnot() {
  if (fImagingAnnot == nullptr) {
    fImagingAnnot = std::make_unique<TIEImagingAnnot>();
    fImagingAnnot->SetParent(this);
  }
  return fImagingAnnot.get();
}

TIEICC* TIOParams::InputICCProfile() {
  if (fInputICCProfile == nullptr) fInputICCProfile = std::make_unique<TIEICC>(true);
  return fInputICCProfile.get();
}

TIEICC* TIOParams::DefaultICCProfile() {
  if (fDefaultICCProfile == nullptr) fDefaultICCProfile = std::make_unique<TIEICC>(true);
  return fDefaultICCProfile.get();
}

TIEICC* TIOParams::OutputICCProfile() {
  if (fOutputICCProfile == nullptr) {
    auto profile = std::make_unique<TIEICC>(true);
    profile->Assign_sRGBProfile();
    fOutputICCProfile = std::move(profile);
  }
  return fOutputICCProfile.get();
}

// ---- EXIF ----------------------------------------------------------------------

void TIOParams::TrackTag(bool Present, int32_t Tag) {
  auto it = std::find(EXIF_Tags.begin(), EXIF_Tags.end(), Tag);
  if (Present && it == EXIF_Tags.end()) EXIF_Tags.push_back(Tag);
  if (!Present && it != EXIF_Tags.end()) EXIF_Tags.erase(it);
}

void TIOParams::SetTracked(double& Field, double Value, double Absent, int32_t Tag) {
  Field = Value;
  // Not-a-number differs from every absent value, so it counts as present.
  TrackTag(Value != Absent, Tag);
}

void TIOParams::SetTracked(int32_t& Field, int32_t Value, int32_t Absent, int32_t Tag) {
  Field = Value;
  TrackTag(Value != Absent, Tag);
}

void TIOParams::SetEXIF_Orientation(int32_t Value) {
  fEXIF.EXIF_Orientation = Value;
  fTIFF_Orientation = Value;
}

void TIOParams::SetEXIF_XResolution(double Value) {
  UpdateDpi(std::trunc(Value), -1);
  fEXIF.EXIF_XResolution = Value;
}

void TIOParams::SetEXIF_YResolution(double Value) {
  UpdateDpi(-1, std::trunc(Value));
  fEXIF.EXIF_YResolution = Value;
}




void TIOParams::ResetEXIF() {
  // Fields are written directly: TIFF_Orientation and the DPI stay.
  static_cast<TIOEXIFFields&>(*this) = TIOEXIFFields();
  fEXIF = TIOEXIFTrackedValues();
  fEXIF_Bitmap.reset();
  fEXIF_PendingThumbnail.reset();
  IEClearTagsHandler(fEXIF_MakerNote.get());
  // Only the first EXIF block goes; an XMP APP1 or a second EXIF block stays.
  TIEMarkerList& markers = *fJPEG_MarkerList;
  for (int32_t i = 0; i < markers.Count(); ++i) {
    if (markers.MarkerType(i) == 0xE1 && IEIsExifHeader(markers.MarkerData(i), markers.MarkerLength(i))) {
      markers.DeleteMarker(i);
      break;
    }
  }
}
