// TIOParams: the input/output parameters and metadata of one image. Every
// reader fills it while it decodes a file (size, bit depth, resolution, the
// format's own options, EXIF, GPS, IPTC, XMP, ICC profiles, DICOM tags,
// annotations) and every writer takes its choices from it. A record belongs
// to one owner: the I/O component TVazuzAdIO keeps one for the image it loads
// and saves, a TIEBitmap can carry one of its own, and multi-frame containers
// keep one per frame.
//
// How the properties read:
// - A property without behaviour is a public field under its own name:
//   Params.FileType, Params.TIFF_Compression, Params.EXIF_Make. The per-format
//   groups come from the structs of format_options.h.
// - A property whose setter writes other fields too (fan-out), that is
//   computed, or that is an owned object is a getter of its name and a Set…
//   setter: ImageIndex() / SetImageIndex(), DpiX() / SetDpiX(), Dict().
// - Owned objects are returned as pointers the record keeps; the lazily made
//   ones (DICOM tags, imaging annotations, the three ICC profiles) are created
//   by their getter, and ...OrNull() reads them without creating.
//
// A record is used by one thread at a time and locks nothing.
#pragma once

#include "imaging/metadata/params_image.h"
#include "imaging/settings/format_options.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/safe_save.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;
class TObject;

class TIEDictionary;
class TIEMarkerList;
class TIEIPTCInfoList;
class TIEICC;
class TIEDicomTags;
class TIEImagingAnnot;
class TIEVazuzAdAnnot;
class TIETagsHandler;
class TVazuzAdIO;
class TStringList;
class TStream;

// ---- What the record asks of the objects around it ---------------------------

// What the record asks of its owner when that is the I/O component, which
// implements it; the record finds it among its owners by this interface.
class TIEParamsOwner {
 public:
  // The component itself.
  virtual TVazuzAdIO* ParamsOwnerIO() noexcept = 0;
  // The component's attached bitmap; null when it has none.
  virtual TIEParamsImage* ParamsOwnerImage() const = 0;
  // True, with the page index and count, when the component's view shows a
  // PDF through an active PDF viewer.
  virtual bool ParamsOwnerPdfViewerPages(int32_t& PageIndex, int32_t& PageCount) const = 0;
  // Moves that PDF viewer to a page; does nothing when there is none.
  virtual void ParamsOwnerSetPdfViewerPageIndex(int32_t PageIndex) = 0;
  // True when the component is attached to a vector-object view, which is
  // told of resolution changes through ParamsOwnerVectorViewDpiChanged.
  virtual bool ParamsOwnerIsVectorView() const = 0;
  virtual void ParamsOwnerVectorViewDpiChanged() = 0;

 protected:
  ~TIEParamsOwner() = default;
};

// The maker-note tag set (EXIF_MakerNote, imaging/metadata/tags_handler.h).
// The record creates, empties, copies and frees it through these, defined
// with it, so that this header needs only its name.
TIETagsHandler* IENewTagsHandler();
void IEClearTagsHandler(TIETagsHandler* Handler);
void IEAssignTagsHandler(TIETagsHandler* Dest, const TIETagsHandler* Source);
struct TIETagsHandlerFree {
  void operator()(TIETagsHandler* Handler) const noexcept;
};

// The thumbnail of a parsed EXIF block is decoded only when someone asks for
// it: the parse leaves this in the record, and the first EXIF_Bitmap call
// hands it to the decoder. Immutable once made, so records that are copies
// of each other share it.
struct TIEPendingExifThumbnail {
  std::vector<uint8_t> Block;  // the TIFF part of the EXIF block
  int32_t Orientation = 1;     // the record's orientation when the block was parsed
};

// ---- EXIF and GPS fields -------------------------------------------------------

// The EXIF and GPS values that have no behaviour of their own, at their absent
// values (what ResetEXIF gives them): texts empty, numbers as listed. Readers
// store only what they find, so a field not found stays absent.
struct TIOEXIFFields {
  bool EXIF_HasEXIFData = false;
  AnsiString EXIF_ImageDescription, EXIF_Make, EXIF_Model, EXIF_Software, EXIF_Artist, EXIF_Copyright;
  AnsiString EXIF_DateTime;  // "yyyy:mm:dd hh:mm:ss"
  int32_t EXIF_ResolutionUnit = 0;
  double EXIF_WhitePoint[2] = {-1, -1};
  double EXIF_PrimaryChromaticities[6] = {-1, -1, -1, -1, -1, -1};
  double EXIF_YCbCrCoefficients[3] = {-1, -1, -1};
  int32_t EXIF_YCbCrPositioning = -1;
  double EXIF_ReferenceBlackWhite[6] = {-1, -1, -1, -1, -1, -1};
  // Numbers of the tracked EXIF tags that are present, each at most once. The
  // tracked setters below keep it in step; the EXIF writers write a tracked
  // tag only when its number is here.
  TIEArrayOfInteger EXIF_Tags;

