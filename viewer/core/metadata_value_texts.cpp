// EXIF code phrases and number forms.
#include "viewer/core/metadata_value_texts.h"

#include "platform/rtl/sysutils.h"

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
