// Names of the stored effect operations and the one-line descriptions of a
// record, for lists (display form) and for logs and undo captions.
#include "imaging/container/image_effect.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/ie_language_words.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const kKeys[kPreviewEffectCount] = {"ALL", "CON", "HSV", "HSL", "RGB", "FLT", "EQU", "MAP", "LEN",
                                                "MOR", "ROT", "FFT", "GAM", "SHP", "SIZ", "SHD", "ENH", "CRP",
                                                "CRV", "LEV", "SMO", "PIX", "TRN", "COL", "EFF"};

const char* const kNames[kPreviewEffectCount] = {
    "All",          "Contrast/Brightness", "Adjust HSV",     "Adjust HSL",         "Adjust RGB",
    "Convolution Filter", "Adjust Histogram", "Bump Map",   "Lens",               "Morphing Filter",
    "Rotate",       "FFT",                 "Gamma Correction", "Sharpen",         "Resize",
    "Add Soft Shadow", "Auto-Enhance",     "Crop",           "Color Curve",        "Levels",
    "Smoothing",    "Pixelize",            "Transparency",   "Color Effects",      "Image Effects"};

String L(const char* Text) { return String::fromLatin1(Text); }

// A word of the display forms in the chosen language, where the language
// table has it; the others are shown in English.
String UiWord(const char* English) {
  static const struct {
    const char* Text;
    TMsgLanguageWords Id;
  } kWords[] = {
      {"Contrast", IEMsg_Contrast},         {"Gamma Correction", IEMsg_GammaCorrection},
      {"Sharpen", IEMsg_Sharpen},           {"Add Soft Shadow", IEMsg_AddSoftShadow},
      {"Auto-Enhance", IEMsg_AutoEnhance},  {"Smoothing", IEMsg_Smoothing},
      {"Pixelize", IEMsg_Pixelize},         {"White Balance", IEMsg_WhiteBalance},
      {"Unsharpen", IEMsg_Unsharpen},       {"Blur", IEMsg_Blur},
      {"Remove Isolated Pixels", IEMsg_RemoveIsolatedPixels}, {"Colorize", IEMsg_Colorize},
      {"Reflection", IEMsg_Reflection},     {"Pencil Sketch", IEMsg_PencilSketch},
      {"Swirl", IEMsg_Swirl},               {"Cartoonify", IEMsg_Cartoonify},
      {"Auto Sharpen", IEMsg_AutoSharpen},  {"Add Inner Shadow", IEMsg_AddInnerShadow},
  };
  for (const auto& w : kWords)
    if (std::strcmp(w.Text, English) == 0) return IEGetGlobalSettings()->GetLanguageWord(w.Id);
  return L(English);
}

// Round, halves to the even neighbour; values beyond 32 bits are held at
// its ends and a value that is no number counts as 0.
int64_t RoundEven(double V) {
  if (!std::isfinite(V)) return 0;
  return int64_t(std::nearbyint(std::clamp(V, -9.2e18, 9.2e18)));
}

String Signed(int32_t V) { return V >= 0 ? QStringLiteral("+%1").arg(V) : String::number(V); }

String Rgb(const TRGB& c) { return QStringLiteral("%1, %2, %3").arg(c.r).arg(c.g).arg(c.b); }

String Float(double V) { return String::number(V, 'g', 15); }

String LocaleFloat(double V) {
  String s = Float(V);
  const QChar sep = QLocale().decimalPoint().isEmpty() ? QChar('.') : QLocale().decimalPoint().at(0);
  s.replace(QChar('.'), sep);
  return s;
}

String SizeSuffix(const TIEImageEffect& e) {
  const int64_t w = RoundEven(e.Resize_Width), h = RoundEven(e.Resize_Height);
  if (e.Resize_ByPercent && (e.Resize_MaintainAR || e.Resize_Width == e.Resize_Height))
    return QStringLiteral(" - %1%").arg(w);
  if (e.Resize_ByPercent) return QStringLiteral(" - %1% / %2%").arg(w).arg(h);
  return QStringLiteral(" - %1x%2").arg(w).arg(h);
}

