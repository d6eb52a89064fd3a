// TIFF metadata reading: a page's tags, and those of its EXIF, GPS and
// interoperability directories, onto its TIOParams.
#include "imaging/metadata/tiff_metadata.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/exif_fields.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/tiff_annotations.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/metadata/tags_handler.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr double kCentimetresPerInch = 2.54;

// Answers as a directory without tags for a sub-directory the page lacks.
TIETIFFIFDReader& OrEmpty(TIETIFFIFDReader* IFD) {
  static thread_local TIETIFFIFDReader empty;
  return IFD != nullptr ? *IFD : empty;
}

AnsiString Text(TIETIFFIFDReader& IFD, uint16_t Tag) { return IFD.ReadString(Tag, true); }

int64_t ValueCount(TIETIFFIFDReader& IFD, uint16_t Tag) {
  const int32_t i = IFD.FindTAG(Tag);
  return i < 0 ? 0 : IFD.GetDataNum(i);
}

// Value idx of an array tag; a value the tag does not hold is as absent as
// the tag itself, so a two-value SubjectArea does not grow zeros.
int32_t IndexedInteger(TIETIFFIFDReader& IFD, uint16_t Tag, int32_t idx, int32_t def) {
  if (idx >= ValueCount(IFD, Tag)) return def;
  return int32_t(IFD.ReadInteger(Tag, idx, def));
}

// Text and undefined bytes are no numbers: a position some camera wrote as
// text ("52,00000,50,...") reads as absent rather than as garbage.
bool HoldsNumbers(TIETIFFIFDReader& IFD, uint16_t Tag) {
  const int32_t i = IFD.FindTAG(Tag);
  if (i < 0) return false;
  const uint16_t type = IFD.GetDataType(i);
  return type != ttAscii && type != ttUndefined;
}

double IndexedRational(TIETIFFIFDReader& IFD, uint16_t Tag, int32_t idx, double def) {
  if (idx >= ValueCount(IFD, Tag) || !HoldsNumbers(IFD, Tag)) return def;
  return IFD.ReadRational(Tag, idx, def);
}

double IndexedURational(TIETIFFIFDReader& IFD, uint16_t Tag, int32_t idx, double def) {
  if (idx >= ValueCount(IFD, Tag) || !HoldsNumbers(IFD, Tag)) return def;
  return IFD.ReadURational(Tag, idx, def);
}

int32_t Integer(TIETIFFIFDReader& IFD, uint16_t Tag, int32_t def) { return int32_t(IFD.ReadInteger(Tag, 0, def)); }

// The tag's value as a byte block; empty when absent or out of the stream.
std::vector<uint8_t> Bytes(TIETIFFIFDReader& IFD, uint16_t Tag) {
  if (IFD.FindTAG(Tag) < 0) return {};
  return IFD.ReadRawDataAsArrayOfByte(Tag);
}

void ReadBasicValues(const TTIFFMetadataSource& Src, TIETIFFIFDReader& Main, TIOParams* P) {
  P->BitsPerSample = Src.BitsPerSample;
  P->SamplesPerPixel = Src.SamplesPerPixel;
  P->SetWidth(Src.ImageWidth);
  P->SetHeight(Src.ImageHeight);
  P->OriginalWidth = Src.ImageWidth;
  P->OriginalHeight = Src.ImageHeight;
  P->TIFF_BigTIFF = Main.IsBigTIFF;
  P->TIFF_ByteOrder = Src.LittleEndian ? ioLittleEndian : ioBigEndian;
  P->SetImageCount(Src.numi);
  P->SetTIFF_Orientation(Src.Orientation);
  TIOTIFFCompression compression = TIFFCompressionFromTag(Src.Compression);
  if (compression == ioTIFF_G3FAX2D && (Src.T4Options & 1) == 0) compression = ioTIFF_G3FAX1D;
  P->TIFF_Compression = compression;
  P->TIFF_PhotometInterpret = TIFFPhotometricFromTag(Src.PhotometricInterpretation);
  P->TIFF_PlanarConf = Src.PlanarConfiguration;
  P->TIFF_DocumentName = Text(Main, kTagDocumentName);
  P->TIFF_ImageDescription = Text(Main, kTagImageDescription);
  P->TIFF_PageName = Text(Main, kTagPageName);
  P->TIFF_PageNumber = IndexedInteger(Main, kTagPageNumber, 0, 0);
  P->TIFF_PageCount = IndexedInteger(Main, kTagPageNumber, 1, 0);
  P->TIFF_FillOrder = Src.FillOrder;
  P->TIFF_NewSubfileType = Integer(Main, kTagNewSubfileType, 0);
}

