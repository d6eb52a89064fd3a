// EXIF code phrases and number forms.
#include "viewer/core/metadata_value_texts.h"

#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_fields.h"
#include "imaging/metadata/iptc_record_list.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/text_encoding.h"
#include "platform/rtl/sysutils.h"
#include "suite/suite_helpers.h"

#include <cmath>

namespace {

struct TCodeText {
  int32_t Code;
  const char* Text;
};

template <size_t N>
String CodeText(const TCodeText (&Table)[N], int32_t Value) {
  for (const TCodeText& entry : Table)
    if (entry.Code == Value) return QString::fromLatin1(entry.Text);
  return String();
}

}  // namespace

String ExifOrientationText(int32_t Value) {
  static const TCodeText table[] = {{1, "Top left side"},     {2, "Top right side"},  {3, "Bottom right side"},
                                    {4, "Bottom left side"},  {5, "Left side top"},   {6, "Right side top"},
                                    {7, "Right side bottom"}, {8, "Left side bottom"}};
  return CodeText(table, Value);
}

String ExifExposureProgramText(int32_t Value) {
  static const TCodeText table[] = {{0, "Unknown"},
                                    {1, "Manual control"},
                                    {2, "Normal"},
                                    {3, "Aperture priority"},
                                    {4, "Shutter priority"},
                                    {5, "Creative (slow program)"},
                                    {6, "Action(high-speed program)"},
                                    {7, "Portrait mode"},
                                    {8, "Landscape mode"}};
  return CodeText(table, Value);
}

String ExifMeteringModeText(int32_t Value) {
  static const TCodeText table[] = {{0, "Unknown"}, {1, "Average"},    {2, "Center weighted average"},
                                    {3, "Spot"},    {4, "Multi-spot"}, {5, "Multi-segment"},
                                    {6, "Partial"}, {255, "Other"}};
  return CodeText(table, Value);
}

String ExifLightSourceText(int32_t Value) {
  static const TCodeText table[] = {{0, "Unknown"},
                                    {1, "Daylight"},
                                    {2, "Fluorescent"},
                                    {3, "Tungsten"},
                                    {10, "Flash"},
                                    {17, "Standard light A"},
                                    {18, "Standard light B"},
                                    {19, "Standard light C"},
                                    {20, "D55"},
                                    {21, "D65"},
                                    {22, "D75"},
                                    {255, "Other"}};
  return CodeText(table, Value);
}

String ExifFlashText(int32_t Value) {
  static const TCodeText table[] = {{0, "Flash did not fire"},
                                    {1, "Flash fired"},
                                    {5, "Flash fired but strobe return light not detected"},
                                    {7, "Flash fired and strobe return light detected"},
                                    {9, "Flash fired, compulsory flash mode"},
                                    {25, "(25) Onboard Flash fired"},
                                    {73, "(73) Onboard Flash fired"},
                                    {89, "(89) Onboard Flash fired"}};
  return CodeText(table, Value);
}

String ExifColorSpaceText(int32_t Value) {
  static const TCodeText table[] = {{1, "sRGB"}, {65535, "Uncalibrated"}};
  return CodeText(table, Value);
}

String GeneralNumberText(double Value) { return FloatToStr(Value, MetadataNumberSettings()); }

String PaddedFixedText(double Value, int32_t Width, int32_t Decimals) {
  return Format(QStringLiteral("%-") + String::number(Width) + u'.' + String::number(Decimals) + u'f', {Value},
                MetadataNumberSettings());
}

TFormatSettings MetadataNumberSettings() {
  // The user's thousands separator stays; only the decimal one is fixed.
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = u'.';
  return settings;
}

String ExifResolutionUnitText(int32_t Value) {
  static const TCodeText table[] = {{1, "No-unit"}, {2, "Inches"}, {3, "Centimeter"}};
  return CodeText(table, Value);
}

String ExifYCbCrPositioningText(int32_t Value) {
  static const TCodeText table[] = {{1, "Center of pixel array"}, {2, "Datum point"}};
  return CodeText(table, Value);
}

String ExifSensingMethodText(int32_t Value) {
  static const TCodeText table[] = {{0, "Unknown"}, {2, "1 chip color area sensor"}};
  return CodeText(table, Value);
}

String ExifFileSourceText(int32_t Value) {
  static const TCodeText table[] = {{3, "Digital Still Camera"}};
  return CodeText(table, Value);
}

String ExifSceneTypeText(int32_t Value) {
  if (Value == -1) return String();
  if (Value == 16777216) return QStringLiteral("Undefined");
  return String::number(Value);
}

String ExifMaxApertureText(double ApexValue) {
  if (ApexValue == -1000 || !std::isfinite(ApexValue)) return String();
  return PaddedFixedText(std::pow(2.0, ApexValue / 2.0), 4, 1);
}