String MethodWord(const char* const* Words, int32_t Count, int32_t Method, const String& Otherwise) {
  if (Method < 0 || Method >= Count) return Otherwise;
  // "Smoothing - Gaussian" and the like are two words.
  const char* text = Words[Method];
  if (const char* dash = std::strstr(text, " - "))
    return UiWord(String::fromLatin1(text, dash - text).toLatin1().constData()) + " - " + UiWord(dash + 3);
  return UiWord(text);
}

}  // namespace

String EffectOperationName(TPreviewEffect Operation, bool Short) {
  const bool known = int32_t(Operation) < kPreviewEffectCount;
  if (Short) return known ? L(kKeys[Operation]) : String();
  if (!known) throw EIEException("Unexpected Error (#11025)");
  if (Operation == peContrast) return UiWord("Contrast") + "/" + UiWord("Brightness");
  return UiWord(kNames[Operation]);
}

String TIEImageEffect::Description(bool LoggingStr) const {
  const String name = EffectOperationName(Operation, false);
  static const char* const kEnhance[] = {"General", "Tone Mapping", "Stretch Colors", "Enhance Contrast",
                                         "White Balance"};
  static const char* const kSmooth[] = {"Smoothing",          "Unsharpen",          "Blur",
                                        "Remove Isolated Pixels", "Denoising",      "Smoothing - Blur",
                                        "Smoothing - Gaussian", "Smoothing - Median", "Smoothing - Bilateral"};
  static const char* const kColor[] = {"Gray Scale", "Sepia", "Colorize", "Negative", "Gray World"};
  static const char* const kOther[] = {"Wave", "Reflection", "Pencil Sketch", "Pencil Sketch (Color)", "Swirl",
                                       "Cartoonify"};
  switch (Operation) {
    case peContrast:
      if (LoggingStr)
        return QStringLiteral("Contrast %1 Brightness %2").arg(Contrast_Contrast).arg(Contrast_Brightness);
      if (Contrast_Contrast && Contrast_Brightness)
        return UiWord("Contrast") + " " + Signed(Contrast_Contrast) + "/" + UiWord("Brightness") + " " +
               Signed(Contrast_Brightness);
      if (Contrast_Contrast) return UiWord("Contrast") + " " + Signed(Contrast_Contrast);
      if (Contrast_Brightness) return UiWord("Brightness") + " " + Signed(Contrast_Brightness);
      return name;
    case peHSV: return LoggingStr ? QStringLiteral("HSV %1 %2 %3").arg(HSV_H).arg(HSV_S).arg(HSV_V) : name;
    case peHSL: return LoggingStr ? QStringLiteral("HSL %1 %2 %3").arg(HSL_H).arg(HSL_S).arg(HSL_L) : name;
    case peRGB: return LoggingStr ? QStringLiteral("RGB %1 %2 %3").arg(RGB_R).arg(RGB_G).arg(RGB_B) : name;
    case peUserFilt: return LoggingStr ? "Filter " + GraphFilterToText(UserFilter_Values) : name;
    case peEqualize:
      if (!LoggingStr) return name;
      return "Threshold " + Rgb(Equalization_ThresholdDown) + " " + Rgb(Equalization_ThresholdUp) +
             " HistEqualize " + Rgb(Equalization_EqDown) + " " + Rgb(Equalization_EqUp) +
             (Equalization_AutoEqualize ? QStringLiteral(" (Equalize)") : String());
    case peBumpMap:
      if (!LoggingStr) return name;
      return QStringLiteral("Bumpmap %1 %2 %3 %4 %5 ")
                 .arg(BumpMap_Left)
                 .arg(BumpMap_Top)
                 .arg(BumpMap_Width)
                 .arg(BumpMap_Height)
                 .arg(BumpMap_Src) +
             Rgb(BumpMap_Col);
    case peLens:
      if (!LoggingStr) return name;
      return QStringLiteral("Lens %1 %2 %3 %4 ").arg(Lens_Left).arg(Lens_Top).arg(Lens_Width).arg(Lens_Height) +
             Float(Lens_Ref);
    case peMorph: return LoggingStr ? QStringLiteral("Morph %1 %2").arg(Morph_WinSize).arg(Morph_Filter) : name;
    case peRotate: {
      if (LoggingStr)
        return "Rotate " + LocaleFloat(Rotate_Angle) + (Flip_Horz ? QStringLiteral(" Flip Horizontal") : String()) +
               (Flip_Vert ? QStringLiteral(" Flip Vertical") : String());
      String s;
      if (Rotate_Angle != 0) s = UiWord("Rotate") + " " + String::number(RoundEven(Rotate_Angle)) + QChar(0x00B0);
      if (Flip_Horz) s += ", " + UiWord("Flip Horizontal");
      if (Flip_Vert) s += ", " + UiWord("Flip Vertical");
      if (s.isEmpty()) return name;
      if (s.startsWith(QChar(','))) s = s.mid(2);
      return s;
    }
    case peFFT: return LoggingStr ? (FFT_GrayScale ? QStringLiteral("FFT  GRAYSCALE ") : QStringLiteral("FFT  RGB ")) : name;
    case peGamma:
      if (!LoggingStr) return name;
      return "GammaCorrection " + LocaleFloat(GammaCorrection_Value) + " " +
             (GammaCorrection_Red ? QStringLiteral("R") : String()) +
             (GammaCorrection_Green ? QStringLiteral("G") : String()) +
             (GammaCorrection_Blue ? QStringLiteral("B") : String());
    case peSharpen:
      if (Sharpen_AutoSharp) return LoggingStr ? QStringLiteral("Auto Sharpen") : UiWord("Auto Sharpen");
      return LoggingStr ? QStringLiteral("Sharpen %1 %2").arg(Sharpen_Sharpen).arg(Sharpen_Size) : name;
    case peResize: return (LoggingStr ? QStringLiteral("Resize") : name) + SizeSuffix(*this);
    case peSoftShadow: {
      const char* word = Shadow_Position == kEffectShadowInner ? "Add Inner Shadow" : "Add Soft Shadow";
      return LoggingStr ? L(word) + QStringLiteral(" %1 %2").arg(Shadow_Radius).arg(Shadow_Offset) : UiWord(word);
    }
    case peAutoEnhance:
      if (LoggingStr && (AutoEnhance_Method == 0 || AutoEnhance_Method == 1)) return QStringLiteral("Auto-Enhancement");
      return (AutoEnhance_Method >= 0 && AutoEnhance_Method < 5) ? name + " - " + UiWord(kEnhance[AutoEnhance_Method])
                                                                  : name;
    case peCrop:
      return LoggingStr ? QStringLiteral("Crop %1,%2,%3,%4").arg(Crop_Left).arg(Crop_Top).arg(Crop_Right).arg(Crop_Bottom)
                        : name;
    case peColorCurve: return LoggingStr ? QStringLiteral("Color curve adjustment") : name;
    case peLevels:
      if (!LoggingStr) return name;
      return QStringLiteral("AdjustLevels, In %1 %2 %3, Out %4 %5")
          .arg(Levels_Shadow)
          .arg(Levels_MidTone)
          .arg(Levels_Highlight)
          .arg(Levels_OutShadow)
          .arg(Levels_OutHighlight);
    case peSmoothing:
      return LoggingStr ? QStringLiteral("Smoothing %1").arg(Smooth_Strength) : MethodWord(kSmooth, 9, Smooth_Method, name);
    case pePixelize:
      return LoggingStr ? QStringLiteral("Pixelize %1%").arg(RoundEven(Pixelize_BlockSize * 100)) : name;
    case peTransparency:
      if (!LoggingStr) return name;
      switch (Transparency_Method) {
        case 0: return "SetTransparentColor: " + EffectColorText(Transparency_SourceColor);
        case 1: return QStringLiteral("CastAlpha at %1,%2: ").arg(Transparency_OriginX).arg(Transparency_OriginY);
        case 2: return QStringLiteral("RemoveChromaKey at %1,%2: ").arg(Transparency_OriginX).arg(Transparency_OriginY);
        default: return name;
      }
    case peOtherColor: return MethodWord(kColor, 5, OtherColor_Method, name);
    case peOtherEffects:
      if (LoggingStr && OtherEffect_Method == 0)
        return QStringLiteral("Wave %1 %2 %3 %4")
            .arg(Wave_Amplitude)
            .arg(Wave_WaveLength)
            .arg(Wave_Phase)
            .arg(Wave_Reflect ? 1 : 0);
      return MethodWord(kOther, 6, OtherEffect_Method, name);
    default: return name;
  }
}