void ReadMainEXIFValues(const TTIFFMetadataSource& Src, TIETIFFIFDReader& Main, TIOParams* P) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  P->EXIF_ImageDescription = P->TIFF_ImageDescription;
  P->EXIF_Make = Text(Main, kTagMake);
  P->EXIF_Model = Text(Main, kTagModel);
  P->EXIF_DateTime = Text(Main, kTagDateTime);
  P->SetEXIF_Orientation(Src.Orientation);
  if (Main.FindTAG(kTagOrientation) < 0) {
    // No orientation tag: EXIF says "absent" with 0, while TIFF_Orientation
    // keeps its default of 1, the upright image, for whoever turns pixels.
    TIOEXIFTrackedValues values = P->EXIF_TrackedValues();
    values.EXIF_Orientation = 0;
    P->SetEXIF_TrackedValues(values);
  }
  P->SetEXIF_XResolution(Main.ReadRational(kTagXResolution, 0, settings->DefaultDpiX()));
  P->SetEXIF_YResolution(Main.ReadRational(kTagYResolution, 0, settings->DefaultDpiY()));
  P->EXIF_ResolutionUnit = Integer(Main, kTagResolutionUnit, 2);
  P->EXIF_Software = Src.Software;
  P->EXIF_XPRating = Integer(Main, 18246, -1);
  P->EXIF_XPTitle = Main.ReadWideString(40091);
  P->EXIF_XPComment = Main.ReadWideString(40092);
  P->EXIF_XPAuthor = Main.ReadWideString(40093);
  P->EXIF_XPKeywords = Main.ReadWideString(40094);
  P->EXIF_XPSubject = Main.ReadWideString(40095);
  P->EXIF_Artist = Text(Main, kTagArtist);
  for (int32_t i = 0; i < 2; ++i) P->EXIF_WhitePoint[i] = IndexedRational(Main, kTagWhitePoint, i, -1);
  P->EXIF_YCbCrPositioning = Integer(Main, kTagYCbCrPositioning, -1);
  for (int32_t i = 0; i < 6; ++i)
    P->EXIF_PrimaryChromaticities[i] = IndexedRational(Main, kTagPrimaryChromaticities, i, -1);
  for (int32_t i = 0; i < 3; ++i) P->EXIF_YCbCrCoefficients[i] = IndexedRational(Main, kTagYCbCrCoefficients, i, -1);
  for (int32_t i = 0; i < 6; ++i)
    P->EXIF_ReferenceBlackWhite[i] = IndexedRational(Main, kTagReferenceBlackWhite, i, -1);
  P->EXIF_Copyright = Text(Main, kTagCopyright);
}

