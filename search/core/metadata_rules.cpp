#include "search/core/metadata_rules.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_fields.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/pixel/file_name_helpers.h"
#include "imaging/view/hidden_view.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"
#include "suite/suite_helpers.h"
#include "viewer/core/metadata_value_texts.h"

#include <QRegularExpression>

#include <cmath>
#include <exception>

namespace {

String IptcText(const TIOParams& Params, int DataSet) {
  const TIEIPTCInfoList* iptc = Params.IPTC_Info();
  if (iptc == nullptr) return String();
  return IEIPTCText(*iptc, iptc->IndexOf(2, DataSet));
}

String GpsNumber(const TIOParams& Params, double Value) {
  if (Params.EXIF_GPSVersionID.empty()) return String();
  return Trim(GeneralNumberText(Value));
}

String TwoDecimals(double Value) { return String::number(Value, 'f', 2); }

const int IptcDataSets[22] = {5, 120, 25, 40, 80, 85, 90, 95, 101, 103, 110, 115, 122, 7, 10, 15, 20, 22, 45, 50, 116, 130};

}  // namespace

const QStringList& MetadataFieldNames() {
  static const QStringList names = {
      QStringLiteral("Pixel X Dimension"), QStringLiteral("Pixel Y Dimension"), QStringLiteral("Megapixels"),
      QStringLiteral("Aspect Ratio"), QStringLiteral("Bits Per Sample"), QStringLiteral("Samples Per Pixel"),
      QStringLiteral("DPI"), QStringLiteral("Image Description"), QStringLiteral("Make"), QStringLiteral("Model"),
      QStringLiteral("Orientation"), QStringLiteral("Software"), QStringLiteral("Date & Time"),
      QStringLiteral("Copyright"), QStringLiteral("Exposure Time"), QStringLiteral("FNumber"),
      QStringLiteral("Exposure Program"), QStringLiteral("ISO Speed Ratings"), QStringLiteral("Date & Time Original"),
      QStringLiteral("Date & Time Digitized"), QStringLiteral("Compressed Bits Per Pixel"),
      QStringLiteral("Shutter Speed Value"), QStringLiteral("Aperture Value"), QStringLiteral("Brightness Value"),
      QStringLiteral("Subject Distance"), QStringLiteral("Metering Mode"), QStringLiteral("Light Source"),
      QStringLiteral("Flash"), QStringLiteral("Focal Length"), QStringLiteral("Color Space"),
      QStringLiteral("Exif Image Width"), QStringLiteral("Exif Image Height"), QStringLiteral("User Comment"),
      QStringLiteral("Artist"), QStringLiteral("XP Title"), QStringLiteral("XP Comment"), QStringLiteral("XP Author"),
      QStringLiteral("XP Keywords"), QStringLiteral("XP Subject"), QStringLiteral("XP Rating"),
      QStringLiteral("GPS Latitude Ref"), QStringLiteral("GPS Latitude Degrees"),
      QStringLiteral("GPS Latitude Minutes"), QStringLiteral("GPS Latitude Seconds"),
      QStringLiteral("GPS Longitude Ref"), QStringLiteral("GPS Longitude Degrees"),
      QStringLiteral("GPS Longitude Minutes"), QStringLiteral("GPS Longitude Seconds"), QStringLiteral("Object name"),
      QStringLiteral("Caption/Abstract"), QStringLiteral("Keywords"), QStringLiteral("Special Instructions"),
      QStringLiteral("By-line"), QStringLiteral("By-line Title"), QStringLiteral("City"),
      QStringLiteral("Province/State"), QStringLiteral("Country/Primary Location Name"),
      QStringLiteral("Original Transmission Reference"), QStringLiteral("Credit"), QStringLiteral("Source"),
      QStringLiteral("Writer/Editor"), QStringLiteral("Edit status"), QStringLiteral("Urgency"),
      QStringLiteral("Category"), QStringLiteral("Supplemental Category"), QStringLiteral("Fixture Identifier"),
      QStringLiteral("Reference Service"), QStringLiteral("Reference Number"), QStringLiteral("Copyright Notice"),
      QStringLiteral("Image Type"), QStringLiteral("XMP Info"), QStringLiteral("Other Info")};
  return names;
}

const QStringList& MetadataOperatorNames() {
  static const QStringList names = {QStringLiteral("Contains"),    QStringLiteral("not Containing"),
                                    QStringLiteral("is"),          QStringLiteral("Starts with"),
                                    QStringLiteral("Ends with"),   QStringLiteral(">="),
                                    QStringLiteral("<=")};
  return names;
}

bool IsNumericOperator(int Index) { return Index == moAtLeast || Index == moAtMost; }