const TIptcField IptcFieldTable[IptcFieldCount] = {
    {2, 5, "Object name"},
    {2, 120, "Caption/Abstract"},
    {2, 25, "Keywords"},
    {2, 40, "Special Instructions"},
    {2, 55, "Date Created (CCYYMMDD)"},
    {2, 60, "Time Created (HHMMSS\u00B1HHMM)"},
    {2, 80, "By-line"},
    {2, 85, "By-line Title"},
    {2, 90, "City"},
    {2, 95, "Province/State"},
    {2, 100, "Country/Primary Location Code"},
    {2, 101, "Country/Primary Location Name"},
    {2, 103, "Original Transmission Reference"},
    {2, 110, "Credit"},
    {2, 115, "Source"},
    {2, 122, "Writer/Editor"},
    {2, 7, "Edit status"},
    {2, 10, "Urgency"},
    {2, 15, "Category"},
    {2, 20, "Supplemental Category"},
    {2, 22, "Fixture Identifier"},
    {2, 30, "Release Date (CCYYMMDD)"},
    {2, 35, "Release Time (HHMMSS\u00B1HHMM)"},
    {2, 45, "Reference Service"},
    {2, 47, "Reference Date (CCYYMMDD)"},
    {2, 50, "Reference Number"},
    {2, 65, "Originating Program"},
    {2, 70, "Program Version"},
    {2, 75, "Object Cycle (a=morning, b=evening, c=both)"},
    {2, 116, "Copyright Notice"},
    {2, 130, "Image Type"},
};

QStringList SplitSemicolonList(const String& Text) {
  QStringList pieces;
  String piece;
  for (const QChar ch : Text) {
    if (ch == u';') {
      pieces << Trim(piece);
      piece.clear();
    } else {
      piece += ch;
    }
  }
  if (!piece.isEmpty()) pieces << Trim(piece);
  return pieces;
}

const QStringList& ExifGridLabels() {
  static const QStringList labels = {
      "Image Description", "Make", "Model", "Orientation", "X Resolution", "Y Resolution", "Resolution Unit",
      "Software", "Date & Time", "White Point", "Primary Chromaticities", "YCbCr Coefficients",
      "YCbCr Positioning", "Reference Black & White", "Copyright", "Exposure Time", "FNumber",
      "Exposure Program", "ISO Speed Ratings", "Exif Version", "Date & Time Original", "Date & Time Digitized",
      "Compressed Bits Per Pixel", "Shutter Speed Value", "Aperture Value", "Brightness Value",
      "Exposure Bias Value", "Max Aperture Value", "Subject Distance", "Metering Mode", "Light Source", "Flash",
      "Focal Length", "Subsec Time", "Subsec Time Original", "Subsec Time Digitized", "Flash Pix Version",
      "Color Space", "Exif Image Width", "Exif Image Height", "Related Sound File", "Focal Plane X Resolution",
      "Focal Plane Y Resolution", "Focal Plane Resolution Unit", "Exposure Index", "Sensing Method",
      "File Source", "Scene Type", "User Comment", "User Comment Code", "Artist", "XP Title", "XP Comment",
      "XP Author", "XP Keywords", "XP Subject", "XP Rating", "GPS Version ID", "GPS Latitude Ref",
      "GPS Latitude Degrees", "GPS Latitude Minutes", "GPS Latitude Seconds", "GPS Longitude Ref",
      "GPS Longitude Degrees", "GPS Longitude Minutes", "GPS Longitude Seconds", "GPS Altitude Ref",
      "GPS Altitude", "GPS Time Stamp Hour", "GPS Time Stamp Minute", "GPS Time Stamp Second",
      "GPS Satellites", "GPS Status", "GPS MeasureMode", "GPS DOP", "GPS Speed Ref", "GPS Speed",
      "GPS Track Ref", "GPS Track", "GPS Img. Direction Ref", "GPS Img. Direction", "GPS Map Datum",
      "GPS Dest. Latitude Ref", "GPS Dest. Latitude Degrees", "GPS Dest. Latitude Minutes",
      "GPS Dest. Latitude Seconds", "GPS Dest. Longitude Ref", "GPS Dest. Longitude Degrees",
      "GPS Dest. Longitude Minutes", "GPS Dest. Longitude Seconds", "GPS Dest. Bearing Ref",
      "GPS Dest. Bearing", "GPS Dest. Distance Ref", "GPS Dest. Distance", "GPS Date Stamp"};
  return labels;
}

String ExifCodePageText(const AnsiString& Text) { return AnsiToString(Text); }

