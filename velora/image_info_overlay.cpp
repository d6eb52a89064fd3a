#include "velora/image_info_overlay.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_fields.h"
#include "imaging/metadata/iptc_record_list.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/sysutils.h"
#include "suite/suite_helpers.h"
#include "viewer/core/metadata_value_texts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

using TValue = std::optional<String>;

String Ansi(const AnsiString& Text) { return AnsiToString(Text); }

const TIOParams* P(const TImageInfoSource& S) { return S.Params; }

// A value of the parameters; empty while none were read.
template <class F>
TValue FromParams(const TImageInfoSource& S, F Get) {
  if (P(S) == nullptr) return String();
  return Get(*P(S));
}

TValue FileTime(const TImageInfoSource& S, int Which) {
  TDateTime created = 0, accessed = 0, written = 0;
  if (!GetSuiteFileTimes(S.Path, created, accessed, written)) return std::nullopt;
  const TDateTime t = Which == 0 ? accessed : Which == 1 ? created : written;
  return FormatDateTime(QStringLiteral("yyyymmdd hh.nn.ss"), t);
}

String Fixed(double Value, int Decimals) { return Trim(PaddedFixedText(Value, 0, Decimals)); }

TValue Iptc(const TImageInfoSource& S, int DataSet) {
  if (P(S) == nullptr || P(S)->IPTC_Info() == nullptr) return String();
  const TIEIPTCInfoList* iptc = P(S)->IPTC_Info();
  for (int32_t i = 0; i < iptc->Count(); ++i)
    if (iptc->RecordNumber(i) == 2 && iptc->DataSet(i) == DataSet) return IEIPTCText(*iptc, i);
  return String();
}

#define IPTC_TOKEN(token, item, caption, set) \
  {token, item, "IPTC", caption, [](const TImageInfoSource& S) { return Iptc(S, set); }}

}  // namespace

String ImageInfoDateText(const String& ExifDateTime) {
  String t = ExifDateTime;
  for (int i = 0; i < 2; ++i) {
    const qsizetype at = t.indexOf(u':');
    if (at >= 0) t.remove(at, 1);
  }
  t.replace(u':', u'.');
  return t;
}

std::optional<String> ImageInfoGpsText(const TIOParams& Params) {
  const auto n = [](double v) { return Trim(GeneralNumberText(v)); };
  const String latD = n(Params.EXIF_GPSLatitudeDegrees), latM = n(Params.EXIF_GPSLatitudeMinutes),
               latS = n(Params.EXIF_GPSLatitudeSeconds);
  const String lonD = n(Params.EXIF_GPSLongitudeDegrees), lonM = n(Params.EXIF_GPSLongitudeMinutes),
               lonS = n(Params.EXIF_GPSLongitudeSeconds);
  const String latRef = Trim(Ansi(Params.EXIF_GPSLatitudeRef)), lonRef = Trim(Ansi(Params.EXIF_GPSLongitudeRef));
  const String zero = QStringLiteral("0");
  if ((latS != zero && lonS != zero) || (latD == zero && latS == zero) || (lonD == zero && lonS == zero))
    return latD + u' ' + latM + u' ' + latS + latRef + u',' + lonD + u' ' + lonM + u' ' + lonS + lonRef;
  if (latS == zero && lonS == zero) return latD + u' ' + latM + latRef + u',' + lonD + u' ' + lonM + lonRef;
  // One side with seconds and the other without: the full form still says
  // where the picture was taken, so it is shown rather than the bare token.
  return latD + u' ' + latM + u' ' + latS + latRef + u',' + lonD + u' ' + lonM + u' ' + lonS + lonRef;
}

