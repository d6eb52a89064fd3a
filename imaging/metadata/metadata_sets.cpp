// Operations of the parameter record as a whole: clearing chosen kinds of
// metadata, telling which kinds a record holds and which its format can hold,
// copying a record or only its compression choices, tuning the loading
// options for a display size, and the bit depth a writer will use.
#include "imaging/metadata/io_params.h"

#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/settings/io_param_defaults.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/tiff_annotations.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/pixel/temp_files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <algorithm>

namespace {

constexpr uint8_t kAPP2 = 0xE2;  // carries the ICC profile

bool HasLines(const TStringList* List) { return List->Count() > 0; }

// Makes Dest a copy of Source, creating it when needed; none when Source has none.
template <class T, class Make>
void CopyLazy(std::unique_ptr<T>& Dest, const T* Source, Make MakeNew) {
  if (Source == nullptr) {
    Dest.reset();
    return;
  }
  if (Dest == nullptr) Dest = MakeNew();
  Dest->Assign(Source);
}

}  // namespace

// ---- Clearing and telling kinds ------------------------------------------------

void TIOParams::ResetInfo(TIEMetaInfoItems ResetItems) {
  if (ResetItems.IsEmpty()) ResetItems = TIEMetaInfoItems::All();

  if (ResetItems.Contains(ierIPTC)) fIPTC_Info->Clear();
  if (ResetItems.Contains(ierAnnotations)) {
    fImagingAnnot.reset();
    fVazuzAdAnnot->Clear();
  }
  if (ResetItems.Contains(ierJPEGMarkers)) {
    if (ResetItems.Contains(ierICC))
      fJPEG_MarkerList->Clear();
    else
      fJPEG_MarkerList->ClearExcept({kAPP2});
  }
  if (ResetItems.Contains(ierEXIF)) ResetEXIF();
  if (ResetItems.Contains(ierDicomTags)) {
    fDICOM_Tags.reset();
    DICOM_RescaleIntercept = 0;
    DICOM_RescaleSlope = 1;
    DICOM_WindowCenter = 0;
    DICOM_WindowWidth = 0;
  }
  if (ResetItems.Contains(ierOtherTextMeta)) {
    fGIF_Comments->Clear();
    fPNG_TextKeys->Clear();
    fPNG_TextValues->Clear();
    fPNG_Chunks->Clear();
    TIFF_DocumentName.clear();
    TIFF_ImageDescription.clear();
    TIFF_PageName.clear();
    TGA_Descriptor.clear();
    TGA_Author.clear();
    TGA_ImageName.clear();
    fPXM_Comments->Clear();
    IEN_Description.clear();
    PS_Title.clear();
    PDF_Title.clear();
    PDF_Author.clear();
    PDF_Subject.clear();
    PDF_Keywords.clear();
    PDF_Creator.clear();
    PDF_Producer.clear();
    PDF_CreateDate.clear();
    PDF_ModifyDate.clear();
    PDF_FileVersion.clear();
    RAW_Camera.clear();
    WIC_CodecInfo = TIEWicCodecInfo();
  }
  if (ResetItems.Contains(ierXMP)) SetXMP_Info(AnsiString());
  if (ResetItems.Contains(ierICC)) fInputICCProfile.reset();
  if (ResetItems.Contains(ierOtherResources)) {
    TIFF_PhotoshopImageResources.clear();
    fTIFF_PhotoshopImageSourceData.reset();
  }
}