void ReadEXIFDirectoryValues(TIETIFFIFDReader& Exif, TIOParams* P) {
  // Some phones store the camera's make and model in the EXIF directory
  // instead of the main one; the main directory's values win when they say
  // anything.
  if (IEExifTextIsBlank(P->EXIF_Make)) {
    if (AnsiString make = Text(Exif, kTagMake); !make.empty()) P->EXIF_Make = std::move(make);
  }
  if (IEExifTextIsBlank(P->EXIF_Model)) {
    if (AnsiString model = Text(Exif, kTagModel); !model.empty()) P->EXIF_Model = std::move(model);
  }
  P->SetEXIF_ExposureTime(Exif.ReadRational(33434, 0, -1));
  P->SetEXIF_FNumber(Exif.ReadRational(33437, 0, -1));
  P->SetEXIF_ExposureProgram(Integer(Exif, 34850, -1));
  for (int32_t i = 0; i < 2; ++i) P->EXIF_ISOSpeedRatings[i] = IndexedInteger(Exif, 34855, i, 0);
  P->EXIF_ExifVersion = Text(Exif, 36864);
  P->EXIF_DateTimeOriginal = Text(Exif, 36867);
  P->EXIF_DateTimeDigitized = Text(Exif, 36868);
  P->SetEXIF_CompressedBitsPerPixel(Exif.ReadRational(37122, 0, 0));
  P->SetEXIF_ShutterSpeedValue(Exif.ReadRational(37377, 0, -1));
  P->SetEXIF_ApertureValue(Exif.ReadRational(37378, 0, -1));
  P->SetEXIF_BrightnessValue(Exif.ReadRational(37379, 0, -1000));
  P->SetEXIF_ExposureBiasValue(Exif.ReadRational(37380, 0, -1000));
  P->SetEXIF_MaxApertureValue(Exif.ReadRational(37381, 0, -1000));
  P->SetEXIF_SubjectDistance(Exif.ReadRational(37382, 0, -1));
  P->SetEXIF_MeteringMode(Integer(Exif, 37383, -1));
  P->SetEXIF_LightSource(Integer(Exif, 37384, -1));
  P->SetEXIF_Flash(Integer(Exif, 37385, -1));
  P->SetEXIF_FocalLength(Exif.ReadRational(37386, 0, -1));
  P->EXIF_SubsecTime = Text(Exif, 37520);
  P->EXIF_SubsecTimeOriginal = Text(Exif, 37521);
  P->EXIF_SubsecTimeDigitized = Text(Exif, 37522);
  P->EXIF_FlashPixVersion = Text(Exif, 40960);
  P->SetEXIF_ColorSpace(Integer(Exif, 40961, -1));
  P->SetEXIF_ExifImageWidth(Integer(Exif, 40962, 0));
  P->SetEXIF_ExifImageHeight(Integer(Exif, 40963, 0));
  P->EXIF_RelatedSoundFile = Text(Exif, 40964);
  P->SetEXIF_FocalPlaneXResolution(Exif.ReadRational(41486, 0, -1));
  P->SetEXIF_FocalPlaneYResolution(Exif.ReadRational(41487, 0, -1));
  P->SetEXIF_FocalPlaneResolutionUnit(Integer(Exif, 41488, -1));
  P->SetEXIF_ExposureIndex(Exif.ReadRational(41493, 0, -1));
  P->SetEXIF_SensingMethod(Integer(Exif, 41495, -1));
  P->SetEXIF_FileSource(Integer(Exif, 41728, -1));
  P->SetEXIF_SceneType(Integer(Exif, 41729, -1));
  P->EXIF_ExposureMode = Integer(Exif, 41986, -1);
  P->EXIF_WhiteBalance = Integer(Exif, 41987, -1);
  P->EXIF_DigitalZoomRatio = Exif.ReadRational(41988, 0, -1);
  P->EXIF_FocalLengthIn35mmFilm = Integer(Exif, 41989, -1);
  P->EXIF_SceneCaptureType = Integer(Exif, 41990, -1);
  P->EXIF_GainControl = Integer(Exif, 41991, -1);
  P->EXIF_Contrast = Integer(Exif, 41992, -1);
  P->EXIF_Saturation = Integer(Exif, 41993, -1);
  P->EXIF_Sharpness = Integer(Exif, 41994, -1);
  P->EXIF_SubjectDistanceRange = Integer(Exif, 41996, -1);
  P->EXIF_ImageUniqueID = Text(Exif, 42016);
  P->EXIF_CameraOwnerName = Text(Exif, 42032);
  P->EXIF_BodySerialNumber = Text(Exif, 42033);
  P->EXIF_LensMake = Text(Exif, 42035);
  P->EXIF_LensModel = Text(Exif, 42036);
  P->EXIF_LensSerialNumber = Text(Exif, 42037);
  P->EXIF_Gamma = Exif.ReadRational(42240, 0, -1);
  for (int32_t i = 0; i < 4; ++i) P->EXIF_SubjectArea[i] = IndexedInteger(Exif, 37396, i, -1);
  P->EXIF_SubjectLocationX = IndexedInteger(Exif, 41492, 0, -1);
  P->EXIF_SubjectLocationY = IndexedInteger(Exif, 41492, 1, -1);
}