String MetadataFieldText(const TIOParams& P, int Field) {
  const auto integer = [](int64_t v) { return String::number(v); };
  switch (Field) {
    case 0: return integer(P.Width());
    case 1: return integer(P.Height());
    case 2:
      if (P.Width() > 0 && P.Height() > 0) return TwoDecimals(double(P.Width()) * double(P.Height()) / 1000000.0);
      return QStringLiteral("<Megapixels>");
    case 3:
      if (P.Width() > 0 && P.Height() > 0) return TwoDecimals(double(P.Width()) / double(P.Height()));
      return QStringLiteral("<Aspect Ratio>");
    case 4: return integer(P.BitsPerSample);
    case 5: return integer(P.SamplesPerPixel);
    case 6: return integer(P.DpiX());
    case 7: return ExifCodePageText(P.EXIF_ImageDescription);
    case 8: return ExifCodePageText(P.EXIF_Make);
    case 9: return ExifCodePageText(P.EXIF_Model);
    case 10: return ExifOrientationText(P.EXIF_Orientation());
    case 11: return ExifCodePageText(P.EXIF_Software);
    case 12: return ExifDateText(P.EXIF_DateTime);
    case 13: return ExifCodePageText(P.EXIF_Copyright);
    case 14:
      return P.EXIF_ExposureTime() == -1 ? String() : FormatExposureTime(P.EXIF_ExposureTime()) + QStringLiteral(" sec");
    case 15: return P.EXIF_FNumber() == -1 ? String() : Trim(PaddedFixedText(P.EXIF_FNumber(), 4, 1));
    case 16: return ExifExposureProgramText(P.EXIF_ExposureProgram());
    case 17: return P.EXIF_ISOSpeedRatings[0] == 0 ? String() : integer(P.EXIF_ISOSpeedRatings[0]);
    case 18: return ExifDateText(P.EXIF_DateTimeOriginal);
    case 19: return ExifDateText(P.EXIF_DateTimeDigitized);
    case 20:
      return P.EXIF_CompressedBitsPerPixel() == 0 ? String() : Trim(PaddedFixedText(P.EXIF_CompressedBitsPerPixel(), 8, 1));
    case 21:
      return P.EXIF_ShutterSpeedValue() == -1 ? String()
                                              : FormatShutterSpeed(P.EXIF_ShutterSpeedValue()) + QStringLiteral(" sec");
    case 22: return P.EXIF_ApertureValue() == -1 ? String() : GeneralNumberText(P.EXIF_ApertureValue());
    case 23: return P.EXIF_BrightnessValue() == -1000 ? String() : PaddedFixedText(P.EXIF_BrightnessValue(), 8, 2);
    case 24: return P.EXIF_SubjectDistance() == -1 ? String() : PaddedFixedText(P.EXIF_SubjectDistance(), 8, 2);
    case 25: return ExifMeteringModeText(P.EXIF_MeteringMode());
    case 26: return ExifLightSourceText(P.EXIF_LightSource());
    case 27: return ExifFlashText(P.EXIF_Flash());
    case 28:
      return P.EXIF_FocalLength() == -1 ? String() : PaddedFixedText(P.EXIF_FocalLength(), 4, 1) + QStringLiteral(" mm");
    case 29: return ExifColorSpaceText(P.EXIF_ColorSpace());
    case 30:
    case 31: {
      TIEBitmap* thumb = nullptr;
      try {
        thumb = P.EXIF_Bitmap();
      } catch (const std::exception&) {
        thumb = nullptr;  // a damaged thumbnail is no thumbnail
      }
      if (thumb == nullptr) return String();
      const int32_t v = Field == 30 ? thumb->Width() : thumb->Height();
      return v == 0 ? String() : integer(v);
    }
    case 32: return P.EXIF_UserCommentCode.empty() ? String() : Trim(P.EXIF_UserComment);
    case 33: return ExifCodePageText(P.EXIF_Artist);
    case 34: return ExifXPText(P.EXIF_XPTitle);
    case 35: return ExifXPText(P.EXIF_XPComment);
    case 36: return ExifXPText(P.EXIF_XPAuthor);
    case 37: return ExifXPText(P.EXIF_XPKeywords);
    case 38: return ExifXPText(P.EXIF_XPSubject);
    case 39: return P.EXIF_XPRating == -1 ? String() : integer(P.EXIF_XPRating);
    case 40: return Trim(ExifCodePageText(P.EXIF_GPSLatitudeRef));
    case 41: return GpsNumber(P, P.EXIF_GPSLatitudeDegrees);
    case 42: return GpsNumber(P, P.EXIF_GPSLatitudeMinutes);
    case 43: return GpsNumber(P, P.EXIF_GPSLatitudeSeconds);
    case 44: return Trim(ExifCodePageText(P.EXIF_GPSLongitudeRef));
    case 45: return GpsNumber(P, P.EXIF_GPSLongitudeDegrees);
    case 46: return GpsNumber(P, P.EXIF_GPSLongitudeMinutes);
    case 47: return GpsNumber(P, P.EXIF_GPSLongitudeSeconds);
    case 70: return String::fromUtf8(P.XMP_Info().data(), qsizetype(P.XMP_Info().size()));
    case 71: {
      // The last PNG text entry's value.
      const TStringList* keys = P.PNG_TextKeys();
      const TStringList* values = P.PNG_TextValues();
      if (keys == nullptr || values == nullptr) return String();
      const int n = std::min(keys->Count(), values->Count());
      return n == 0 ? String() : values->Strings(n - 1);
    }
    default:
      if (Field >= 48 && Field < 70) return IptcText(P, IptcDataSets[Field - 48]);
      return String();
  }
}