String ExifXPText(const String& Text) {
  const qsizetype nul = Text.indexOf(QChar(0));
  return nul < 0 ? Text : Text.left(nul);
}

String ExifDateText(const AnsiString& Stored) {
  String text = ExifCodePageText(Stored);
  for (int i = 0; i < 2; ++i) {
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0) text.remove(colon, 1);
  }
  text.replace(u':', u'.');
  return text;
}

namespace {

String Two(double V) { return PaddedFixedText(V, 8, 2); }
String TwoUnlessAbsent(double V, double Absent) { return V == Absent ? String() : Two(V); }
// EXIF texts are 8-bit: UTF-8 where they are valid UTF-8 beyond ASCII, as
// other programs write them (and the metadata windows do), else the
// Windows code page.
String Ansi(const AnsiString& Text) {
  return DecodeText(reinterpret_cast<const uint8_t*>(Text.data()), Text.size(), TEncoding::Detect);
}
String Trimmed(const AnsiString& Text) { return Trim(Ansi(Text)); }

}  // namespace

QStringList ExifGridTexts(const TIOParams& P) {
  const bool gps = !P.EXIF_GPSVersionID.empty();
  auto gpsNumber = [gps](double V) { return gps ? Trim(GeneralNumberText(V)) : String(); };
  // A time stamp the photo does not give is -1.
  auto gpsTime = [gpsNumber](double V) { return V < 0 ? String() : gpsNumber(V); };
  QStringList t;
  t.reserve(ExifGridRowCount);
  t << Ansi(P.EXIF_ImageDescription) << Ansi(P.EXIF_Make) << Ansi(P.EXIF_Model)
    << ExifOrientationText(P.EXIF_Orientation()) << Two(P.EXIF_XResolution()) << Two(P.EXIF_YResolution())
    << ExifResolutionUnitText(P.EXIF_ResolutionUnit) << Ansi(P.EXIF_Software) << Ansi(P.EXIF_DateTime)
    << TwoUnlessAbsent(P.EXIF_WhitePoint[0], -1) << TwoUnlessAbsent(P.EXIF_PrimaryChromaticities[0], -1)
    << TwoUnlessAbsent(P.EXIF_YCbCrCoefficients[1], -1) << ExifYCbCrPositioningText(P.EXIF_YCbCrPositioning)
    << TwoUnlessAbsent(P.EXIF_ReferenceBlackWhite[0], -1) << Ansi(P.EXIF_Copyright);
  // Rows 16 to 29.
  t << (P.EXIF_ExposureTime() == -1 ? String() : FormatExposureTime(P.EXIF_ExposureTime()) + QStringLiteral(" sec"))
    << (P.EXIF_FNumber() == -1 ? String() : PaddedFixedText(P.EXIF_FNumber(), 4, 1))
    << ExifExposureProgramText(P.EXIF_ExposureProgram())
    << (P.EXIF_ISOSpeedRatings[0] == 0 ? String() : String::number(P.EXIF_ISOSpeedRatings[0]))
    << Ansi(P.EXIF_ExifVersion) << Ansi(P.EXIF_DateTimeOriginal) << Ansi(P.EXIF_DateTimeDigitized)
    << (P.EXIF_CompressedBitsPerPixel() == 0 ? String() : PaddedFixedText(P.EXIF_CompressedBitsPerPixel(), 8, 1))
    << (P.EXIF_ShutterSpeedValue() == -1 ? String()
                                          : FormatShutterSpeed(P.EXIF_ShutterSpeedValue()) + QStringLiteral(" sec"))
    << (P.EXIF_ApertureValue() == -1 ? String() : GeneralNumberText(P.EXIF_ApertureValue()))
    << TwoUnlessAbsent(P.EXIF_BrightnessValue(), -1000) << TwoUnlessAbsent(P.EXIF_ExposureBiasValue(), -1000)
    << ExifMaxApertureText(P.EXIF_MaxApertureValue()) << TwoUnlessAbsent(P.EXIF_SubjectDistance(), -1);
  // Rows 30 to 48.
  t << ExifMeteringModeText(P.EXIF_MeteringMode()) << ExifLightSourceText(P.EXIF_LightSource())
    << ExifFlashText(P.EXIF_Flash())
    << (P.EXIF_FocalLength() == -1 ? String() : PaddedFixedText(P.EXIF_FocalLength(), 4, 1) + QStringLiteral(" mm."))
    << Ansi(P.EXIF_SubsecTime) << Ansi(P.EXIF_SubsecTimeOriginal) << Ansi(P.EXIF_SubsecTimeDigitized)
    << Ansi(P.EXIF_FlashPixVersion) << ExifColorSpaceText(P.EXIF_ColorSpace())
    << (P.EXIF_ExifImageWidth() == 0 ? String() : String::number(P.EXIF_ExifImageWidth()))
    << (P.EXIF_ExifImageHeight() == 0 ? String() : String::number(P.EXIF_ExifImageHeight()))
    << Ansi(P.EXIF_RelatedSoundFile) << TwoUnlessAbsent(P.EXIF_FocalPlaneXResolution(), -1)
    << TwoUnlessAbsent(P.EXIF_FocalPlaneYResolution(), -1)
    << ExifResolutionUnitText(P.EXIF_FocalPlaneResolutionUnit()) << TwoUnlessAbsent(P.EXIF_ExposureIndex(), -1)
    << ExifSensingMethodText(P.EXIF_SensingMethod()) << ExifFileSourceText(P.EXIF_FileSource())
    << ExifSceneTypeText(P.EXIF_SceneType());
  // Rows 49 to 57.
  const String code = Trimmed(P.EXIF_UserCommentCode);
  t << (code.isEmpty() ? String() : Trim(P.EXIF_UserComment))
    << (code.isEmpty() ? QStringLiteral("Undefined") : code) << Ansi(P.EXIF_Artist) << P.EXIF_XPTitle
    << P.EXIF_XPComment << P.EXIF_XPAuthor << P.EXIF_XPKeywords << P.EXIF_XPSubject
    << (P.EXIF_XPRating == -1 ? String() : String::number(P.EXIF_XPRating));
  // Rows 58 to 95.
  t << Ansi(P.EXIF_GPSVersionID) << Trimmed(P.EXIF_GPSLatitudeRef) << gpsNumber(P.EXIF_GPSLatitudeDegrees)
    << gpsNumber(P.EXIF_GPSLatitudeMinutes) << gpsNumber(P.EXIF_GPSLatitudeSeconds)
    << Trimmed(P.EXIF_GPSLongitudeRef) << gpsNumber(P.EXIF_GPSLongitudeDegrees)
    << gpsNumber(P.EXIF_GPSLongitudeMinutes) << gpsNumber(P.EXIF_GPSLongitudeSeconds)
    << (gps ? Trimmed(P.EXIF_GPSAltitudeRef) : String())
    << (gps ? Trim(GeneralNumberText(P.EXIF_GPSAltitude) + QStringLiteral(" m.")) : String())
    << gpsTime(P.EXIF_GPSTimeStampHour) << gpsTime(P.EXIF_GPSTimeStampMinute)
    << gpsTime(P.EXIF_GPSTimeStampSecond) << Trimmed(P.EXIF_GPSSatellites) << Trimmed(P.EXIF_GPSStatus)
    << Trimmed(P.EXIF_GPSMeasureMode) << gpsNumber(P.EXIF_GPSDOP) << Trimmed(P.EXIF_GPSSpeedRef)
    << gpsNumber(P.EXIF_GPSSpeed) << Trimmed(P.EXIF_GPSTrackRef) << gpsNumber(P.EXIF_GPSTrack)
    << Trimmed(P.EXIF_GPSImgDirectionRef) << gpsNumber(P.EXIF_GPSImgDirection) << Trimmed(P.EXIF_GPSMapDatum)
    << Trimmed(P.EXIF_GPSDestLatitudeRef) << gpsNumber(P.EXIF_GPSDestLatitudeDegrees)
    << gpsNumber(P.EXIF_GPSDestLatitudeMinutes) << gpsNumber(P.EXIF_GPSDestLatitudeSeconds)
    << Trimmed(P.EXIF_GPSDestLongitudeRef) << gpsNumber(P.EXIF_GPSDestLongitudeDegrees)
    << gpsNumber(P.EXIF_GPSDestLongitudeMinutes) << gpsNumber(P.EXIF_GPSDestLongitudeSeconds)
    << Trimmed(P.EXIF_GPSDestBearingRef) << gpsNumber(P.EXIF_GPSDestBearing) << Trimmed(P.EXIF_GPSDestDistanceRef)
    << gpsNumber(P.EXIF_GPSDestDistance) << Trimmed(P.EXIF_GPSDateStamp);
  return t;
}

QStringList IptcGridTexts(const TIOParams& Params) {
  QStringList texts;
  const TIEIPTCInfoList* iptc = Params.IPTC_Info();
  for (const TIptcField& field : IptcFieldTable) {
    String cell;
    bool first = true;
    for (int32_t i = 0; iptc != nullptr && i < iptc->Count(); ++i) {
      if (iptc->RecordNumber(i) != field.Record || iptc->DataSet(i) != field.DataSet) continue;
      if (!first) cell += QStringLiteral("; ");
      cell += IEIPTCText(*iptc, i);
      first = false;
    }
    texts << cell;
  }
  return texts;
}