// Degrees (signed), minutes and seconds (unsigned) of a GPS position tag.
void ReadGPSPosition(TIETIFFIFDReader& Gps, uint16_t Tag, double& Degrees, double& Minutes, double& Seconds) {
  Degrees = IndexedRational(Gps, Tag, 0, 0);
  Minutes = IndexedURational(Gps, Tag, 1, 0);
  Seconds = IndexedURational(Gps, Tag, 2, 0);
}

void ReadGPSValues(TIETIFFIFDReader& Gps, TIOParams* P) {
  std::vector<int64_t> version;
  Gps.ReadArrayIntegers(version, 0);
  std::vector<uint8_t> versionBytes;
  for (int64_t v : version) {
    if ((v & 0xFF) == 0) break;
    versionBytes.push_back(uint8_t(v & 0xFF));
  }
  P->EXIF_GPSVersionID = GPSVersionToString(versionBytes);
  P->EXIF_GPSVersionAbsent = version.empty();
  P->EXIF_GPSLatitudeRef = Text(Gps, 1);
  ReadGPSPosition(Gps, 2, P->EXIF_GPSLatitudeDegrees, P->EXIF_GPSLatitudeMinutes, P->EXIF_GPSLatitudeSeconds);
  P->EXIF_GPSLongitudeRef = Text(Gps, 3);
  ReadGPSPosition(Gps, 4, P->EXIF_GPSLongitudeDegrees, P->EXIF_GPSLongitudeMinutes, P->EXIF_GPSLongitudeSeconds);
  // An altitude the file does not give stays absent: a write must not
  // invent "0 m above sea level" for it.
  const int64_t altitudeRef = Gps.ReadInteger(5, 0, -1);
  P->EXIF_GPSAltitudeRef = altitudeRef < 0 ? AnsiString() : std::to_string(altitudeRef);
  P->EXIF_GPSAltitude = Gps.ReadRational(6, 0, 0);
  // -1 for a time the file does not give, so that no write invents one.
  P->EXIF_GPSTimeStampHour = IndexedRational(Gps, 7, 0, -1);
  P->EXIF_GPSTimeStampMinute = IndexedRational(Gps, 7, 1, -1);
  P->EXIF_GPSTimeStampSecond = IndexedRational(Gps, 7, 2, -1);
  P->EXIF_GPSSatellites = Text(Gps, 8);
  P->EXIF_GPSStatus = Text(Gps, 9);
  P->EXIF_GPSMeasureMode = Text(Gps, 10);
  P->EXIF_GPSDOP = Gps.ReadRational(11, 0, 0);
  P->EXIF_GPSSpeedRef = Text(Gps, 12);
  P->EXIF_GPSSpeed = Gps.ReadRational(13, 0, 0);
  P->EXIF_GPSTrackRef = Text(Gps, 14);
  P->EXIF_GPSTrack = Gps.ReadRational(15, 0, 0);
  P->EXIF_GPSImgDirectionRef = Text(Gps, 16);
  P->EXIF_GPSImgDirection = Gps.ReadRational(17, 0, 0);
  P->EXIF_GPSMapDatum = Text(Gps, 18);
  P->EXIF_GPSDestLatitudeRef = Text(Gps, 19);
  ReadGPSPosition(Gps, 20, P->EXIF_GPSDestLatitudeDegrees, P->EXIF_GPSDestLatitudeMinutes,
                  P->EXIF_GPSDestLatitudeSeconds);
  P->EXIF_GPSDestLongitudeRef = Text(Gps, 21);
  ReadGPSPosition(Gps, 22, P->EXIF_GPSDestLongitudeDegrees, P->EXIF_GPSDestLongitudeMinutes,
                  P->EXIF_GPSDestLongitudeSeconds);
  P->EXIF_GPSDestBearingRef = Text(Gps, 23);
  P->EXIF_GPSDestBearing = Gps.ReadRational(24, 0, 0);
  P->EXIF_GPSDestDistanceRef = Text(Gps, 25);
  P->EXIF_GPSDestDistance = Gps.ReadRational(26, 0, 0);
  P->EXIF_GPSDateStamp = Text(Gps, 29);
  P->AdjustGPSCoordinates();
}

