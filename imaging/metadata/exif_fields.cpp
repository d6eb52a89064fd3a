// The EXIF fields of TIOParams in the forms the programs show and edit: the
// date-time views, the resolution, exposure time and f-number texts, the
// APEX texts, the EXIF-data rule and the thumbnail renewal.
#include "imaging/metadata/exif_fields.h"

#include "imaging/metadata/io_params.h"
#include "imaging/pixel/number_format.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

const String kFraction = QStringLiteral("1/");
const String kFNumberPrefix = QStringLiteral("f/");

[[noreturn]] void NotAFraction() { throw EConvertError(QStringLiteral("Not a fraction")); }
[[noreturn]] void NotAFloat() { throw EConvertError(QStringLiteral("Not a float")); }

// A part of an EXIF date: optional leading blanks, then decimal digits only.
bool TryReadDatePart(const String& Text, int Index, int Count, Word& Value) {
  const String part = Copy(Text, Index, Count);
  qsizetype i = 0;
  while (i < part.size() && part[i] == QLatin1Char(' ')) ++i;
  if (i == part.size()) return false;
  unsigned v = 0;
  for (; i < part.size(); ++i) {
    const char16_t c = part[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + unsigned(c - u'0');
  }
  Value = Word(v);  // at most four digits: no overflow
  return true;
}

// Removes Suffix from the end of Text when it is there (letters in any case).
void RemoveSuffix(String& Text, const String& Suffix) {
  if (EndsText(Suffix, Text)) Text.chop(Suffix.size());
}

void RemoveSecondsSuffix(String& Text) {
  RemoveSuffix(Text, QStringLiteral(" SECONDS"));
  RemoveSuffix(Text, QStringLiteral(" SECOND"));
}

double ReadDecimalOrFail(const String& Text) {
  double v = 0;
  if (!IETryReadExifDecimal(Text, v)) NotAFloat();
  return v;
}

// A finite double rounded (halves to even) or truncated, as integer text of
// any size: exposure times and GPS degrees may be anything a file holds.
String WholeNumberText(double Value) { return String::number(Value, 'f', 0); }

// "1/" + the resolution in general number format; empty when absent.
String ResolutionText(double Value) {
  if (Value == 0 || Value == -1) return String();
  return kFraction + FloatToStr(Value);
}

// A resolution typed as "1/300" or "1/300 inch".
double ReadResolutionText(const String& Value) {
  String s = Value;
  RemoveSuffix(s, QStringLiteral(" INCH"));
  if (!s.startsWith(kFraction)) NotAFraction();
  return ReadDecimalOrFail(s.mid(kFraction.size()));
}

// The APEX value of a typed shutter time ("1/125", "2 seconds") or f-number
// ("f/2.8", "2.8").
double ReadApexText(const String& Value, double Base, const String& Prefix, bool IsShutterSpeed) {
  String s = Value;
  if (IsShutterSpeed) RemoveSecondsSuffix(s);
  double a = 0;
  if (Prefix != kFraction || s.contains(kFraction)) {
    if (StartsText(Prefix, s)) s.remove(0, Prefix.size());
    a = ReadDecimalOrFail(s);
  } else {
    // A plain number of seconds: the APEX time value counts 1 / seconds.
    a = 1 / ReadDecimalOrFail(s);
  }
  // Zero, negative and infinite times or f-numbers have no logarithm: storing
  // one would put NaN or infinity into the file.
  if (!(a > 0) || !std::isfinite(a)) NotAFloat();
  return std::log(a) / std::log(Base);
}

}  // namespace

// ---- Free helpers ----------------------------------------------------------------

bool IEIsExifHeader(const void* Block, int64_t Size) {
  const auto* b = static_cast<const uint8_t*>(Block);
  return b != nullptr && Size >= 4 && std::memcmp(b, "Exif", 4) == 0 && (Size == 4 || b[4] == 0);
}

TDateTime IEParseExifDate(const String& Text) {
  if (Trim(Text).isEmpty() || Text == QLatin1String("0000:00:00 00:00:00")) return 0;
  Word y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!TryReadDatePart(Text, 1, 4, y) || !TryReadDatePart(Text, 6, 2, mo) || !TryReadDatePart(Text, 9, 2, d) ||
      !TryReadDatePart(Text, 12, 2, h) || !TryReadDatePart(Text, 15, 2, mi) || !TryReadDatePart(Text, 18, 2, s))
    return 0;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return 0;
  // Before 1899-12-30 the day count is negative and the time runs the other way.
  return date >= 0 ? date + time : date - time;
}

