// EXIF code phrases and number forms.
#include "viewer/core/metadata_value_texts.h"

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

String StripTrailingZeros(String Text) {
  if (!Text.contains(u'.')) return Text;
  while (Text.endsWith(u'0')) Text.chop(1);
  if (Text.endsWith(u'.')) Text.chop(1);
  return Text;
}

}  // namespace

String ExifOrientationText(int32_t Value) {
  static const TCodeText table[] = {{1, "Top left side"},     {2, "Top right side"},    {3, "Bottom right side"},
                                    {4, "Bottom left side"},  {5, "Left side top"},     {6, "Right side top"},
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
  static const TCodeText table[] = {{0, "Unknown"},    {1, "Average"},       {2, "Center weighted average"},
                                    {3, "Spot"},       {4, "Multi-spot"},    {5, "Multi-segment"},
                                    {6, "Partial"},    {255, "Other"}};
  return CodeText(table, Value);
}

String ExifLightSourceText(int32_t Value) {
  static const TCodeText table[] = {{0, "Unknown"},           {1, "Daylight"},          {2, "Fluorescent"},
                                    {3, "Tungsten"},          {10, "Flash"},            {17, "Standard light A"},
                                    {18, "Standard light B"}, {19, "Standard light C"}, {20, "D55"},
                                    {21, "D65"},              {22, "D75"},              {255, "Other"}};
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

String GeneralNumberText(double Value) {
  if (Value == 0 || !std::isfinite(Value)) return Value == 0 ? QStringLiteral("0") : String::number(Value);
  // Rounded to 15 significant digits first: the exponent of the rounded
  // value decides the notation (9.9999999999999999 is 10).
  // QString's printf ignores the C locale, which the application sets from
  // the user's: its decimal separator is always ".".
  const String scientific = QString::asprintf("%.14e", Value);
  const qsizetype e = scientific.indexOf(u'e');
  const int exponent = scientific.mid(e + 1).toInt();
  const double magnitude = std::fabs(scientific.left(e).toDouble() * std::pow(10.0, exponent));
  if (magnitude >= 0.00001 && exponent < 15) {
    return StripTrailingZeros(QString::asprintf("%.*f", 14 - exponent, Value));
  }
  String mantissa = StripTrailingZeros(scientific.left(e));
  return mantissa + QStringLiteral("E") + String::number(exponent);
}

String PaddedFixedText(double Value, int32_t Width, int32_t Decimals) {
  return QString::asprintf("%-*.*f", int(Width), int(Decimals), Value);
}