TIEMetaInfoItems TIOParams::ContainsInfo() const {
  TIEMetaInfoItems items;
  if (!fVazuzAdAnnot->IsEmpty() || (fImagingAnnot != nullptr && fImagingAnnot->ObjectsCount() > 0))
    items.Include(ierAnnotations);
  // A new tag list always holds the transfer syntax alone.
  if (fDICOM_Tags != nullptr && fDICOM_Tags->Count() >= 2) items.Include(ierDicomTags);
  if (EXIF_HasEXIFData) items.Include(ierEXIF);
  if (fInputICCProfile != nullptr) items.Include(ierICC);
  if (fIPTC_Info->Count() > 0) items.Include(ierIPTC);
  const int32_t markers = fJPEG_MarkerList->Count();
  if (markers >= 2 || (markers == 1 && fJPEG_MarkerList->MarkerType(0) != kAPP2)) items.Include(ierJPEGMarkers);
  if (!fXMP_Info.empty()) items.Include(ierXMP);
  if (!TIFF_PhotoshopImageResources.empty() && fTIFF_PhotoshopImageSourceData != nullptr)
    items.Include(ierOtherResources);

  bool otherText;
  if (FileType == 18) {
    otherText = !PDF_Title.isEmpty() || !PDF_Author.isEmpty() || !PDF_Subject.isEmpty() || !PDF_Keywords.isEmpty() ||
                !PDF_Creator.isEmpty() || !PDF_Producer.isEmpty();
  } else {
    otherText = HasLines(fGIF_Comments.get()) || HasLines(fPNG_TextKeys.get()) || HasLines(fPNG_TextValues.get()) ||
                HasLines(fPNG_Chunks.get()) || HasLines(fPXM_Comments.get()) || !TIFF_DocumentName.empty() ||
                !TIFF_ImageDescription.empty() || !TIFF_PageName.empty() || !TGA_Descriptor.empty() ||
                !TGA_Author.empty() || !TGA_ImageName.empty() || !IEN_Description.isEmpty();
  }
  if (otherText) items.Include(ierOtherTextMeta);
  return items;
}

TIEMetaInfoItems TIOParams::SupportsInfo() const { return IEFileTypeSupportedInfo(FileType); }

// ---- Copying -------------------------------------------------------------------


void TIOParams::CopyPhotoshopSourceData(const TIOParams& Source) {
  fTIFF_PhotoshopImageSourceData.reset();
  TStream* source = Source.fTIFF_PhotoshopImageSourceData.get();
  if (source == nullptr) return;
  std::unique_ptr<TStream> copy;
  if (dynamic_cast<TMemoryStream*>(source) != nullptr)
    copy = std::make_unique<TMemoryStream>();
  else
    copy = TIETemporaryFileStream::CreateUnique(QStringLiteral("TREA"));
  const int64_t position = source->Position();
  source->SetPosition(0);
  if (source->Size() > 0) copy->CopyFrom(source, source->Size());
  source->SetPosition(position);
  copy->SetPosition(0);
  fTIFF_PhotoshopImageSourceData = std::move(copy);
}

