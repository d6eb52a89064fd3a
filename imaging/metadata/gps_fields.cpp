// GPS positions of TIOParams between degrees, minutes, seconds and reference
// and signed decimal degrees, their text form, and the normalisation that
// the TIFF directory reader runs after reading a GPS directory.
#include "imaging/metadata/gps_fields.h"

#include "imaging/metadata/io_params.h"
#include "imaging/pixel/number_format.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/sysutils.h"

#include <cmath>

namespace {

const AnsiString kNorth = "N", kSouth = "S", kEast = "E", kWest = "W";

double Frac(double Value) { return Value - std::trunc(Value); }

// Whole part as integer text of any size (a hostile file may hold anything).
String TruncText(double Value) {
  if (!std::isfinite(Value)) return QStringLiteral("0");
  return String::number(std::trunc(Value), 'f', 0);
}

// A position a file did not carry: no reference and nothing in the numbers.
// Normalising it would invent a reference, and the EXIF writer writes every
// position whose reference is set.
bool IsAbsentPosition(double Degrees, double Minutes, double Seconds, const AnsiString& Ref) {
  return Trim(AnsiToString(Ref)).isEmpty() && Degrees == 0 && Minutes == 0 && Seconds == 0;
}

void NormalisePosition(double& Degrees, double& Minutes, double& Seconds, AnsiString& Ref,
                       const AnsiString& PositiveRef, const AnsiString& NegativeRef) {
  if (IsAbsentPosition(Degrees, Minutes, Seconds, Ref)) return;
  const double value = IEGPSToDecimal(Degrees, Minutes, Seconds, Ref);
  IEGPSFromDecimal(value, PositiveRef, NegativeRef, Degrees, Minutes, Seconds, Ref);
}

// Writes a signed decimal position; a position other than 0 makes a GPS
// directory, so the version is filled in when there is none yet.
void WritePosition(double Value, const AnsiString& PositiveRef, const AnsiString& NegativeRef, double& Degrees,
                   double& Minutes, double& Seconds, AnsiString& Ref, AnsiString& VersionID) {
  IEGPSFromDecimal(Value, PositiveRef, NegativeRef, Degrees, Minutes, Seconds, Ref);
  if (Value != 0 && VersionID.empty()) VersionID = "2.2.0.0";
}

}  // namespace

// ---- Free helpers ----------------------------------------------------------------

double IEGPSToDecimal(double Degrees, double Minutes, double Seconds, const AnsiString& Ref) {
  const double value = Degrees + Minutes / 60 + Seconds / 3600;
  return Ref == kSouth || Ref == kWest ? -value : value;
}

void IEGPSFromDecimal(double Value, const AnsiString& PositiveRef, const AnsiString& NegativeRef, double& Degrees,
                      double& Minutes, double& Seconds, AnsiString& Ref) {
  Ref = Value < 0 ? NegativeRef : PositiveRef;
  const double a = std::fabs(Value);
  Degrees = std::trunc(a);
  Minutes = std::trunc(Frac(a) * 60);
  Seconds = Frac(Frac(a) * 60) * 60;
}

String IEGPSToStr(double Degrees, double Minutes, double Seconds, const AnsiString& Ref) {
  const String ref = Trim(AnsiToString(Ref));
  if (Degrees == 0 && ref.isEmpty()) return String();
  const double s = Seconds == 0 ? Frac(Minutes) * 60 : Seconds;
  return TruncText(Degrees) + QStringLiteral("\u00B0 ") + TruncText(Minutes) + QStringLiteral("' ") +
         FloatToStrDecimals(s, 2, true) + QStringLiteral("\" ") + UpperCase(ref);
}

// ---- Record members ----------------------------------------------------------------

double TIOParams::EXIF_GPSLatitude() const {
  return IEGPSToDecimal(EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes, EXIF_GPSLatitudeSeconds,
                        EXIF_GPSLatitudeRef);
}

void TIOParams::SetEXIF_GPSLatitude(double Value) {
  WritePosition(Value, kNorth, kSouth, EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes, EXIF_GPSLatitudeSeconds,
                EXIF_GPSLatitudeRef, EXIF_GPSVersionID);
}

double TIOParams::EXIF_GPSLongitude() const {
  return IEGPSToDecimal(EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes, EXIF_GPSLongitudeSeconds,
                        EXIF_GPSLongitudeRef);
}

void TIOParams::SetEXIF_GPSLongitude(double Value) {
  WritePosition(Value, kEast, kWest, EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes, EXIF_GPSLongitudeSeconds,
                EXIF_GPSLongitudeRef, EXIF_GPSVersionID);
}

String TIOParams::EXIF_GPSLatitude_Str() const {
  return IEGPSToStr(EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes, EXIF_GPSLatitudeSeconds, EXIF_GPSLatitudeRef);
}

String TIOParams::EXIF_GPSLongitude_Str() const {
  return IEGPSToStr(EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes, EXIF_GPSLongitudeSeconds,
                    EXIF_GPSLongitudeRef);
}

void TIOParams::AdjustGPSCoordinates() {
  NormalisePosition(EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes, EXIF_GPSLatitudeSeconds, EXIF_GPSLatitudeRef,
                    kNorth, kSouth);
  NormalisePosition(EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes, EXIF_GPSLongitudeSeconds,
                    EXIF_GPSLongitudeRef, kEast, kWest);
  NormalisePosition(EXIF_GPSDestLatitudeDegrees, EXIF_GPSDestLatitudeMinutes, EXIF_GPSDestLatitudeSeconds,
                    EXIF_GPSDestLatitudeRef, kNorth, kSouth);
  NormalisePosition(EXIF_GPSDestLongitudeDegrees, EXIF_GPSDestLongitudeMinutes, EXIF_GPSDestLongitudeSeconds,
                    EXIF_GPSDestLongitudeRef, kEast, kWest);
}