// A double turned into a 32-bit integer toward zero; values outside the
// range (hostile positions) saturate instead of overflowing.
int32_t TruncClamped(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(std::trunc(v));
}

// A centimetre resolution becomes inches here, once: the DPI and the EXIF
// resolutions both end in dots per inch, the unit keeps the file's value.
void ApplyResolution(TIETIFFIFDReader& Main, TIOParams* P) {
  const double factor = P->EXIF_ResolutionUnit == 3 ? kCentimetresPerInch : 1;
  const double x = P->EXIF_XResolution() * factor;
  const double y = P->EXIF_YResolution() * factor;
  P->UpdateDpi(x, y);
  TIOEXIFTrackedValues values = P->EXIF_TrackedValues();
  values.EXIF_XResolution = x;
  values.EXIF_YResolution = y;
  P->SetEXIF_TrackedValues(values);
  P->TIFF_XPos = TruncClamped(Main.ReadRational(kTagXPosition, 0, 0) * factor);
  P->TIFF_YPos = TruncClamped(Main.ReadRational(kTagYPosition, 0, 0) * factor);
}

// The terminator the writers put after a comment is not part of it; without
// this every save and load would add one more.
String WithoutTrailingNuls(String Text) {
  while (!Text.isEmpty() && Text.back() == QChar(0)) Text.chop(1);
  return Text;
}

}  // namespace

void ReadTIFFMetadata(const TTIFFMetadataSource& Source, TIOParams* IOParams) {
  if (IOParams == nullptr) return;
  TIETIFFIFDReader& main = OrEmpty(Source.MainIFD);
  TIETIFFIFDReader& exif = OrEmpty(Source.ExifIFD);
  TIETIFFIFDReader& gps = OrEmpty(Source.GpsIFD);
  TIETIFFIFDReader& interop = OrEmpty(Source.InteropIFD);
  TIOParams* P = IOParams;

  if (P->GetMetaData) {
    ReadTIFFIPTC(&main, P);
    ReadTIFFXMP(&main, P);
  }
  P->TIFF_PhotoshopImageResources = Bytes(main, kTagPhotoshop);
  P->SetTIFF_PhotoshopImageSourceData(main.FindTAG(kTagPhotoshopSource) >= 0
                                          ? main.ReadRawDataAsStream(kTagPhotoshopSource)
                                          : nullptr);
  ReadTIFFImagingAnnotations(&main, P);
  ReadTIFFAnnotationObjects(&main, P);
  ReadTIFFICCProfile(&main, P);

  ReadBasicValues(Source, main, P);
  ReadMainEXIFValues(Source, main, P);
  ReadEXIFDirectoryValues(exif, P);
  ReadTIFFUserComment(&exif, P);
  ReadTIFFMakerNote(&exif, P->EXIF_MakerNote());
  if (gps.NumTags > 0) ReadGPSValues(gps, P);
  P->EXIF_InteropIndex = Text(interop, 1);
  P->EXIF_InteropVersion = Text(interop, 2);

  P->FreeColorMap();
  if (Source.ColorMap_Num > 0 && Source.ColorMap != nullptr) P->InitColorMap(Source.ColorMap_Num, Source.ColorMap);

  ApplyResolution(main, P);
}

TIOTIFFCompression TIFFCompressionFromTag(int32_t Value) {
  switch (Value) {
    case 1: return ioTIFF_UNCOMPRESSED;
    case 2: return ioTIFF_CCITT1D;
    case 3: return ioTIFF_G3FAX2D;
    case 4: return ioTIFF_G4FAX;
    case 5: return ioTIFF_LZW;
    case 6: return ioTIFF_OLDJPEG;
    case 7: return ioTIFF_JPEG;
    case 8: return ioTIFF_DEFLATE;
    case 32773: return ioTIFF_PACKBITS;
    case 32946: return ioTIFF_ZIP;
    default: return ioTIFF_UNKNOWN;
  }
}