void TIOParams::Assign(const TIOParams* Source) {
  if (Source == nullptr || Source == this) return;
  const TIOParams& src = *Source;

  fDict->Assign(*src.fDict);
  Filename = src.Filename;
  ReadFrom = src.ReadFrom;
  FileType = src.FileType;
  BitsPerSample = src.BitsPerSample;
  SamplesPerPixel = src.SamplesPerPixel;
  fWidth = src.fWidth;
  fHeight = src.fHeight;
  LoadToWidth = src.LoadToWidth;
  LoadToHeight = src.LoadToHeight;
  AutoScaleImport = src.AutoScaleImport;
  SetDpiX(src.fDpiX);
  SetDpiY(src.fDpiY);
  NativePixelFormat = src.NativePixelFormat;
  fColorMap = src.fColorMap;
  fImageIndex = src.fImageIndex;
  fImageCount = src.fImageCount;
  fGetThumbnail = src.fGetThumbnail;
  GetMetaData = src.GetMetaData;
  IsResource = src.IsResource;
  fEnableAdjustOrientation = src.fEnableAdjustOrientation;
  OriginalWidth = src.OriginalWidth;
  OriginalHeight = src.OriginalHeight;

  static_cast<TIOTIFFOptions&>(*this) = src;
  static_cast<TIOGIFOptions&>(*this) = src;
  fGIF_Comments->Assign(*src.fGIF_Comments);
  static_cast<TIOJPEGOptions&>(*this) = src;
  fJPEG_MarkerList->Assign(src.fJPEG_MarkerList.get());
  static_cast<TIOJ2000Options&>(*this) = src;
  static_cast<TIOPCXOptions&>(*this) = src;
  static_cast<TIOBMPOptions&>(*this) = src;
  static_cast<TIOICOOptions&>(*this) = src;
  static_cast<TIOCUROptions&>(*this) = src;
  static_cast<TIOPNGOptions&>(*this) = src;
  fPNG_TextKeys->Assign(*src.fPNG_TextKeys);
  fPNG_TextValues->Assign(*src.fPNG_TextValues);
  fPNG_Chunks->Assign(*src.fPNG_Chunks);
  static_cast<TIODICOMOptions&>(*this) = src;
  CopyLazy(fDICOM_Tags, src.fDICOM_Tags.get(), [] { return std::make_unique<TIEDicomTags>(); });
  static_cast<TIOPSDOptions&>(*this) = src;
  fImageQuality = src.fImageQuality;
  Lossless = src.Lossless;
  static_cast<TIOTGAOptions&>(*this) = src;
  static_cast<TIOAVIOptions&>(*this) = src;
  fIPTC_Info->Assign(src.fIPTC_Info.get());
  fVazuzAdAnnot->Assign(src.fVazuzAdAnnot.get());
  CopyLazy(fImagingAnnot, src.fImagingAnnot.get(), [this] {
    auto annot = std::make_unique<TIEImagingAnnot>();
    annot->SetParent(this);
    return annot;
  });
  auto newProfile = [] { return std::make_unique<TIEICC>(true); };
  CopyLazy(fInputICCProfile, src.fInputICCProfile.get(), newProfile);
  CopyLazy(fOutputICCProfile, src.fOutputICCProfile.get(), newProfile);
  CopyLazy(fDefaultICCProfile, src.fDefaultICCProfile.get(), newProfile);
  fPXM_Comments->Assign(*src.fPXM_Comments);

  // After the DPI setters, so that the EXIF resolutions end as in Source; the
  // orientation pair ends as in Source too.
  CopyEXIF(src);
  fTIFF_Orientation = src.fTIFF_Orientation;

  static_cast<TIOPSOptions&>(*this) = src;
  static_cast<TIOPDFOptions&>(*this) = src;
  static_cast<TIORAWOptions&>(*this) = src;
  static_cast<TIOBMPRAWOptions&>(*this) = src;
  fXMP_Info = src.fXMP_Info;
  fPendingXMPMerge = src.fPendingXMPMerge;
  static_cast<TIOIENOptions&>(*this) = src;
  static_cast<TIOSVGOptions&>(*this) = src;
  static_cast<TIOWICOptions&>(*this) = src;

  // The shared setters decide the final state of the shared fields.
  SetImageIndex(src.fTIFF_ImageIndex);
  SetImageIndex(src.fGIF_ImageIndex);
  SetImageIndex(src.fICO_ImageIndex);
  SetImageIndex(src.fCUR_ImageIndex);
  SetImageCount(src.fAVI_FrameCount);
  SetJPEG_GetExifThumbnail(src.fJPEG_GetExifThumbnail);
  SetDICOM_Compression(src.DICOM_Compression());

  CopyPhotoshopSourceData(src);
}