const std::vector<TImageInfoToken>& ImageInfoTokens() {
  static const std::vector<TImageInfoToken> tokens = {
      {"<File Name>", "Filename1", "", "File Name",
       [](const TImageInfoSource& S) -> TValue { return FileNameWithoutExt(S.Path); }},
      {"<Folder>", "Folder1", "", "Folder",
       [](const TImageInfoSource& S) -> TValue { return QFileInfo(QFileInfo(S.Path).path()).fileName(); }},
      {"<Path>", "Path1", "", "Path",
       [](const TImageInfoSource& S) -> TValue {
         String folder = QFileInfo(S.Path).path();
         if (!folder.endsWith(u'/')) folder += u'/';
         return folder;
       }},
      {"<Extension>", "Extension1", "", "Extension",
       [](const TImageInfoSource& S) -> TValue {
         const String suffix = QFileInfo(S.Path).suffix();
         return suffix.isEmpty() ? String() : u'.' + suffix;
       }},
      {"<Full Path>", "FullPath1", "", "Full Path", [](const TImageInfoSource& S) -> TValue { return S.Path; }},
      {"<Accessed Date>", "Accesseddate1", "", "Accessed Date",
       [](const TImageInfoSource& S) { return FileTime(S, 0); }},
      {"<Creation Date>", "CreationDate1", "", "Creation Date",
       [](const TImageInfoSource& S) { return FileTime(S, 1); }},
      {"<Modified Date>", "ModifiedDate1", "", "Modified Date",
       [](const TImageInfoSource& S) { return FileTime(S, 2); }},
      {"<Size>", "Size1", "", "Size",
       [](const TImageInfoSource& S) -> TValue {
         return FormatByteSize(GetFileSizeText(S.Path).toLongLong(), sfAuto, 2);
       }},
      {"<Position>", "Position1", "", "Position", [](const TImageInfoSource& S) -> TValue { return S.PositionInfo; }},
      {"<Image Pixel X Dimension>", "PixelXDimension1", "Image", "Pixel X Dimension",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return String::number(p.Width()); });
       }},
      {"<Image Pixel Y Dimension>", "PixelYDimension1", "Image", "Pixel Y Dimension",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return String::number(p.Height()); });
       }},
      {"<Megapixels>", "Megapixels1", "Image", "Megapixels",
       [](const TImageInfoSource& S) -> TValue {
         if (!P(S) || P(S)->Width() <= 0 || P(S)->Height() <= 0) return std::nullopt;
         return Fixed(double(P(S)->Width()) * P(S)->Height() / 1e6, 2);
       }},
      {"<Aspect Ratio>", "AspectRatio1", "Image", "Aspect Ratio",
       [](const TImageInfoSource& S) -> TValue {
         if (!P(S) || P(S)->Width() <= 0 || P(S)->Height() <= 0) return std::nullopt;
         return Fixed(double(P(S)->Width()) / P(S)->Height(), 2);
       }},
      {"<Bits Per Sample>", "BitsPerSample1", "Image", "Bits Per Sample",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return String::number(p.BitsPerSample); });
       }},
      {"<Samples Per Pixel>", "SamplesPerPixel1", "Image", "Samples Per Pixel",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return String::number(p.SamplesPerPixel); });
       }},
      {"<DPI>", "DPI1", "Image", "DPI",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return String::number(p.DpiX()); });
       }},
      {"<Image Description>", "ImageDescription1", "EXIF", "Image Description",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return Ansi(p.EXIF_ImageDescription); });
       }},
      {"<Make>", "Make1", "EXIF", "Make",
       [](const TImageInfoSource& S) { return FromParams(S, [](const TIOParams& p) { return Ansi(p.EXIF_Make); }); }},
      {"<Model>", "Model1", "EXIF", "Model",
       [](const TImageInfoSource& S) { return FromParams(S, [](const TIOParams& p) { return Ansi(p.EXIF_Model); }); }},
      {"<Orientation>", "Orientation1", "EXIF", "Orientation",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ExifOrientationText(p.EXIF_Orientation()); });
       }},
      {"<Software>", "Software1", "EXIF", "Software",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return Ansi(p.EXIF_Software); });
       }},
      {"<Date & Time>", "DateTime1", "EXIF", "Date && Time",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ImageInfoDateText(Ansi(p.EXIF_DateTime)); });
       }},
      {"<Copyright>", "Copyright1", "EXIF", "Copyright",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return Ansi(p.EXIF_Copyright); });
       }},
      {"<Exposure Time>", "ExposureTime1", "EXIF", "Exposure Time",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_ExposureTime() == -1 ? String()
                                              : FormatExposureTime(p.EXIF_ExposureTime()) + QStringLiteral(" sec");
         });
       }},
      {"<FNumber>", "FNumber1", "EXIF", "FNumber",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_FNumber() == -1 ? String() : Trim(PaddedFixedText(p.EXIF_FNumber(), 4, 1));
         });
       }},
      {"<Exposure Program>", "ExposureProgram1", "EXIF", "Exposure Program",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ExifExposureProgramText(p.EXIF_ExposureProgram()); });
       }},
      {"<ISO Speed Ratings>", "ISOSpeedRatings1", "EXIF", "ISO Speed Ratings",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_ISOSpeedRatings[0] == 0 ? String() : String::number(p.EXIF_ISOSpeedRatings[0]);
         });
       }},
      {"<Date & Time Original>", "DateTimeOriginal1", "EXIF", "Date && Time Original",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ImageInfoDateText(Ansi(p.EXIF_DateTimeOriginal)); });
       }},
      {"<Date & Time Digitized>", "DateTimeDigitized1", "EXIF", "Date && Time Digitized",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ImageInfoDateText(Ansi(p.EXIF_DateTimeDigitized)); });
       }},
      {"<Compressed Bits Per Pixel>", "CompressedBitsPerPixel1", "EXIF", "Compressed Bits Per Pixel",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_CompressedBitsPerPixel() == 0 ? String()
                                                        : Trim(PaddedFixedText(p.EXIF_CompressedBitsPerPixel(), 8, 1));
         });
       }},
      {"<Shutter Speed Value>", "ShutterSpeedValue1", "EXIF", "Shutter Speed Value",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_ShutterSpeedValue() == -1
                      ? String()
                      : FormatShutterSpeed(p.EXIF_ShutterSpeedValue()) + QStringLiteral(" sec");
         });
       }},
      {"<Aperture Value>", "ApertureValue1", "EXIF", "Aperture Value",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_ApertureValue() == -1 ? String() : GeneralNumberText(p.EXIF_ApertureValue());
         });
       }},
      {"<Brightness Value>", "BrightnessValue1", "EXIF", "Brightness Value",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_BrightnessValue() == -1000 ? String() : PaddedFixedText(p.EXIF_BrightnessValue(), 8, 2);
         });
       }},
      {"<Subject Distance>", "SubjectDistance1", "EXIF", "Subject Distance",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_SubjectDistance() == -1 ? String() : PaddedFixedText(p.EXIF_SubjectDistance(), 8, 2);
         });
       }},
      {"<Metering Mode>", "MeteringMode1", "EXIF", "Metering Mode",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ExifMeteringModeText(p.EXIF_MeteringMode()); });
       }},
      {"<Light Source>", "LightSource1", "EXIF", "Light Source",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ExifLightSourceText(p.EXIF_LightSource()); });
       }},
      {"<Flash>", "Flash1", "EXIF", "Flash",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ExifFlashText(p.EXIF_Flash()); });
       }},
      {"<Focal Length>", "FocalLength1", "EXIF", "Focal Length",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return p.EXIF_FocalLength() == -1 ? String()
                                             : PaddedFixedText(p.EXIF_FocalLength(), 4, 1) + QStringLiteral(" mm");
         });
       }},
      {"<Color Space>", "ColorSpace1", "EXIF", "Color Space",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) { return ExifColorSpaceText(p.EXIF_ColorSpace()); });
       }},
      {"<Exif Image Width>", "ExifImageWidth1", "EXIF", "Exif Image Width",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           const TIEBitmap* thumb = p.EXIF_Bitmap();
           return thumb == nullptr || thumb->Width() == 0 ? String() : String::number(thumb->Width());
         });
       }},
      {"<Exif Image Height>", "ExifImageHeight1", "EXIF", "Exif Image Height",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           const TIEBitmap* thumb = p.EXIF_Bitmap();
           return thumb == nullptr || thumb->Width() == 0 ? String() : String::number(thumb->Height());
         });
       }},
      {"<User Comment>", "UserComment1", "EXIF", "User Comment",
       [](const TImageInfoSource& S) {
         return FromParams(S, [](const TIOParams& p) {
           return Trim(Ansi(p.EXIF_UserCommentCode)).isEmpty() ? String() : Trim(p.EXIF_UserComment);
         });
       }},
      {"<Artist>", "Artist1", "EXIF", "Artist",
       [](const TImageInfoSource& S) { return FromParams(S, [](const TIOParams& p) { return Ansi(p.EXIF_Artist); }); }},
      {"<XP Title>", "XPTitle1", "EXIF", "XP Title",
       [](const TImageInfoSource& S) { return FromParams(S, [](const TIOParams& p) { return p.EXIF_XPTitle; }); }},
      {"<XP Comment>", "XPComment1", "EXIF", "XP Comment",
       [](const TImageInfoSource& S) { return FromParams(S, [](const TIOParams& p) { return p.EXIF_XPComment; }); }},
      {"<XP Author>", "XPAuthor1", "EXIF", "XP Author",
       [](const TImageInfoSource& S) { return FromParams(S, [](const TIOParams& p) { return p.EXIF_XPAuthor; }); }},
      {"<XP Keywords>", "XPKeywords1", "EXIF", "XP Keywords",
       [](const TImageInfoSource& S) { return FromParams(S, [](const TIOParams& p) { return p.EXIF_XPKeywords; }); }},
      {"<XP Subject>", "XPSubject1", "EXIF", "XP Subject",
       [](const TImageInfoSource& S) { return FromParams(S, [](const TIOParams& p) { return p.EXIF_XPSubject; }); }},
      {"<XP Rating>", "XPRating1", "EXIF", "XP Rating",
       [](const TImageInfoSource& S) {
         return FromParams(
             S, [](const TIOParams& p) { return p.EXIF_XPRating == -1 ? String() : String::number(p.EXIF_XPRating); });
       }},
      {"<GPS Latitude,Longitude>", "GPSLatitudeLongitude1", "EXIF", "GPS Latitude,Longitude",
       [](const TImageInfoSource& S) -> TValue {
         if (!P(S) || Ansi(P(S)->EXIF_GPSVersionID).isEmpty()) return String();
         return ImageInfoGpsText(*P(S));
       }},
      IPTC_TOKEN("<Object name>", "Objectname1", "Object name", 5),
      IPTC_TOKEN("<Caption/Abstract>", "CaptionAbstract1", "Caption/Abstract", 120),
      IPTC_TOKEN("<Keywords>", "Keywords1", "Keywords", 25),
      IPTC_TOKEN("<Special Instructions>", "SpecialInstructions1", "Special Instructions", 40),
      IPTC_TOKEN("<By-line>", "Byline1", "By-line", 80),
      IPTC_TOKEN("<By-line Title>", "BylineTitle1", "By-line Title", 85),
      IPTC_TOKEN("<City>", "City1", "City", 90),
      IPTC_TOKEN("<Province/State>", "ProvinceState1", "Province/State", 95),
      IPTC_TOKEN("<Country/Primary Location Name>", "CountryPrimaryLocationName1", "Country/Primary Location Name",
                 101),
      IPTC_TOKEN("<Original Transmission Reference>", "OriginalTransmissionReference1",
                 "Original Transmission Reference", 103),
      IPTC_TOKEN("<Credit>", "Credit1", "Credit", 110),
      IPTC_TOKEN("<Source>", "Source1", "Source", 115),
      IPTC_TOKEN("<Writer/Editor>", "WriterEditor1", "Writer/Editor", 122),
      IPTC_TOKEN("<Edit status>", "Editstatus1", "Edit status", 7),
      IPTC_TOKEN("<Urgency>", "Urgency1", "Urgency", 10),
      IPTC_TOKEN("<Category>", "Category1", "Category", 15),
      IPTC_TOKEN("<Supplemental Category>", "SupplementalCategory1", "Supplemental Category", 20),
      IPTC_TOKEN("<Fixture Identifier>", "FixtureIdentifier1", "Fixture Identifier", 22),
      IPTC_TOKEN("<Reference Service>", "ReferenceService1", "Reference Service", 45),
      IPTC_TOKEN("<Reference Number>", "ReferenceNumber1", "Reference Number", 50),
      IPTC_TOKEN("<Copyright Notice>", "CopyrightNotice1", "Copyright Notice", 116),
      IPTC_TOKEN("<Image Type>", "ImageType1", "Image Type", 130),
  };
  return tokens;
}

const std::vector<TImageInfoSeparator>& ImageInfoSeparators() {
  static const std::vector<TImageInfoSeparator> separators = {
      {"N11", " -", " - "},   {"N16", " _", " _ "}, {"N14", " :", " : "}, {"N12", " ::", " :: "},
      {"N15", " -:-", " -:- "}, {"x2", " x", " x "}, {"N13", "Space", " "},
  };
  return separators;
}

String ExpandImageInfoMask(const String& Mask, const TImageInfoSource& Source) {
  String text = Mask;
  for (const TImageInfoToken& t : ImageInfoTokens()) {
    const String token = String::fromLatin1(t.Token);
    if (!text.contains(token)) continue;
    const TValue value = t.Value(Source);
    // Every occurrence once, left to right: a value holding its own token
    // is not expanded again.
    if (value) text.replace(token, *value);
  }
  return text;
}