TIOTIFFPhotometInterpret TIFFPhotometricFromTag(int32_t Value) {
  switch (Value) {
    case 1: return ioTIFF_BLACKISZERO;
    case 2: return ioTIFF_RGB;
    case 3: return ioTIFF_RGBPALETTE;
    case 4: return ioTIFF_TRANSPMASK;
    case 5: return ioTIFF_CMYK;
    case 6: return ioTIFF_YCBCR;
    case 8: return ioTIFF_CIELAB;
    default: return ioTIFF_WHITEISZERO;
  }
}

void ReadTIFFIPTC(TIETIFFIFDReader* IFD, TIOParams* IOParams) {
  if (IFD == nullptr || IOParams == nullptr) return;
  IOParams->IPTC_Info()->Clear();
  if (IFD->FindTAG(kTagIPTC) < 0) return;
  // The IPTC tag is often typed LONG: its length in bytes, not its count.
  const int32_t i = IFD->FindTAG(kTagIPTC);
  const int64_t length = IFD->GetDataLengthInBytes(i);
  const int64_t available = IFD->Stream != nullptr ? IFD->Stream->Size() : 0;
  if (length <= 0 || length > available || IFD->IsValueInEntry(i)) return;
  std::vector<uint8_t> buffer(static_cast<size_t>(length));
  IFD->Stream->SetPosition(IFD->StreamBase + IFD->GetDataPos(i));
  const int64_t got = IFD->Stream->Read(buffer.data(), length);
  if (got > 0) IOParams->IPTC_Info()->LoadFromStandardBuffer(buffer.data(), int32_t(got));
}

void ReadTIFFXMP(TIETIFFIFDReader* IFD, TIOParams* IOParams) {
  if (IFD == nullptr || IOParams == nullptr) return;
  IOParams->SetXMP_Info(AnsiString());
  const int32_t i = IFD->FindTAG(kTagXMP);
  if (i < 0 || IFD->GetDataNum(i) <= 0) return;
  const uint16_t type = IFD->GetDataType(i);
  if (type != ttByte && type != ttUndefined) return;
  if (IFD->IsValueInEntry(i)) {
    IOParams->SetXMP_Info(IFD->ReadString(kTagXMP, false));
    return;
  }
  const std::vector<uint8_t> bytes = IFD->ReadRawDataAsArrayOfByte(kTagXMP);
  IOParams->SetXMP_Info(AnsiString(bytes.begin(), bytes.end()));
}

void ReadTIFFImagingAnnotations(TIETIFFIFDReader* IFD, TIOParams* IOParams) {
  if (IFD == nullptr || IOParams == nullptr || IFD->FindTAG(kTagImagingAnnot) < 0) return;
  const std::vector<uint8_t> bytes = IFD->ReadRawDataAsArrayOfByte(kTagImagingAnnot);
  IOParams->ImagingAnnot()->LoadFromStandardBuffer(bytes.data(), int32_t(bytes.size()));
}

void ReadTIFFAnnotationObjects(TIETIFFIFDReader* IFD, TIOParams* IOParams) {
  if (IFD == nullptr || IOParams == nullptr) return;
  const int32_t tag = IEGetGlobalSettings()->ObjectsTIFFTag();
  if (tag < 0 || tag > 0xFFFF || IFD->FindTAG(uint16_t(tag)) < 0) return;
  const std::vector<uint8_t> bytes = IFD->ReadRawDataAsArrayOfByte(uint16_t(tag));
  IOParams->VazuzAdAnnot()->LoadFromBuffer(bytes.data(), int32_t(bytes.size()));
}

void ReadTIFFICCProfile(TIETIFFIFDReader* IFD, TIOParams* IOParams) {
  if (IFD == nullptr || IOParams == nullptr || IFD->FindTAG(kTagICC) < 0) return;
  const std::vector<uint8_t> bytes = IFD->ReadRawDataAsArrayOfByte(kTagICC);
  IOParams->InputICCProfile()->LoadFromBuffer(bytes.data(), int32_t(bytes.size()));
}