void TIOParams::AssignCompressionInfo(const TIOParams* Source, bool IncludePDFInfo) {
  if (Source == nullptr || Source == this) return;
  const TIOParams& src = *Source;
  BitsPerSample = src.BitsPerSample;
  SamplesPerPixel = src.SamplesPerPixel;
  TIFF_Compression = src.TIFF_Compression;
  TIFF_PhotometInterpret = src.TIFF_PhotometInterpret;
  TIFF_PlanarConf = src.TIFF_PlanarConf;
  SetTIFF_Orientation(src.fTIFF_Orientation);
  TIFF_EnableAdjustOrientation = src.TIFF_EnableAdjustOrientation;
  TIFF_JPEGQuality = src.TIFF_JPEGQuality;
  TIFF_JPEGColorSpace = src.TIFF_JPEGColorSpace;
  TIFF_FillOrder = src.TIFF_FillOrder;
  TIFF_ZIPCompression = src.TIFF_ZIPCompression;
  TIFF_StripCount = src.TIFF_StripCount;
  TIFF_Normalize32fImages = src.TIFF_Normalize32fImages;
  GIF_Interlaced = src.GIF_Interlaced;
  JPEG_ColorSpace = src.JPEG_ColorSpace;
  JPEG_Quality = src.JPEG_Quality;
  JPEG_DCTMethod = src.JPEG_DCTMethod;
  JPEG_CromaSubsampling = src.JPEG_CromaSubsampling;
  JPEG_OptimalHuffman = src.JPEG_OptimalHuffman;
  JPEG_Smooth = src.JPEG_Smooth;
  JPEG_Progressive = src.JPEG_Progressive;
  static_cast<TIOJ2000Options&>(*this) = src;
  PCX_Version = src.PCX_Version;
  PCX_Compression = src.PCX_Compression;
  BMP_Version = src.BMP_Version;
  BMP_Compression = src.BMP_Compression;
  BMP_HandleTransparency = src.BMP_HandleTransparency;
  ICO_Format = src.ICO_Format;
  PNG_Interlaced = src.PNG_Interlaced;
  PNG_Filter = src.PNG_Filter;
  PNG_Compression = src.PNG_Compression;
  TGA_Compressed = src.TGA_Compressed;
  TGA_GrayLevel = src.TGA_GrayLevel;
  PS_Compression = src.PS_Compression;
  PDF_Compression = src.PDF_Compression;
  if (IncludePDFInfo) {
    PDF_ImageOptions = src.PDF_ImageOptions;
    PDF_PaperWidth = src.PDF_PaperWidth;
    PDF_PageMargin = src.PDF_PageMargin;
    PDF_PaperHeight = src.PDF_PaperHeight;
  }
  DICOM_Range = src.DICOM_Range;
  SetDICOM_Compression(src.DICOM_Compression());
  DICOM_JPEGQuality = src.DICOM_JPEGQuality;
  DICOM_J2000Rate = src.DICOM_J2000Rate;
  IEN_Compression = src.IEN_Compression;
  SVG_ImageCompression = src.SVG_ImageCompression;
  PSD_LargeDocumentFormat = src.PSD_LargeDocumentFormat;
  fImageQuality = src.fImageQuality;
  Lossless = src.Lossless;
}

// ---- Load tuning and bit depth -------------------------------------------------