  int32_t EXIF_ISOSpeedRatings[2] = {0, 0};
  AnsiString EXIF_ExifVersion;
  AnsiString EXIF_DateTimeOriginal, EXIF_DateTimeDigitized;
  AnsiString EXIF_SubsecTime, EXIF_SubsecTimeOriginal, EXIF_SubsecTimeDigitized;
  AnsiString EXIF_FlashPixVersion;
  AnsiString EXIF_RelatedSoundFile;
  String EXIF_UserComment;
  AnsiString EXIF_UserCommentCode;  // the character-code prefix of the user comment
  int32_t EXIF_ExposureMode = -1, EXIF_WhiteBalance = -1;
  double EXIF_DigitalZoomRatio = -1;
  int32_t EXIF_FocalLengthIn35mmFilm = -1, EXIF_SceneCaptureType = -1, EXIF_GainControl = -1;
  int32_t EXIF_Contrast = -1, EXIF_Saturation = -1, EXIF_Sharpness = -1, EXIF_SubjectDistanceRange = -1;
  AnsiString EXIF_ImageUniqueID, EXIF_CameraOwnerName, EXIF_BodySerialNumber;
  AnsiString EXIF_LensMake, EXIF_LensModel, EXIF_LensSerialNumber;
  double EXIF_Gamma = -1;
  int32_t EXIF_SubjectArea[4] = {-1, -1, -1, -1};
  int32_t EXIF_SubjectLocationX = -1, EXIF_SubjectLocationY = -1;
  AnsiString EXIF_InteropIndex, EXIF_InteropVersion;

  int32_t EXIF_XPRating = -1;
  String EXIF_XPTitle, EXIF_XPComment, EXIF_XPAuthor, EXIF_XPKeywords, EXIF_XPSubject;

  // GPS: absent as empty text or 0. The numbers mean something only while
  // EXIF_GPSVersionID is not empty.
  AnsiString EXIF_GPSVersionID;
  AnsiString EXIF_GPSLatitudeRef, EXIF_GPSLongitudeRef;  // "N"/"S", "E"/"W"
  double EXIF_GPSLatitudeDegrees = 0, EXIF_GPSLatitudeMinutes = 0, EXIF_GPSLatitudeSeconds = 0;
  double EXIF_GPSLongitudeDegrees = 0, EXIF_GPSLongitudeMinutes = 0, EXIF_GPSLongitudeSeconds = 0;
  AnsiString EXIF_GPSAltitudeRef;
  double EXIF_GPSAltitude = 0;
  double EXIF_GPSTimeStampHour = 0, EXIF_GPSTimeStampMinute = 0, EXIF_GPSTimeStampSecond = 0;
  AnsiString EXIF_GPSSatellites, EXIF_GPSStatus, EXIF_GPSMeasureMode;
  double EXIF_GPSDOP = 0;
  AnsiString EXIF_GPSSpeedRef, EXIF_GPSTrackRef, EXIF_GPSImgDirectionRef;
  double EXIF_GPSSpeed = 0, EXIF_GPSTrack = 0, EXIF_GPSImgDirection = 0;
  AnsiString EXIF_GPSMapDatum;
  AnsiString EXIF_GPSDestLatitudeRef, EXIF_GPSDestLongitudeRef, EXIF_GPSDestBearingRef, EXIF_GPSDestDistanceRef;
  double EXIF_GPSDestLatitudeDegrees = 0, EXIF_GPSDestLatitudeMinutes = 0, EXIF_GPSDestLatitudeSeconds = 0;
  double EXIF_GPSDestLongitudeDegrees = 0, EXIF_GPSDestLongitudeMinutes = 0, EXIF_GPSDestLongitudeSeconds = 0;
  double EXIF_GPSDestBearing = 0, EXIF_GPSDestDistance = 0;
  AnsiString EXIF_GPSDateStamp;

  // An entry of the EXIF or GPS directory, or of an EXIF block's first
  // directory, that the fields above do not model (ComponentsConfiguration,
  // LensInfo, print matching data, ...), kept as read so that writing the
  // EXIF block back passes it through unchanged. Value holds Count values of
  // Type, little-endian.
  struct TUnmodelledEntry {
    enum TDirectory : uint8_t { Exif, Gps, Image };
    TDirectory Directory = Exif;
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::vector<uint8_t> Value;
  };
  std::vector<TUnmodelledEntry> EXIF_Unmodelled;
  // The entries of the same directories that the fields do model, as read:
  // a field that still holds what its entry said is written back in the
  // entry's own type and bytes (a camera's SLONG orientation, a text padded
  // to a fixed length, a description of blanks, 45/10 rather than 9/2).
  std::vector<TUnmodelledEntry> EXIF_SourceForms;
  // The GPS directory read had no version tag: EXIF_GPSVersionID holds the
  // default then, which writing the block back does not add.
  bool EXIF_GPSVersionAbsent = false;
};