void ReadTIFFMakerNote(TIETIFFIFDReader* IFD, TIETagsHandler* Handler) {
  if (Handler == nullptr) return;
  Handler->Clear();
  const TIEEXIFMakerNotesHandling handling = IEGetGlobalSettings()->EXIFMakerNotesHandling();
  if (handling == iemhDiscard || IFD == nullptr || IFD->Stream == nullptr) return;
  const int32_t i = IFD->FindTAG(kTagMakerNote);
  if (i < 0) return;
  const int64_t count = IFD->GetDataNum(i);
  const int64_t size = IFD->Stream->Size();
  if (count <= 0 || count > INT32_MAX) return;
  // A note short enough to sit in its entry has nothing to decode.
  if (IFD->IsValueInEntry(i)) return;
  const int64_t at = IFD->StreamBase + IFD->GetDataPos(i);
  if (at < 0 || at + count > size) return;
  IFD->Stream->SetPosition(at);
  if (handling == iemhMaintainRawOnly) {
    if (count > 1) Handler->ReadFromStreamUnparse(IFD->Stream, int32_t(count));
    return;
  }
  // A note whose layout is not known (most phones') keeps its raw bytes under
  // every setting but iemhDiscard: the writer passes it on as it was instead
  // of dropping it from every file the image is saved to.
  Handler->ReadFromStream(IFD->Stream, int32_t(count), IFD->LittleEndian, at, false);
}

void ReadTIFFUserComment(TIETIFFIFDReader* IFD, TIOParams* IOParams) {
  if (IOParams == nullptr) return;
  const AnsiString value = IFD != nullptr ? IFD->ReadString(kTagUserComment, false) : AnsiString();
  if (value.size() < 9) {
    IOParams->EXIF_UserCommentCode.assign(kExifUserCommentUNICODE, 8);
    IOParams->EXIF_UserComment.clear();
    return;
  }
  const AnsiString code = value.substr(0, 8);
  const char* rest = value.data() + 8;
  const size_t n = value.size() - 8;
  if (std::memcmp(code.data(), kExifUserCommentUNICODE, 8) == 0) {
    // UTF-16 in the block's byte order, as EXIF and exiftool take it, unless
    // the bytes plainly say otherwise: writers of little-endian comments in
    // big-endian blocks are common, and Latin text then has its zero bytes
    // on the other side. An odd last byte is a character with a zero high
    // byte.
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t k = 0; k + 1 < n; k += 2) {
      zeroEven += rest[k] == 0 ? 1 : 0;
      zeroOdd += rest[k + 1] == 0 ? 1 : 0;
    }
    const bool little = zeroOdd != zeroEven ? zeroOdd > zeroEven : IFD == nullptr || IFD->LittleEndian;
    String text;
    text.reserve(qsizetype((n + 1) / 2));
    for (size_t k = 0; k < n; k += 2) {
      const uint16_t first = uint8_t(rest[k]);
      const uint16_t second = k + 1 < n ? uint8_t(rest[k + 1]) : 0;
      text.append(QChar(char16_t(little ? first | (second << 8) : (first << 8) | second)));
    }
    IOParams->EXIF_UserCommentCode = code;
    IOParams->EXIF_UserComment = WithoutTrailingNuls(text);
  } else if (std::memcmp(code.data(), kExifUserCommentASCII, 8) == 0 ||
             std::memcmp(code.data(), kExifUserCommentJIS, 8) == 0 ||
             std::memcmp(code.data(), kExifUserCommentUndefined, 8) == 0) {
    IOParams->EXIF_UserCommentCode = code;
    IOParams->EXIF_UserComment = WithoutTrailingNuls(AnsiToString(rest, n));
  } else {
    IOParams->EXIF_UserCommentCode.assign(kExifUserCommentUndefined, 8);
    IOParams->EXIF_UserComment = WithoutTrailingNuls(AnsiToString(value));
  }
}

AnsiString GPSVersionToString(const std::vector<uint8_t>& Bytes) {
  static const std::vector<uint8_t> kDefaultVersion = {2, 2, 0, 0};
  const std::vector<uint8_t>& b = Bytes.empty() ? kDefaultVersion : Bytes;
  AnsiString s;
  for (uint8_t v : b) {
    if (!s.empty()) s += '.';
    s += std::to_string(v);
  }
  return s;
}