bool RuleTextToFloat(const String& Text, double& Value) {
  static const QRegularExpression number(
      QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
  if (!number.match(Text).hasMatch()) return false;
  bool ok = false;
  Value = Text.trimmed().toDouble(&ok);
  return ok && std::isfinite(Value);
}

namespace {

// Lower-cases the letters A to Z only.
String AsciiLower(const String& S) {
  String r = S;
  for (QChar& c : r)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  return r;
}

}  // namespace

bool RuleMet(int Operator, const String& F, const String& V) {
  switch (Operator) {
    case moContains: return AnsiUpperCase(F).contains(AnsiUpperCase(V));
    case moNotContaining: return !AnsiUpperCase(F).contains(AnsiUpperCase(V));
    case moIs: return F == V;
    case moStartsWith: return AsciiLower(F).startsWith(AsciiLower(V));
    case moEndsWith: return AsciiLower(F).endsWith(AsciiLower(V));
    case moAtLeast:
    case moAtMost: {
      double f = 0, v = 0;
      if (!RuleTextToFloat(F, f) || !RuleTextToFloat(V, v)) return false;
      return Operator == moAtLeast ? f >= v : f <= v;
    }
    default: return false;
  }
}

int TMetadataRuleSet::ShownCount() const {
  int shown = 0;
  bool gap = false;
  for (const TMetadataRule& row : Rows) {
    if (row.Visible) {
      if (gap) return -1;
      ++shown;
    } else {
      gap = true;
    }
  }
  return shown;
}

bool TMetadataRuleSet::Applies() const {
  const int shown = ShownCount();
  if (shown == 0) return false;
  if (shown < 0) return true;  // a broken run lets no image through
  for (int k = 0; k < shown; ++k)
    if (Rows[size_t(k)].Field < 0 || Rows[size_t(k)].Value.isEmpty()) return false;
  return true;
}

TMetadataRuleFilter::TMetadataRuleFilter() = default;
TMetadataRuleFilter::~TMetadataRuleFilter() = default;

bool TMetadataRuleFilter::ReadableByName(const String& Path) {
  // The extension as the readers name it (lower case, with its dot), made in
  // a text kept from file to file: a search asks this of every file, and
  // nearly every name ends in a few plain ASCII extensions.
  const qsizetype dot = Path.lastIndexOf(u'.');
  const qsizetype start = Path.lastIndexOf(u'/') + 1;
  const QStringView ext = dot >= start ? QStringView(Path).mid(dot) : QStringView();
  bool ascii = true;
  for (const QChar c : ext) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    fExtension.resize(ext.size());
    QChar* out = fExtension.data();
    for (const QChar c : ext) *out++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
  } else {
    fExtension = ExtractFileExtLower(Path, true);
  }
  auto known = fReadable.constFind(fExtension);
  if (known == fReadable.cend()) known = fReadable.insert(fExtension, IECanReadFile(Path, false));
  return known.value();
}

bool TMetadataRuleFilter::Accepts(const String& Path) {
  // Without rules or the images-only switch every file is taken, and asking
  // what the file is would cost a look at each one found.
  if (!IncludeImagesOnly && !Rules.Applies()) return true;
  if (!ReadableByName(Path)) return !IncludeImagesOnly;
  if (!Rules.Applies()) return true;
  const int shown = Rules.ShownCount();
  if (shown < 0) return false;
  // A fresh record for every file, so that a file that does not read never
  // shows the previous file's values.
  fView = std::make_unique<TIEHiddenView>();
  ++fReads;
  try {
    if (!fView->IO()->ParamsFromFile(Path, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  const TIOParams& params = *fView->IO()->GetParams();
  int met = 0;
  for (int k = 0; k < shown; ++k) {
    const TMetadataRule& rule = Rules.Rows[size_t(k)];
    if (rule.Field >= MetadataFieldCount) continue;
    if (RuleMet(rule.Operator, MetadataFieldText(params, rule.Field), rule.Value)) ++met;
  }
  if (shown == 1) return met == 1;
  if (Rules.MatchIndex == 0) return met == shown;
  if (Rules.MatchIndex == 1) return met > 0;
  return false;
}