String IEFormatExifDate(TDateTime Value) {
  if (Value == 0 || !std::isfinite(Value)) return String();
  Word y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDateTime(Value, y, mo, d, h, mi, s, ms);
  return QStringLiteral("%1:%2:%3 %4:%5:%6")
      .arg(y, 4, 10, QLatin1Char('0'))
      .arg(mo, 2, 10, QLatin1Char('0'))
      .arg(d, 2, 10, QLatin1Char('0'))
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(mi, 2, 10, QLatin1Char('0'))
      .arg(s, 2, 10, QLatin1Char('0'));
}

bool IETryReadExifDecimal(const String& Text, double& Value) {
  double v = 0;
  bool ok = TryStrToFloat(Text, v);
  if (!ok) {
    String swapped = Text;
    qsizetype p = swapped.indexOf(QLatin1Char(','));
    if (p >= 0) {
      swapped[p] = QLatin1Char('.');
    } else {
      p = swapped.indexOf(QLatin1Char('.'));
      if (p < 0) return false;
      swapped[p] = QLatin1Char(',');
    }
    ok = TryStrToFloat(swapped, v);
  }
  if (!ok || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

String IEApexValueToStr(double Value, double Base, const String& Prefix) {
  if (Value == -1 || Value >= 10000 || std::isnan(Value)) return String();
  double e = std::pow(Base, Value);
  bool bare = false;
  if (Prefix == kFraction && e > 0 && e <= 1) {
    // A time of a second or more: show the seconds themselves, the form that
    // the setter reads back (a bare number is a count of seconds).
    e = 1 / e;
    bare = true;
  }
  if (!std::isfinite(e) || e <= 0) return String();
  const String number = FloatToStrDecimals(e, 1, true);
  // Too small to show a digit: the absent -1000 of the apertures lands here.
  if (number == QLatin1String("0")) return String();
  return bare ? number : Prefix + number;
}

// ---- Date-time views ---------------------------------------------------------------

TDateTime TIOParams::EXIF_DateTime2() const { return IEParseExifDate(AnsiToString(EXIF_DateTime)); }
void TIOParams::SetEXIF_DateTime2(TDateTime Value) { EXIF_DateTime = StringToAnsi(IEFormatExifDate(Value)); }

TDateTime TIOParams::EXIF_DateTimeOriginal2() const { return IEParseExifDate(AnsiToString(EXIF_DateTimeOriginal)); }
void TIOParams::SetEXIF_DateTimeOriginal2(TDateTime Value) {
  EXIF_DateTimeOriginal = StringToAnsi(IEFormatExifDate(Value));
}

TDateTime TIOParams::EXIF_DateTimeDigitized2() const { return IEParseExifDate(AnsiToString(EXIF_DateTimeDigitized)); }
void TIOParams::SetEXIF_DateTimeDigitized2(TDateTime Value) {
  EXIF_DateTimeDigitized = StringToAnsi(IEFormatExifDate(Value));
}

// ---- Resolution texts ------------------------------------------------------------

String TIOParams::EXIF_XResolution2() const { return ResolutionText(EXIF_XResolution()); }
void TIOParams::SetEXIF_XResolution2(const String& Value) { SetEXIF_XResolution(ReadResolutionText(Value)); }

String TIOParams::EXIF_YResolution2() const { return ResolutionText(EXIF_YResolution()); }
void TIOParams::SetEXIF_YResolution2(const String& Value) { SetEXIF_YResolution(ReadResolutionText(Value)); }

// ---- Exposure time and f-number texts -----------------------------------------------

String TIOParams::EXIF_ExposureTime2() const {
  const double t = EXIF_ExposureTime();
  if (!std::isfinite(t) || t <= 0) return String();
  if (t > 1) return WholeNumberText(std::nearbyint(t));
  const double perSecond = 1 / t;
  if (!std::isfinite(perSecond)) return String();
  return kFraction + WholeNumberText(std::nearbyint(perSecond));
}

void TIOParams::SetEXIF_ExposureTime2(const String& Value) {
  String s = Value;
  RemoveSecondsSuffix(s);
  if (!s.contains(kFraction)) {
    SetEXIF_ExposureTime(double(StrToInt(s)));
    return;
  }
  if (!s.startsWith(kFraction)) NotAFraction();
  const double d = ReadDecimalOrFail(s.mid(kFraction.size()));
  // "1/0" would store an infinite time.
  if (d == 0) NotAFloat();
  SetEXIF_ExposureTime(1 / d);
}

String TIOParams::EXIF_FNumber2() const {
  const double f = EXIF_FNumber();
  if (f == 0 || f == -1) return String();
  return kFNumberPrefix + FloatToStr(f);
}

void TIOParams::SetEXIF_FNumber2(const String& Value) {
  String s = Value;
  if (!s.isEmpty() && (s[0] == QLatin1Char('F') || s[0] == QLatin1Char('f'))) {
    s.remove(0, 1);
    if (!s.isEmpty() && s[0] == QLatin1Char('/')) s.remove(0, 1);
  }
  double f = -1;
  if (s.isEmpty() || !IETryReadExifDecimal(s, f)) f = -1;
  SetEXIF_FNumber(f);
}

// ---- APEX texts ------------------------------------------------------------------------

String TIOParams::EXIF_ShutterSpeedValue2() const { return IEApexValueToStr(EXIF_ShutterSpeedValue(), 2, kFraction); }
void TIOParams::SetEXIF_ShutterSpeedValue2(const String& Value) {
  SetEXIF_ShutterSpeedValue(ReadApexText(Value, 2, kFraction, true));
}

String TIOParams::EXIF_ApertureValue2() const {
  return IEApexValueToStr(EXIF_ApertureValue(), std::sqrt(2.0), kFNumberPrefix);
}
void TIOParams::SetEXIF_ApertureValue2(const String& Value) {
  SetEXIF_ApertureValue(ReadApexText(Value, std::sqrt(2.0), kFNumberPrefix, false));
}

String TIOParams::EXIF_MaxApertureValue2() const {
  return IEApexValueToStr(EXIF_MaxApertureValue(), std::sqrt(2.0), kFNumberPrefix);
}
void TIOParams::SetEXIF_MaxApertureValue2(const String& Value) {
  SetEXIF_MaxApertureValue(ReadApexText(Value, std::sqrt(2.0), kFNumberPrefix, false));
}

// ---- Blank padding ---------------------------------------------------------------

bool IEExifTextIsBlank(const AnsiString& Text) { return Text.find_first_not_of(' ') == AnsiString::npos; }

void IEFollowExifImageSize(TIOParams& Params, int32_t Width, int32_t Height) {
  if (!Params.EXIF_HasEXIFData || Width <= 0 || Height <= 0) return;
  const auto given = [&Params](int32_t Tag) {
    return std::find(Params.EXIF_Tags.begin(), Params.EXIF_Tags.end(), Tag) != Params.EXIF_Tags.end();
  };
  if (given(40962)) Params.SetEXIF_ExifImageWidth(Width);
  if (given(40963)) Params.SetEXIF_ExifImageHeight(Height);
}

// ---- Whether the record carries EXIF data -------------------------------------------------

void TIOParams::CheckHasEXIFData() {
  if (EXIF_HasEXIFData) return;
  // A number counts when it is neither 0 nor the common absent value -1.
  const auto set = [](double v) { return !std::isnan(v) && v != 0 && v != -1; };
  int points = 0;
  for (const AnsiString* text : {&EXIF_Make, &EXIF_Model, &EXIF_Software, &EXIF_LensMake, &EXIF_LensModel,
                                 &EXIF_LensSerialNumber, &EXIF_DateTime, &EXIF_Artist})
    if (!IEExifTextIsBlank(*text)) ++points;
  if (set(EXIF_FocalLengthIn35mmFilm)) ++points;
  if (set(EXIF_MeteringMode())) ++points;
  if (set(std::nearbyint(EXIF_FocalLength()))) ++points;
  if (set(std::trunc(EXIF_GPSLatitude()))) ++points;
  if (set(std::trunc(EXIF_GPSLongitude()))) ++points;
  if (!EXIF_MaxApertureValue2().isEmpty()) ++points;
  if (!EXIF_ApertureValue2().isEmpty()) ++points;
  EXIF_HasEXIFData = points >= 5;
}

// ---- Thumbnail ------------------------------------------------------------------------------