// The EXIF values read through accessors: the tracked numbers (their setters
// keep EXIF_Tags in step) and the two with fan-out (orientation, resolution).
// Absent values as ResetEXIF gives them.
struct TIOEXIFTrackedValues {
  int32_t EXIF_Orientation = 0;
  double EXIF_XResolution = 0, EXIF_YResolution = 0;
  double EXIF_ExposureTime = -1;
  double EXIF_FNumber = -1;
  int32_t EXIF_ExposureProgram = -1;
  double EXIF_CompressedBitsPerPixel = 0;
  double EXIF_ShutterSpeedValue = -1;
  double EXIF_ApertureValue = -1;
  double EXIF_BrightnessValue = -1000;
  double EXIF_ExposureBiasValue = -1000;
  double EXIF_MaxApertureValue = -1000;
  double EXIF_SubjectDistance = -1;
  int32_t EXIF_MeteringMode = -1;
  int32_t EXIF_LightSource = -1;
  int32_t EXIF_Flash = -1;
  double EXIF_FocalLength = -1;
  int32_t EXIF_ColorSpace = -1;
  int32_t EXIF_ExifImageWidth = 0, EXIF_ExifImageHeight = 0;
  double EXIF_FocalPlaneXResolution = -1, EXIF_FocalPlaneYResolution = -1;
  int32_t EXIF_FocalPlaneResolutionUnit = -1;
  double EXIF_ExposureIndex = -1;
  int32_t EXIF_SensingMethod = -1;
  int32_t EXIF_FileSource = -1;
  int32_t EXIF_SceneType = -1;
};

// ---- The record ----------------------------------------------------------------

enum TIEDpiAction : uint8_t { dpiResetToDefault, dpiCheckValidity };