void TIOParams::OptimizeLoadingParams(int32_t DisplayWidth, int32_t DisplayHeight, bool AllowThumbnails) {
  const TIOParamDefaults& defaults = IEGlobalIOParamDefaults();
  const bool sizeMissing = DisplayWidth < 1 || DisplayHeight < 1;
  const bool thumbnails = AllowThumbnails && !sizeMissing;

  fGetThumbnail = thumbnails && DisplayWidth <= 120 && DisplayHeight <= 100;
  AutoScaleImport = !sizeMissing;
  JPEG_Scale = sizeMissing ? defaults.JPEG_Scale : ioJPEG_AUTOCALC;
  SetJPEG_GetExifThumbnail(thumbnails && DisplayWidth <= 120 && DisplayHeight <= 120);
  JPEG_DCTMethod = defaults.JPEG_DCTMethod;
  LoadToWidth = DisplayWidth;
  LoadToHeight = DisplayHeight;
  RAW_HalfSize = sizeMissing ? defaults.RAW_HalfSize : DisplayWidth <= 1400 && DisplayHeight <= 1400;
  if (sizeMissing) {
    RAW_GetEmbeddedJpeg = defaults.RAW_GetEmbeddedJpeg;
    RAW_EmbeddedJpegMinWidth = defaults.RAW_EmbeddedJpegMinWidth;
    RAW_EmbeddedJpegMinHeight = defaults.RAW_EmbeddedJpegMinHeight;
    RAW_EmbeddedJpegLoading = defaults.RAW_EmbeddedJpegLoading;
  } else {
    RAW_GetEmbeddedJpeg = true;
    RAW_EmbeddedJpegMinWidth = DisplayWidth;
    RAW_EmbeddedJpegMinHeight = DisplayHeight;
    RAW_EmbeddedJpegLoading = ierlScaled;
  }
  RAW_GetExifThumbnail = thumbnails && DisplayWidth <= 150 && DisplayHeight <= 100;
  J2000_Reduce = sizeMissing ? 0 : -1;
  const int32_t thumbnailSize = IEGlobalThumbnailSize();
  IEN_GetThumbnail = !sizeMissing && DisplayWidth <= thumbnailSize && DisplayHeight <= thumbnailSize;
}

namespace {

struct TBitDepth {
  int32_t BitsPerSample, SamplesPerPixel;
  TIOJPEGColorspace JPEG;
  TIOJ2000ColorSpace J2000;
  TIOTIFFPhotometInterpret TIFF;
};

// By TIEPixelFormat ordinal, from ie1g; ieNull changes nothing.
constexpr TBitDepth kBitDepths[] = {
    {1, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},  // ie1g
    {8, 1, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGBPALETTE},         // ie8p
    {8, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},  // ie8g
    {16, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO}, // ie16g
    {8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},                // ie24RGB
    {32, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO}, // ie32f
    {8, 4, ioJPEG_CMYK, ioJ2000_RGB, ioTIFF_CMYK},                // ieCMYK
    {16, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},               // ie48RGB
    {8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_CIELAB},             // ieCIELab
    {8, 4, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},                // ie32RGB
};
static_assert(sizeof(kBitDepths) / sizeof(kBitDepths[0]) == kPixelFormatCount - 1);

}  // namespace

void TIOParams::UpdateBitDepth(TIEPixelFormat PixelFormat, TIOFileType OutputFileType) {
  if (PixelFormat > ieNull && int(PixelFormat) < kPixelFormatCount) {
    const TBitDepth& d = kBitDepths[PixelFormat - 1];
    BitsPerSample = d.BitsPerSample;
    SamplesPerPixel = d.SamplesPerPixel;
    JPEG_ColorSpace = d.JPEG;
    J2000_ColorSpace = d.J2000;
    TIFF_PhotometInterpret = d.TIFF;
    if (PixelFormat == ie32RGB) BMP_HandleTransparency = true;
  }
  TIFF_JPEGColorSpace = JPEG_ColorSpace;
  if (OutputFileType == 2 || OutputFileType == 4) {
    BitsPerSample = std::min(BitsPerSample, 8);
    SamplesPerPixel = std::min(SamplesPerPixel, 3);
  }
}

void TIOParams::SetBitDepthFromPixelFormat(TIEPixelFormat PixelFormat) {
  switch (PixelFormat) {
    case ie1g: BitsPerSample = 1; SamplesPerPixel = 1; break;
    case ie8p: BitsPerSample = 8; SamplesPerPixel = 1; break;
    case ie8g:
      BitsPerSample = 8;
      SamplesPerPixel = 1;
      JPEG_ColorSpace = ioJPEG_GRAYLEV;
      break;
    case ie16g: BitsPerSample = 16; SamplesPerPixel = 1; break;
    case ie32f: BitsPerSample = 32; SamplesPerPixel = 1; break;
    case ie32RGB: BitsPerSample = 8; SamplesPerPixel = 4; break;
    default: BitsPerSample = 8; SamplesPerPixel = 3; break;
  }
}