class TIOParams : public TObject,
                  public TIOTIFFOptions,
                  public TIOGIFOptions,
                  public TIOJPEGOptions,
                  public TIOJ2000Options,
                  public TIOPCXOptions,
                  public TIOBMPOptions,
                  public TIOICOOptions,
                  public TIOCUROptions,
                  public TIOPNGOptions,
                  public TIODICOMOptions,
                  public TIOPSDOptions,
                  public TIOTGAOptions,
                  public TIOAVIOptions,
                  public TIOPSOptions,
                  public TIOPDFOptions,
                  public TIORAWOptions,
                  public TIOBMPRAWOptions,
                  public TIOIENOptions,
                  public TIOSVGOptions,
                  public TIOWICOptions,
                  public TIOEXIFFields {
 public:
  // The owner is kept only when AttachTo is a TVazuzAdIO or a TIEBitmap; it
  // is borrowed, never freed. Builds the owned objects, then SetDefaultParams.
  explicit TIOParams(TObject* AttachTo = nullptr);
  // A record without owner for a reader's intermediate results, of which
  // nobody reads the TGA date: its resets leave TGA_Date at 0 instead of
  // reading the clock (a time-zone look-up that costs more than the rest of
  // a small read). Otherwise as TIOParams().
  struct TScratch {};
  explicit TIOParams(TScratch);
  ~TIOParams() override;
  TIOParams(const TIOParams&) = delete;
  TIOParams& operator=(const TIOParams&) = delete;

  // ---- Owner ----

  // The owner when it is a TVazuzAdIO, else null.
  TVazuzAdIO* VazuzAdIO() const { return fVazuzAdIO; }
  // The owner's current bitmap for a TVazuzAdIO owner, the owner itself for a
  // TIEBitmap owner, else null.
  TIEBitmap* IEBitmap() const;

  // ---- General properties ----

  // Every property to its default, in the order of the record.
  void SetDefaultParams();

  String Filename;
  // The file the record was last read from (a load or a parameters read of
  // it) and its state before that read: a metadata injection into that file
  // refuses to replace what another program wrote since.
  TReadFileNote ReadFrom;
  TIOFileType FileType = 0;
  int32_t BitsPerSample = 8;
  int32_t SamplesPerPixel = 3;
  // Writing the size also writes LoadToWidth / LoadToHeight.
  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  bool AutoScaleImport = false;
  int32_t LoadToWidth = 0, LoadToHeight = 0;  // 0: not requested
  // Resolution in dots per inch. DpiX := v is UpdateDpi(v, -1), DpiY := v is
  // UpdateDpi(-1, v), Dpi := v is UpdateDpi(v, v).
  int32_t DpiX() const { return fDpiX; }
  int32_t DpiY() const { return fDpiY; }
  int32_t Dpi() const { return fDpiX; }
  void SetDpiX(int32_t Value) { UpdateDpi(double(Value), -1); }
  void SetDpiY(int32_t Value) { UpdateDpi(-1, double(Value)); }
  void SetDpi(int32_t Value) { UpdateDpi(double(Value), double(Value)); }
  // Both axes exactly as a reader found them, without UpdateDpi's rule: a
  // JFIF density of 1:1 is an aspect ratio only, and stays 1 until the
  // loader decides what stands in for it. The EXIF resolutions stay.
  void SetDpiAsRead(int32_t X, int32_t Y) {
    fDpiX = X;
    fDpiY = Y;
  }
  // An axis given as -1 or below keeps its value; values below 2 become the
  // global default; the EXIF resolutions follow.
  void UpdateDpi(double XRes, double YRes);
  void UpdateDpi(TIEDpiAction Action);
  // The palette as read from the file: ColorMapCount entries, null when none.
  TRGB* ColorMap() { return fColorMap.empty() ? nullptr : fColorMap.data(); }
  const TRGB* ColorMap() const { return fColorMap.empty() ? nullptr : fColorMap.data(); }
  int32_t ColorMapCount() const { return int32_t(fColorMap.size()); }
  // A new palette of cnt entries, copied from SourceMap (cnt x 3 bytes) when
  // given, else zeroed for the caller to fill. A cnt of 0 or less frees it.
  void InitColorMap(int32_t cnt, const void* SourceMap);
  void FreeColorMap();
  bool GetMetaData = true;
  bool NativePixelFormat = false;
  bool IsResource = false;
  // Page or frame to read or write. Writing sets TIFF_, GIF_, ICO_ and
  // CUR_ImageIndex too (and moves an active PDF viewer of an owning I/O
  // component); reading gives that viewer's page while it is active.
  int32_t ImageIndex() const;
  void SetImageIndex(int32_t Value);
  // Pages or frames of the file; writing sets TIFF_, GIF_ImageCount,
  // AVI_ and MEDIAFILE_FrameCount too.
  int32_t ImageCount() const;
  void SetImageCount(int32_t Value);
  // Display time in milliseconds, kept in the format's own delay field
  // (GIF, AVI, media files, DICOM); 0 and nothing stored for other formats.
  int32_t ImageDelayTime();
  void SetImageDelayTime(int32_t Value);
  // Load an embedded thumbnail instead of the image; writing also writes
  // JPEG_GetExifThumbnail, RAW_GetExifThumbnail and IEN_GetThumbnail.
  bool GetThumbnail() const { return fGetThumbnail; }
  void SetGetThumbnail(bool Value);
  // Writing also writes TIFF_ and JPEG_EnableAdjustOrientation.
  bool EnableAdjustOrientation() const { return fEnableAdjustOrientation; }
  void SetEnableAdjustOrientation(bool Value);
  // 0 to 1; writing also sets JPEG_Quality, TIFF_JPEGQuality and
  // DICOM_JPEGQuality to Round(Value x 100). HDP_ImageQuality is the same
  // field written without that fan-out.
  double ImageQuality() const { return fImageQuality; }
  void SetImageQuality(double Value);
  double HDP_ImageQuality() const { return fImageQuality; }
  void SetHDP_ImageQuality(double Value) { fImageQuality = Value; }
  bool Lossless = false;
  bool HDP_Lossless() const { return Lossless; }
  void SetHDP_Lossless(bool Value) { Lossless = Value; }
  // Size of the stored image before any scaled loading.
  int32_t OriginalWidth = 0, OriginalHeight = 0;
  int32_t JPEG_OriginalWidth() const { return OriginalWidth; }
  int32_t JPEG_OriginalHeight() const { return OriginalHeight; }
  void SetJPEG_OriginalWidth(int32_t Value) { OriginalWidth = Value; }
  void SetJPEG_OriginalHeight(int32_t Value) { OriginalHeight = Value; }
  // The XMP packet. Setting a new non-empty packet marks it for merging into
  // Dict under "XMP" at Dict's next read; setting empty text empties that
  // entry's dictionary (the key stays).
  const AnsiString& XMP_Info() const { return fXMP_Info; }
  void SetXMP_Info(const AnsiString& Value);
  // Further metadata; holds the parsed XMP under "XMP" (merged here, at most
  // once per new packet).
  TIEDictionary* Dict();

  // ---- Shared per-format fields ----

  int32_t TIFF_ImageIndex() const { return fTIFF_ImageIndex; }
  int32_t GIF_ImageIndex() const { return fGIF_ImageIndex; }
  int32_t ICO_ImageIndex() const { return fICO_ImageIndex; }
  int32_t CUR_ImageIndex() const { return fCUR_ImageIndex; }
  void SetTIFF_ImageIndex(int32_t Value) { SetImageIndex(Value); }
  void SetGIF_ImageIndex(int32_t Value) { SetImageIndex(Value); }
  void SetICO_ImageIndex(int32_t Value) { SetImageIndex(Value); }
  void SetCUR_ImageIndex(int32_t Value) { SetImageIndex(Value); }
  int32_t TIFF_ImageCount() const { return fTIFF_ImageCount; }
  int32_t GIF_ImageCount() const { return fGIF_ImageCount; }
  int32_t AVI_FrameCount() const { return fAVI_FrameCount; }
  int32_t MEDIAFILE_FrameCount() const { return fMEDIAFILE_FrameCount; }
  void SetTIFF_ImageCount(int32_t Value) { SetImageCount(Value); }
  void SetGIF_ImageCount(int32_t Value) { SetImageCount(Value); }
  void SetAVI_FrameCount(int32_t Value) { SetImageCount(Value); }
  void SetMEDIAFILE_FrameCount(int32_t Value) { SetImageCount(Value); }
  // 1 to 8 as in TIFF; writing also writes EXIF_Orientation, and back.
  int32_t TIFF_Orientation() const { return fTIFF_Orientation; }
  void SetTIFF_Orientation(int32_t Value);
  // Writing also writes GetThumbnail (and nothing else).
  bool JPEG_GetExifThumbnail() const { return fJPEG_GetExifThumbnail; }
  void SetJPEG_GetExifThumbnail(bool Value);
  // Warnings of the last JPEG load; kept by SetDefaultParams and Assign.
  int32_t JPEG_WarningTot = 0, JPEG_WarningCode = 0;
  // Frame time of media files in milliseconds; kept by SetDefaultParams and Assign.
  double MEDIAFILE_FrameDelayTime = 0;
  // Photoshop layer data of a TIFF; owned, null when none. The setter frees the old.
  TStream* TIFF_PhotoshopImageSourceData() const { return fTIFF_PhotoshopImageSourceData.get(); }
  void SetTIFF_PhotoshopImageSourceData(std::unique_ptr<TStream> Value);

  // ---- Owned objects ----

  TIEMarkerList* JPEG_MarkerList() const { return fJPEG_MarkerList.get(); }
  TIEIPTCInfoList* IPTC_Info() const { return fIPTC_Info.get(); }
  TStringList* GIF_Comments() const { return fGIF_Comments.get(); }
  TStringList* PXM_Comments() const { return fPXM_Comments.get(); }
  // The PNG text chunks as parallel key and value lists.
  TStringList* PNG_TextKeys() const { return fPNG_TextKeys.get(); }
  TStringList* PNG_TextValues() const { return fPNG_TextValues.get(); }
  TStringList* PNG_Chunks() const { return fPNG_Chunks.get(); }
  TIEVazuzAdAnnot* VazuzAdAnnot() const { return fVazuzAdAnnot.get(); }
  // Created on first read; a new list gets the transfer syntax of DICOM_Compression.
  TIEDicomTags* DICOM_Tags();
  TIEDicomTags* DICOM_TagsOrNull() const { return fDICOM_Tags.get(); }
  TIEImagingAnnot* ImagingAnnot();
  TIEImagingAnnot* ImagingAnnotOrNull() const { return fImagingAnnot.get(); }
  // Created on first read: input and default empty, output holding sRGB.
  TIEICC* InputICCProfile();
  TIEICC* DefaultICCProfile();
  TIEICC* OutputICCProfile();
  TIEICC* GetInputICCProfile() { return InputICCProfile(); }
  TIEICC* InputICCProfileOrNull() const { return fInputICCProfile.get(); }
  TIEICC* DefaultICCProfileOrNull() const { return fDefaultICCProfile.get(); }
  TIEICC* OutputICCProfileOrNull() const { return fOutputICCProfile.get(); }
  // Whether the profile object exists (without creating it).
  bool InputICCProfile_Assigned() const { return fInputICCProfile != nullptr; }
  bool OutputICCProfile_Assigned() const { return fOutputICCProfile != nullptr; }
  bool DefaultICCProfile_Assigned() const { return fDefaultICCProfile != nullptr; }

  // ---- Computed per-format properties ----

  // From the transfer syntax (0002,0010) of DICOM_Tags when the list exists
  // and names a known syntax, else the stored field. Writing stores the field
  // and, when the list exists, the syntax's UID.
  TIEDicomCompression DICOM_Compression() const;
  void SetDICOM_Compression(TIEDicomCompression Value);
  // Milliseconds, from the cine rate, the display frame rate or the frame
  // time tag (creating the tag list). Writing v > 0 updates those tags.
  double DICOM_FrameTime();
  void SetDICOM_FrameTime(double Value);

  // ---- EXIF and GPS (tracked setters, orientation, resolution) ----

  // Every EXIF and GPS field to its absent value; frees the thumbnail, empties
  // the maker note and removes the first EXIF APP1 marker of JPEG_MarkerList.
  // TIFF_Orientation and the DPI stay.
  void ResetEXIF();
  // Writing also writes TIFF_Orientation.
  int32_t EXIF_Orientation() const { return fEXIF.EXIF_Orientation; }
  void SetEXIF_Orientation(int32_t Value);
  // Writing sets DpiX (DpiY) to Trunc(Value) first, then stores Value exactly.
  double EXIF_XResolution() const { return fEXIF.EXIF_XResolution; }
  double EXIF_YResolution() const { return fEXIF.EXIF_YResolution; }
  void SetEXIF_XResolution(double Value);
  void SetEXIF_YResolution(double Value);
  // The thumbnail; owned, null when none. The setter frees the old one and
  // drops a pending thumbnail. A thumbnail left pending by an EXIF block
  // parse is decoded here on the first call (into the record's bitmap, made
  // when missing). The setter takes a TIEBitmap as well: it is the image.
  TIEBitmap* EXIF_Bitmap() const;
  void SetEXIF_Bitmap(std::unique_ptr<TIEParamsImage> Value);
  // The thumbnail still to decode, or null. Setting one replaces a pending
  // one; EXIF_Bitmap then empties the bitmap and decodes into it.
  const std::shared_ptr<const TIEPendingExifThumbnail>& EXIF_PendingThumbnail() const {
    return fEXIF_PendingThumbnail;
  }
  void SetEXIF_PendingThumbnail(std::shared_ptr<const TIEPendingExifThumbnail> Value) {
    fEXIF_PendingThumbnail = std::move(Value);
  }
  // Never null: every record owns its (possibly empty) tag set.
  TIETagsHandler* EXIF_MakerNote() const { return fEXIF_MakerNote.get(); }
  int32_t GetEXIF_ISOSpeedRatings(int32_t Index) const { return EXIF_ISOSpeedRatings[Index]; }

  // Tracked numbers: the setter stores the value, then adds the tag number to
  // EXIF_Tags when the value differs from the absent value, else removes it.
  double EXIF_ExposureTime() const { return fEXIF.EXIF_ExposureTime; }
  void SetEXIF_ExposureTime(double V) { SetTracked(fEXIF.EXIF_ExposureTime, V, -1, 33434); }
  double EXIF_FNumber() const { return fEXIF.EXIF_FNumber; }
  void SetEXIF_FNumber(double V) { SetTracked(fEXIF.EXIF_FNumber, V, -1, 33437); }
  int32_t EXIF_ExposureProgram() const { return fEXIF.EXIF_ExposureProgram; }
  void SetEXIF_ExposureProgram(int32_t V) { SetTracked(fEXIF.EXIF_ExposureProgram, V, -1, 34850); }
  double EXIF_CompressedBitsPerPixel() const { return fEXIF.EXIF_CompressedBitsPerPixel; }
  void SetEXIF_CompressedBitsPerPixel(double V) { SetTracked(fEXIF.EXIF_CompressedBitsPerPixel, V, 0, 37122); }
  double EXIF_ShutterSpeedValue() const { return fEXIF.EXIF_ShutterSpeedValue; }
  void SetEXIF_ShutterSpeedValue(double V) { SetTracked(fEXIF.EXIF_ShutterSpeedValue, V, -1, 37377); }
  double EXIF_ApertureValue() const { return fEXIF.EXIF_ApertureValue; }
  void SetEXIF_ApertureValue(double V) { SetTracked(fEXIF.EXIF_ApertureValue, V, -1, 37378); }
  double EXIF_BrightnessValue() const { return fEXIF.EXIF_BrightnessValue; }
  void SetEXIF_BrightnessValue(double V) { SetTracked(fEXIF.EXIF_BrightnessValue, V, -1000, 37379); }
  double EXIF_ExposureBiasValue() const { return fEXIF.EXIF_ExposureBiasValue; }
  void SetEXIF_ExposureBiasValue(double V) { SetTracked(fEXIF.EXIF_ExposureBiasValue, V, -1000, 37380); }
  double EXIF_MaxApertureValue() const { return fEXIF.EXIF_MaxApertureValue; }
  void SetEXIF_MaxApertureValue(double V) { SetTracked(fEXIF.EXIF_MaxApertureValue, V, -1000, 37381); }
  double EXIF_SubjectDistance() const { return fEXIF.EXIF_SubjectDistance; }
  void SetEXIF_SubjectDistance(double V) { SetTracked(fEXIF.EXIF_SubjectDistance, V, -1, 37382); }
  int32_t EXIF_MeteringMode() const { return fEXIF.EXIF_MeteringMode; }
  void SetEXIF_MeteringMode(int32_t V) { SetTracked(fEXIF.EXIF_MeteringMode, V, -1, 37383); }
  int32_t EXIF_LightSource() const { return fEXIF.EXIF_LightSource; }
  void SetEXIF_LightSource(int32_t V) { SetTracked(fEXIF.EXIF_LightSource, V, -1, 37384); }
  int32_t EXIF_Flash() const { return fEXIF.EXIF_Flash; }
  void SetEXIF_Flash(int32_t V) { SetTracked(fEXIF.EXIF_Flash, V, -1, 37385); }
  double EXIF_FocalLength() const { return fEXIF.EXIF_FocalLength; }
  void SetEXIF_FocalLength(double V) { SetTracked(fEXIF.EXIF_FocalLength, V, -1, 37386); }
  int32_t EXIF_ColorSpace() const { return fEXIF.EXIF_ColorSpace; }
  void SetEXIF_ColorSpace(int32_t V) { SetTracked(fEXIF.EXIF_ColorSpace, V, -1, 40961); }
  int32_t EXIF_ExifImageWidth() const { return fEXIF.EXIF_ExifImageWidth; }
  void SetEXIF_ExifImageWidth(int32_t V) { SetTracked(fEXIF.EXIF_ExifImageWidth, V, 0, 40962); }
  int32_t EXIF_ExifImageHeight() const { return fEXIF.EXIF_ExifImageHeight; }
  void SetEXIF_ExifImageHeight(int32_t V) { SetTracked(fEXIF.EXIF_ExifImageHeight, V, 0, 40963); }
  double EXIF_FocalPlaneXResolution() const { return fEXIF.EXIF_FocalPlaneXResolution; }
  void SetEXIF_FocalPlaneXResolution(double V) { SetTracked(fEXIF.EXIF_FocalPlaneXResolution, V, -1, 41486); }
  double EXIF_FocalPlaneYResolution() const { return fEXIF.EXIF_FocalPlaneYResolution; }
  void SetEXIF_FocalPlaneYResolution(double V) { SetTracked(fEXIF.EXIF_FocalPlaneYResolution, V, -1, 41487); }
  int32_t EXIF_FocalPlaneResolutionUnit() const { return fEXIF.EXIF_FocalPlaneResolutionUnit; }
  void SetEXIF_FocalPlaneResolutionUnit(int32_t V) { SetTracked(fEXIF.EXIF_FocalPlaneResolutionUnit, V, -1, 41488); }
  double EXIF_ExposureIndex() const { return fEXIF.EXIF_ExposureIndex; }
  void SetEXIF_ExposureIndex(double V) { SetTracked(fEXIF.EXIF_ExposureIndex, V, -1, 41493); }
  int32_t EXIF_SensingMethod() const { return fEXIF.EXIF_SensingMethod; }
  void SetEXIF_SensingMethod(int32_t V) { SetTracked(fEXIF.EXIF_SensingMethod, V, -1, 41495); }
  int32_t EXIF_FileSource() const { return fEXIF.EXIF_FileSource; }
  void SetEXIF_FileSource(int32_t V) { SetTracked(fEXIF.EXIF_FileSource, V, -1, 41728); }
  int32_t EXIF_SceneType() const { return fEXIF.EXIF_SceneType; }
  void SetEXIF_SceneType(int32_t V) { SetTracked(fEXIF.EXIF_SceneType, V, -1, 41729); }

  // The tracked values as one block, for code that copies or streams them
  // as they are (no setter runs, EXIF_Tags is not touched).
  const TIOEXIFTrackedValues& EXIF_TrackedValues() const { return fEXIF; }
  void SetEXIF_TrackedValues(const TIOEXIFTrackedValues& Values) { fEXIF = Values; }

  // ---- EXIF text, date and GPS forms (the EXIF field unit) ----

  // Counts the filled fields; EXIF_HasEXIFData := at least 5 of 15.
  void CheckHasEXIFData();
  // Renews EXIF_Bitmap from the owner's image; nothing without an owner image.
  void UpdateEXIFThumbnail(int32_t Width, int32_t Height, TResampleFilter ResampleFilter, bool MaintainAspectRatio);
  void AdjustGPSCoordinates();
  TDateTime EXIF_DateTime2() const;
  void SetEXIF_DateTime2(TDateTime Value);
  TDateTime EXIF_DateTimeOriginal2() const;
  void SetEXIF_DateTimeOriginal2(TDateTime Value);
  TDateTime EXIF_DateTimeDigitized2() const;
  void SetEXIF_DateTimeDigitized2(TDateTime Value);
  String EXIF_XResolution2() const;
  void SetEXIF_XResolution2(const String& Value);
  String EXIF_YResolution2() const;
  void SetEXIF_YResolution2(const String& Value);
  String EXIF_ExposureTime2() const;
  void SetEXIF_ExposureTime2(const String& Value);
  String EXIF_FNumber2() const;
  void SetEXIF_FNumber2(const String& Value);
  String EXIF_ShutterSpeedValue2() const;
  void SetEXIF_ShutterSpeedValue2(const String& Value);
  String EXIF_ApertureValue2() const;
  void SetEXIF_ApertureValue2(const String& Value);
  String EXIF_MaxApertureValue2() const;
  void SetEXIF_MaxApertureValue2(const String& Value);
  // Signed decimal degrees from and to degrees, minutes, seconds and reference.
  double EXIF_GPSLatitude() const;
  void SetEXIF_GPSLatitude(double Value);
  double EXIF_GPSLongitude() const;
  void SetEXIF_GPSLongitude(double Value);
  String EXIF_GPSLatitude_Str() const;
  String EXIF_GPSLongitude_Str() const;

  // ---- IPTC fields (the IPTC field unit) ----

  String ReadIPTCField(int32_t iRecNo, int32_t iFieldIndex) const;
  void ReadIPTCField(int32_t iRecNo, int32_t iFieldIndex, TStringList* Dest) const;
  void WriteIPTCField(int32_t iRecNo, int32_t iFieldIndex, const String& Value);
  void WriteIPTCField(int32_t iRecNo, int32_t iFieldIndex, const TStringList* ssValues);
  void ClearIPTCField(int32_t iRecNo, int32_t iFieldIndex);
  String GetIPTC_Photoshop(int32_t FieldID) const { return ReadIPTCField(2, FieldID); }
  void SetIPTC_Photoshop(int32_t FieldID, const String& Value) { WriteIPTCField(2, FieldID, Value); }

  // ---- Parameter stream (the parameter stream unit) ----

  void SaveToFile(const String& FileName);
  void LoadFromFile(const String& FileName, bool CheckMagicString = true);
  void SaveToStream(TStream* Stream);
  void LoadFromStream(TStream* Stream, bool CheckMagicString = true);
  // The stream reader stores fields directly, without the fan-out setters.
  friend class TIOParamsStreamReader;

  // ---- Description strings ----

  String FileTypeStr() const;
  String ImageInfoStr() const;

  // ---- Whole-record operations ----

  // Clears the chosen kinds; the empty set means all nine.
  void ResetInfo(TIEMetaInfoItems ResetItems = {});
  // The kinds present.
  TIEMetaInfoItems ContainsInfo() const;
  // The kinds the record's FileType can carry.
  TIEMetaInfoItems SupportsInfo() const;
  // Makes this record a copy of Source: every field, deep copies of the owned
  // objects; the owner, JPEG warnings and MEDIAFILE_FrameDelayTime stay. A
  // null Source (or this record) changes nothing.
  void Assign(const TIOParams* Source);
  // Copies only the encoding choices (and with IncludePDFInfo the PDF page).
  void AssignCompressionInfo(const TIOParams* Source, bool IncludePDFInfo);
  // Loading options for showing the image at DisplayWidth x DisplayHeight
  // (a size below 1 counts as missing).
  void OptimizeLoadingParams(int32_t DisplayWidth, int32_t DisplayHeight, bool AllowThumbnails);
  // Bit depth and colour-space fields for a writer of OutputFileType.
  void UpdateBitDepth(TIEPixelFormat PixelFormat, TIOFileType OutputFileType);
  // BitsPerSample and SamplesPerPixel of a pixel format.
  void SetBitDepthFromPixelFormat(TIEPixelFormat PixelFormat);

  // ---- Parameters of a file without its pixels (the I/O component's unit) ----

  bool Read(const String& FileName, TIOFileType Format);
  bool Read(const String& FileName, bool bUseExtension = true);
  bool Read(TStream* Stream, TIOFileType Format = 0);
  bool Read(const void* Buffer, int32_t BufferSize, TIOFileType Format = 0);

 private:
  TIOParams(TObject* AttachTo, bool Scratch);
  void SetTracked(double& Field, double Value, double Absent, int32_t Tag);
  void SetTracked(int32_t& Field, int32_t Value, int32_t Absent, int32_t Tag);
  void TrackTag(bool Present, int32_t Tag);
  void SetOwner(TObject* AttachTo);
  bool ActivePdfViewerPages(int32_t& PageIndex, int32_t& PageCount) const;
  TIEParamsImage* OwnerImage() const;
  void ResetOwnerSize();
  void CopyTagsHandler(const TIETagsHandler* Source);
  void MergePendingXMP();
  void CopyEXIF(const TIOParams& Source);
  void CopyPhotoshopSourceData(const TIOParams& Source);

  // Owner, borrowed: an I/O component (both set) or a bitmap.
  TIEParamsOwner* fOwner = nullptr;
  TVazuzAdIO* fVazuzAdIO = nullptr;
  TIEParamsImage* fOwnerImage = nullptr;

  int32_t fWidth = 0, fHeight = 0;
  int32_t fDpiX = 0, fDpiY = 0;
  std::vector<TRGB> fColorMap;
  int32_t fImageIndex = 0, fImageCount = 0;
  int32_t fTIFF_ImageIndex = 0, fGIF_ImageIndex = 0, fICO_ImageIndex = 0, fCUR_ImageIndex = 0;
  int32_t fTIFF_ImageCount = 0, fGIF_ImageCount = 0, fAVI_FrameCount = 0, fMEDIAFILE_FrameCount = 0;
  bool fGetThumbnail = false;
  bool fJPEG_GetExifThumbnail = false;
  bool fEnableAdjustOrientation = false;
  double fImageQuality = 0.8;
  int32_t fTIFF_Orientation = 1;
  TIEDicomCompression fDICOM_Compression = iedcUncompressed;
  AnsiString fXMP_Info;
  bool fPendingXMPMerge = false;
  bool fScratch = false;  // TIOParams(TScratch): resets skip the clock
  TIOEXIFTrackedValues fEXIF;

  std::unique_ptr<TIEDictionary> fDict;
  std::unique_ptr<TIEMarkerList> fJPEG_MarkerList;
  std::unique_ptr<TIEIPTCInfoList> fIPTC_Info;
  std::unique_ptr<TStringList> fGIF_Comments, fPXM_Comments, fPNG_TextKeys, fPNG_TextValues, fPNG_Chunks;
  std::unique_ptr<TIEVazuzAdAnnot> fVazuzAdAnnot;
  std::unique_ptr<TIEDicomTags> fDICOM_Tags;
  std::unique_ptr<TIEImagingAnnot> fImagingAnnot;
  std::unique_ptr<TIEICC> fInputICCProfile, fDefaultICCProfile, fOutputICCProfile;
  // The thumbnail cache: EXIF_Bitmap fills it from the pending thumbnail.
  mutable std::unique_ptr<TIEParamsImage> fEXIF_Bitmap;
  mutable std::shared_ptr<const TIEPendingExifThumbnail> fEXIF_PendingThumbnail;
  std::unique_ptr<TStream> fTIFF_PhotoshopImageSourceData;
  std::unique_ptr<TIETagsHandler, TIETagsHandlerFree> fEXIF_MakerNote;
};
