// The stored effect record as text: single fields by key, the one-line form
// of a whole record, and its fingerprint.
#include "imaging/container/image_effect.h"

#include "platform/rtl/code_page.h"
#include "platform/rtl/sysutils.h"

#include <cmath>
#include <vector>

namespace {

enum class Kind { Int, Byte, Bool, Double, Color, Rgb, Text };

// One key: where its field lives, how its text reads, and what an
// unreadable text stores.
struct Key {
  const char* Name;
  Kind K;
  void* (*Field)(TIEImageEffect&);
  double Fallback = 0;
  // For one-byte enumerations: the number of ordinals (0 for a plain byte).
  int32_t Range = 0;
};

#define IE_FIELD(f) [](TIEImageEffect& e) -> void* { return &e.f; }

const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      {"OPERATION", Kind::Byte, IE_FIELD(Operation), 18, kPreviewEffectCount},
      {"ENABLED", Kind::Bool, IE_FIELD(Enabled), 1},
      {"DIALOGWIDTH", Kind::Int, IE_FIELD(DialogWidth), -1},
      {"DIALOGHEIGHT", Kind::Int, IE_FIELD(DialogHeight), -1},
      {"DIALOGLEFT", Kind::Int, IE_FIELD(DialogLeft), -1},
      {"DIALOGTOP", Kind::Int, IE_FIELD(DialogTop), -1},
      {"CONTRAST_CONTRAST", Kind::Int, IE_FIELD(Contrast_Contrast)},
      {"CONTRAST_BRIGHTNESS", Kind::Int, IE_FIELD(Contrast_Brightness)},
      {"HSV_H", Kind::Int, IE_FIELD(HSV_H)},
      {"HSV_S", Kind::Int, IE_FIELD(HSV_S)},
      {"HSV_V", Kind::Int, IE_FIELD(HSV_V)},
      {"HSL_H", Kind::Int, IE_FIELD(HSL_H)},
      {"HSL_S", Kind::Int, IE_FIELD(HSL_S)},
      {"HSL_L", Kind::Int, IE_FIELD(HSL_L)},
      {"RGB_R", Kind::Int, IE_FIELD(RGB_R)},
      {"RGB_G", Kind::Int, IE_FIELD(RGB_G)},
      {"RGB_B", Kind::Int, IE_FIELD(RGB_B)},
      {"USERFILTER_DIVISOR", Kind::Int, IE_FIELD(UserFilter_Values.Divisor)},
      {"EQUALIZATION_THRESHOLDDOWN", Kind::Rgb, IE_FIELD(Equalization_ThresholdDown)},
      {"EQUALIZATION_THRESHOLDUP", Kind::Rgb, IE_FIELD(Equalization_ThresholdUp)},
      {"EQUALIZATION_EQDOWN", Kind::Rgb, IE_FIELD(Equalization_EqDown)},
      {"EQUALIZATION_EQUP", Kind::Rgb, IE_FIELD(Equalization_EqUp)},
      {"EQUALIZATION_AUTOEQUALIZE", Kind::Bool, IE_FIELD(Equalization_AutoEqualize)},
      {"EQUALIZATION_EQUALIZEBUTTON", Kind::Bool, IE_FIELD(Equalization_AutoEqualize)},
      {"EQUALIZATION_GRAY", Kind::Bool, IE_FIELD(Equalization_Gray)},
      {"EQUALIZATION_BLUE", Kind::Bool, IE_FIELD(Equalization_Blue)},
      {"EQUALIZATION_GREEN", Kind::Bool, IE_FIELD(Equalization_Green)},
      {"EQUALIZATION_RED", Kind::Bool, IE_FIELD(Equalization_Red)},
      {"BUMPMAP_LEFT", Kind::Int, IE_FIELD(BumpMap_Left)},
      {"BUMPMAP_TOP", Kind::Int, IE_FIELD(BumpMap_Top)},
      {"BUMPMAP_WIDTH", Kind::Int, IE_FIELD(BumpMap_Width)},
      {"BUMPMAP_HEIGHT", Kind::Int, IE_FIELD(BumpMap_Height)},
      {"BUMPMAP_COL", Kind::Rgb, IE_FIELD(BumpMap_Col)},
      {"BUMPMAP_SRC", Kind::Int, IE_FIELD(BumpMap_Src)},
      {"BUMPMAP_AUTO", Kind::Bool, IE_FIELD(BumpMap_Auto)},
      {"LENS_LEFT", Kind::Int, IE_FIELD(Lens_Left)},
      {"LENS_TOP", Kind::Int, IE_FIELD(Lens_Top)},
      {"LENS_WIDTH", Kind::Int, IE_FIELD(Lens_Width)},
      {"LENS_HEIGHT", Kind::Int, IE_FIELD(Lens_Height)},
      {"LENS_REF", Kind::Double, IE_FIELD(Lens_Ref), 1.7},
      {"LENS_AUTO", Kind::Bool, IE_FIELD(Lens_Auto)},
      {"MORPH_FILTER", Kind::Int, IE_FIELD(Morph_Filter)},
      {"MORPH_WINSIZE", Kind::Int, IE_FIELD(Morph_WinSize)},
      {"ROTATE_ANGLE", Kind::Double, IE_FIELD(Rotate_Angle)},
      {"ROTATE_ANDCROP", Kind::Bool, IE_FIELD(Rotate_AndCrop)},
      {"ROTATE_CROPALGORITHM", Kind::Byte, IE_FIELD(Rotate_CropAlgorithm), 1, kEffectCropAlgorithmCount},
      {"ROTATE_BACKGROUNDCOLOR", Kind::Color, IE_FIELD(Rotate_BackgroundColor)},
      {"ROTATE_ANTIALIAS", Kind::Byte, IE_FIELD(Rotate_Antialias), 1, kEffectAntialiasCount},
      {"FLIP_HORZ", Kind::Bool, IE_FIELD(Flip_Horz)},
      {"FLIP_VERT", Kind::Bool, IE_FIELD(Flip_Vert)},
      {"GAMMACORRECTION_RED", Kind::Bool, IE_FIELD(GammaCorrection_Red)},
      {"GAMMACORRECTION_GREEN", Kind::Bool, IE_FIELD(GammaCorrection_Green)},
      {"GAMMACORRECTION_BLUE", Kind::Bool, IE_FIELD(GammaCorrection_Blue)},
      {"GAMMACORRECTION_VALUE", Kind::Double, IE_FIELD(GammaCorrection_Value)},
      {"SHARPEN_SHARPEN", Kind::Int, IE_FIELD(Sharpen_Sharpen)},
      {"SHARPEN_SIZE", Kind::Int, IE_FIELD(Sharpen_Size)},
      {"SHARPEN_AUTOSHARP", Kind::Bool, IE_FIELD(Sharpen_AutoSharp)},
      {"SMOOTH_METHOD", Kind::Int, IE_FIELD(Smooth_Method)},
      {"SMOOTH_STRENGTH", Kind::Int, IE_FIELD(Smooth_Strength), 3},
      {"SMOOTH_RADIUS", Kind::Int, IE_FIELD(Smooth_Strength), 3},
      {"RESIZE_MAINTAINAR", Kind::Bool, IE_FIELD(Resize_MaintainAR)},
      {"RESIZE_QUALITYFILTER", Kind::Byte, IE_FIELD(Resize_QualityFilter), 1, kEffectResampleFilterCount},
      {"RESIZE_HEIGHT", Kind::Double, IE_FIELD(Resize_Height), 50},
      {"RESIZE_WIDTH", Kind::Double, IE_FIELD(Resize_Width), 50},
      {"RESIZE_BYPERCENT", Kind::Bool, IE_FIELD(Resize_ByPercent)},
      {"SHADOW_COLOR", Kind::Color, IE_FIELD(Shadow_Color)},
      {"SHADOW_POSITION", Kind::Byte, IE_FIELD(Shadow_Position), 3, kEffectShadowPositionCount},
      {"SHADOW_RADIUS", Kind::Int, IE_FIELD(Shadow_Radius), 3},
      {"SHADOW_OFFSET", Kind::Int, IE_FIELD(Shadow_Offset), 3},
      {"AUTOENHANCE_METHOD", Kind::Int, IE_FIELD(AutoEnhance_Method)},
      {"AUTOENHANCE1_SLOPE", Kind::Int, IE_FIELD(AutoEnhance1_Slope), 20},
      {"AUTOENHANCE1_RANGE", Kind::Int, IE_FIELD(AutoEnhance1_Range), 25},
      {"AUTOENHANCE1_QUALITY", Kind::Int, IE_FIELD(AutoEnhance1_Quality), 5},
      {"AUTOENHANCE3_GAMMA", Kind::Double, IE_FIELD(AutoEnhance3_Gamma)},
      {"AUTOENHANCE3_SATURATION", Kind::Int, IE_FIELD(AutoEnhance3_Saturation)},
      {"CROP_LEFT", Kind::Int, IE_FIELD(Crop_Left)},
      {"CROP_TOP", Kind::Int, IE_FIELD(Crop_Top)},
      {"CROP_RIGHT", Kind::Int, IE_FIELD(Crop_Right)},
      {"CROP_BOTTOM", Kind::Int, IE_FIELD(Crop_Bottom)},
      {"CROP_BACKGROUNDCOLOR", Kind::Color, IE_FIELD(Crop_BackgroundColor)},
      {"CROP_SHAPE", Kind::Byte, IE_FIELD(Crop_Shape), 4, 124},
      {"CROP_LOCKASPECTRATIO", Kind::Double, IE_FIELD(Crop_LockAspectRatio)},
      {"COLORCURVE_POINTS", Kind::Text, IE_FIELD(ColorCurve_CurvePoints)},
      {"COLORCURVE_CHANNEL", Kind::Byte, IE_FIELD(ColorCurve_Channel), 0, kEffectCurveChannelCount},
      {"LEVELS_SHADOW", Kind::Byte, IE_FIELD(Levels_Shadow)},
      {"LEVELS_MIDTONE", Kind::Byte, IE_FIELD(Levels_MidTone), 128},
      {"LEVELS_HIGHLIGHT", Kind::Byte, IE_FIELD(Levels_Highlight), 255},
      {"LEVELS_OUTSHADOW", Kind::Byte, IE_FIELD(Levels_OutShadow)},
      {"LEVELS_OUTHIGHLIGHT", Kind::Byte, IE_FIELD(Levels_OutHighlight), 255},
      {"PIXELIZE_BLOCKSIZE", Kind::Double, IE_FIELD(Pixelize_BlockSize), 0.02},
      {"TRANSPARENCY_METHOD", Kind::Int, IE_FIELD(Transparency_Method)},
      {"TRANSPARENCY_ORIGINX", Kind::Int, IE_FIELD(Transparency_OriginX)},
      {"TRANSPARENCY_ORIGINY", Kind::Int, IE_FIELD(Transparency_OriginY)},
      // Written as a number, read as a colour.
      {"TRANSPARENCY_SOURCECOLOR", Kind::Color, IE_FIELD(Transparency_SourceColor)},
      {"TRANSPARENCY_COLORTOLERANCE", Kind::Int, IE_FIELD(Transparency_ColorTolerance)},
      {"TRANSPARENCY_MAXFILTER", Kind::Bool, IE_FIELD(Transparency_MaxFilter)},
      {"TRANSPARENCY_FEATHERING", Kind::Int, IE_FIELD(Transparency_Feathering)},
      {"TRANSPARENCY_CHROMATOLERANCE", Kind::Double, IE_FIELD(Transparency_ChromaTolerance), 0.21},
      {"TRANSPARENCY_CHROMASATURATION", Kind::Int, IE_FIELD(Transparency_ChromaSaturation), 30},
      {"OTHERCOLOR_METHOD", Kind::Int, IE_FIELD(OtherColor_Method)},
      {"COLORIZE_HUE", Kind::Int, IE_FIELD(Colorize_Hue)},
      {"COLORIZE_SATURATION", Kind::Int, IE_FIELD(Colorize_Saturation)},
      {"COLORIZE_LUMINOSITY", Kind::Double, IE_FIELD(Colorize_Luminosity), 1},
      {"OTHEREFFECT_METHOD", Kind::Int, IE_FIELD(OtherEffect_Method)},
      {"WAVE_AMPLITUDE", Kind::Int, IE_FIELD(Wave_Amplitude)},
      {"WAVE_WAVELENGTH", Kind::Int, IE_FIELD(Wave_WaveLength)},
      {"WAVE_PHASE", Kind::Int, IE_FIELD(Wave_Phase)},
      {"WAVE_REFLECT", Kind::Bool, IE_FIELD(Wave_Reflect)},
      {"SWIRL_LEFT", Kind::Int, IE_FIELD(Swirl_Left), -1},
      {"SWIRL_TOP", Kind::Int, IE_FIELD(Swirl_Top), -1},
      {"SWIRL_RADIUS", Kind::Int, IE_FIELD(Swirl_Radius), -1},
      {"SWIRL_TWISTS", Kind::Double, IE_FIELD(Swirl_Twists), 1},
      {"CARTOONIFY_LINECOLOR", Kind::Color, IE_FIELD(Cartoonify_LineColor)},
      {"CARTOONIFY_OVERLAY", Kind::Bool, IE_FIELD(Cartoonify_Overlay)},
      {"CARTOONIFY_RADIUS", Kind::Int, IE_FIELD(Cartoonify_Radius), 2},
      {"CARTOONIFY_REMOVENOISESIZE", Kind::Int, IE_FIELD(Cartoonify_RemoveNoiseSize), 20},
      {"FFT_GRAYSCALE", Kind::Bool, IE_FIELD(FFT_GrayScale)},
  };
  return keys;
}
#undef IE_FIELD

// The parameters of each operation in the text form (user filter and peAll
// have none here; the crop shape and the transparency tail are added by
// the writer and reader).
const std::vector<const char*>& Parameters(TPreviewEffect Op) {
  static const std::vector<const char*> none;
  static const std::vector<std::vector<const char*>> table = {
      {},
      {"CONTRAST_CONTRAST", "CONTRAST_BRIGHTNESS"},
      {"HSV_H", "HSV_S", "HSV_V"},
      {"HSL_H", "HSL_S", "HSL_L"},
      {"RGB_R", "RGB_G", "RGB_B"},
      {},
      {"EQUALIZATION_THRESHOLDDOWN", "EQUALIZATION_THRESHOLDUP", "EQUALIZATION_EQDOWN", "EQUALIZATION_EQUP",
       "EQUALIZATION_AUTOEQUALIZE", "EQUALIZATION_GRAY", "EQUALIZATION_BLUE", "EQUALIZATION_GREEN",
       "EQUALIZATION_RED"},
      {"BUMPMAP_LEFT", "BUMPMAP_TOP", "BUMPMAP_WIDTH", "BUMPMAP_HEIGHT", "BUMPMAP_COL", "BUMPMAP_SRC",
       "BUMPMAP_AUTO"},
      {"LENS_LEFT", "LENS_TOP", "LENS_WIDTH", "LENS_HEIGHT", "LENS_REF", "LENS_AUTO"},
      {"MORPH_FILTER", "MORPH_WINSIZE"},
      {"ROTATE_ANGLE", "ROTATE_ANDCROP", "ROTATE_CROPALGORITHM", "ROTATE_BACKGROUNDCOLOR", "ROTATE_ANTIALIAS",
       "FLIP_HORZ", "FLIP_VERT"},
      {"FFT_LEFT", "FFT_TOP", "FFT_RIGHT", "FFT_BOTTOM", "FFT_GRAYSCALE"},
      {"GAMMACORRECTION_VALUE", "GAMMACORRECTION_RED", "GAMMACORRECTION_GREEN", "GAMMACORRECTION_BLUE"},
      {"SHARPEN_SHARPEN", "SHARPEN_SIZE", "SHARPEN_AUTOSHARP"},
      {"RESIZE_WIDTH", "RESIZE_HEIGHT", "RESIZE_MAINTAINAR", "RESIZE_QUALITYFILTER", "RESIZE_BYPERCENT"},
      {"SHADOW_RADIUS", "SHADOW_OFFSET", "SHADOW_POSITION", "SHADOW_COLOR"},
      {"AUTOENHANCE_METHOD", "AUTOENHANCE1_SLOPE", "AUTOENHANCE1_RANGE", "AUTOENHANCE1_QUALITY",
       "AUTOENHANCE3_GAMMA", "AUTOENHANCE3_SATURATION"},
      {"CROP_LEFT", "CROP_TOP", "CROP_RIGHT", "CROP_BOTTOM", "CROP_BACKGROUNDCOLOR", "CROP_LOCKASPECTRATIO",
       "CROP_SHAPE"},
      {"COLORCURVE_CHANNEL", "COLORCURVE_POINTS"},
      {"LEVELS_SHADOW", "LEVELS_MIDTONE", "LEVELS_HIGHLIGHT", "LEVELS_OUTSHADOW", "LEVELS_OUTHIGHLIGHT"},
      {"SMOOTH_METHOD", "SMOOTH_STRENGTH"},
      {"PIXELIZE_BLOCKSIZE"},
      // Writer and reader share one layout, feathering and then the two
      // chroma-key values, all always written, so a text reads back as the
      // record it came from.
      {"TRANSPARENCY_METHOD", "TRANSPARENCY_ORIGINX", "TRANSPARENCY_ORIGINY", "TRANSPARENCY_SOURCECOLOR",
       "TRANSPARENCY_COLORTOLERANCE", "TRANSPARENCY_MAXFILTER", "TRANSPARENCY_FEATHERING",
       "TRANSPARENCY_CHROMATOLERANCE", "TRANSPARENCY_CHROMASATURATION"},
      {"OTHERCOLOR_METHOD", "COLORIZE_HUE", "COLORIZE_SATURATION", "COLORIZE_LUMINOSITY"},
      {"OTHEREFFECT_METHOD", "WAVE_AMPLITUDE", "WAVE_WAVELENGTH", "WAVE_PHASE", "WAVE_REFLECT", "SWIRL_LEFT",
       "SWIRL_TOP", "SWIRL_RADIUS", "SWIRL_TWISTS", "CARTOONIFY_LINECOLOR", "CARTOONIFY_OVERLAY",
       "CARTOONIFY_RADIUS", "CARTOONIFY_REMOVENOISESIZE"},
  };
  return int32_t(Op) < kPreviewEffectCount ? table[Op] : none;
}

String StripControls(const String& S) {
  String r;
  r.reserve(S.size());
  for (const QChar c : S)
    if (c.unicode() >= 32 && c.unicode() != 127) r += c;
  return r;
}

String AsciiUpper(const String& S) {
  String r = S;
  for (QChar& c : r)
    if (c >= QChar('a') && c <= QChar('z')) c = QChar(c.unicode() - 32);
  return r;
}

String NormalizedKey(const String& Prop) {
  String k = AsciiUpper(StripControls(Prop));
  if (k.startsWith(QLatin1String("IPP_"))) k = k.mid(4);
  return k;
}

const Key* FindKey(const String& k) {
  for (const Key& key : Keys())
    if (k == QLatin1String(key.Name)) return &key;
  return nullptr;
}

// A "USERFILTER_VALUES" key names Values[r][c] by its 18th and 19th
// characters; digits outside 0 .. 2 name no value and the key is refused.
bool FilterCell(const String& k, int32_t& Row, int32_t& Col) {
  if (!k.startsWith(QLatin1String("USERFILTER_VALUES"))) return false;
  auto digit = [&](qsizetype i) {
    if (i >= k.size()) return 0;
    const QChar c = k[i];
    return (c >= QChar('0') && c <= QChar('9')) ? c.unicode() - '0' : 0;
  };
  Row = digit(17);
  Col = digit(18);
  return Row <= 2 && Col <= 2;
}

String DoubleText(double V) {
  String s = String::number(V, 'g', 15);
  return s;
}

bool ReadDouble(const String& Text, double& V) {
  String t = Text.trimmed();
  t.replace(QChar(','), QChar('.'));
  bool ok = false;
  const double d = t.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  V = d;
  return true;
}

bool ReadBool(const String& Text, bool& V) {
  const String t = AsciiUpper(Text.trimmed());
  if (t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("T")) return V = true, true;
  if (t == QLatin1String("0") || t == QLatin1String("FALSE") || t == QLatin1String("F")) return V = false, true;
  return false;
}

struct ColorName {
  const char* Name;
  TColor Value;
};
constexpr ColorName kColorNames[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000},    {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},     {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},    {"clLime", 0x00FF00},     {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
};

}  // namespace

String EffectColorText(TColor C) {
  for (const ColorName& n : kColorNames)
    if (n.Value == C) return String::fromLatin1(n.Name);
  return QStringLiteral("$%1").arg(uint32_t(C), 8, 16, QChar('0')).toUpper();
}

namespace {

TColor ReadColor(const String& Text) {
  const String t = Text.trimmed();
  for (const ColorName& n : kColorNames)
    if (t.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) return n.Value;
  Integer v = 0;
  if (!TryStrToInt(t, v)) throw EConvertError(String("'%1' is not a valid integer value").arg(t));
  return v;
}

TRGB ReadRgb(const String& Text) {
  const QStringList parts = Text.split(QChar(','));
  uint8_t c[3] = {0, 0, 0};
  for (int i = 0; i < 3 && i < parts.size(); ++i) {
    Integer v = 0;
    c[i] = TryStrToInt(parts[i].trimmed(), v) ? uint8_t(uint32_t(v)) : 0;
  }
  TRGB rgb;
  rgb.r = c[0];
  rgb.g = c[1];
  rgb.b = c[2];
  return rgb;
}

// The filter text is each value followed by "/" and the divisor, with
// nothing between one entry and the next: fields 2 .. 11 hold the first
// value, then eight times the divisor's text run into the next value, then
// the divisor. The last field names the divisor, which makes the rest
// unambiguous; a text that does not fit leaves the filter alone.
void ReadFilterText(const QStringList& Fields, TGraphFilter& Filter) {
  if (Fields.size() != 12) return;
  Integer divisor = 0;
  if (!TryStrToInt(Fields[11], divisor)) return;
  const String d = Fields[11];
  TGraphFilter f;
  f.Divisor = divisor;
  for (int i = 0; i < 9; ++i) {
    String v = Fields[2 + i];
    if (i > 0) {
      if (!v.startsWith(d)) return;
      v = v.mid(d.size());
    }
    Integer n = 0;
    if (!TryStrToInt(v, n)) return;
    f.Values[i / 3][i % 3] = n;
  }
  Filter = f;
}

}  // namespace

String TIEImageEffect::GetProperty(const String& Prop) const {
  const String k = NormalizedKey(Prop);
  auto& self = const_cast<TIEImageEffect&>(*this);
  int32_t row = 0, col = 0;
  if (k == QLatin1String("FFT_LEFT")) return String::number(fFFT.Left);
  if (k == QLatin1String("FFT_TOP")) return String::number(fFFT.Top);
  if (k == QLatin1String("FFT_RIGHT")) return String::number(fFFT.Right);
  if (k == QLatin1String("FFT_BOTTOM")) return String::number(fFFT.Bottom);
  if (FilterCell(k, row, col) && k != QLatin1String("USERFILTER_DIVISOR"))
    return String::number(UserFilter_Values.Values[row][col]);
  const Key* key = FindKey(k);
  if (!key) throw EIEException("Invalid Property");
  void* f = key->Field(self);
  switch (key->K) {
    case Kind::Int: return String::number(*static_cast<int32_t*>(f));
    case Kind::Byte: return String::number(*static_cast<uint8_t*>(f));
    case Kind::Bool: return *static_cast<bool*>(f) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Double: return DoubleText(*static_cast<double*>(f));
    case Kind::Color:
      if (k == QLatin1String("TRANSPARENCY_SOURCECOLOR")) return String::number(*static_cast<TColor*>(f));
      return EffectColorText(*static_cast<TColor*>(f));
    case Kind::Rgb: {
      const TRGB c = *static_cast<TRGB*>(f);
      return QStringLiteral("%1, %2, %3").arg(c.r).arg(c.g).arg(c.b);
    }
    case Kind::Text: return AnsiToString(*static_cast<AnsiString*>(f));
  }
  return String();
}

void TIEImageEffect::SetProperty(const String& Prop, const String& Value) {
  const String k = NormalizedKey(Prop);
  const String value = StripControls(Value);
  Integer n = 0;
  int32_t row = 0, col = 0;
  const bool isInt = TryStrToInt(value.trimmed(), n);
  if (k == QLatin1String("FFT_LEFT")) return SetFFT_Left(isInt ? n : 0);
  if (k == QLatin1String("FFT_TOP")) return SetFFT_Top(isInt ? n : 0);
  if (k == QLatin1String("FFT_RIGHT")) return SetFFT_Right(isInt ? n : 0);
  if (k == QLatin1String("FFT_BOTTOM")) return SetFFT_Bottom(isInt ? n : 0);
  if (FilterCell(k, row, col) && k != QLatin1String("USERFILTER_DIVISOR")) {
    UserFilter_Values.Values[row][col] = isInt ? n : 0;
    return;
  }
  const Key* key = FindKey(k);
  if (!key) throw EIEException("Invalid Property");
  void* f = key->Field(*this);
  switch (key->K) {
    case Kind::Int: *static_cast<int32_t*>(f) = isInt ? n : int32_t(key->Fallback); break;
    case Kind::Byte: {
      // A one-byte field keeps the low byte; an enumeration takes only its
      // own ordinals.
      uint8_t b = isInt ? uint8_t(uint32_t(n)) : uint8_t(key->Fallback);
      if (key->Range && (!isInt || n < 0 || n >= key->Range)) b = uint8_t(key->Fallback);
      *static_cast<uint8_t*>(f) = b;
      break;
    }
    case Kind::Bool: {
      bool b = key->Fallback != 0;
      ReadBool(value, b);
      *static_cast<bool*>(f) = b;
      break;
    }
    case Kind::Double: {
      double d = key->Fallback;
      ReadDouble(value, d);
      *static_cast<double*>(f) = d;
      break;
    }
    case Kind::Color: *static_cast<TColor*>(f) = ReadColor(value); break;
    case Kind::Rgb: *static_cast<TRGB*>(f) = ReadRgb(value); break;
    case Kind::Text: *static_cast<AnsiString*>(f) = StringToAnsi(value); break;
  }
}

bool TIEImageEffect::MatchesProperty(const String& Prop, const String& Val) const {
  try {
    return AsciiUpper(GetProperty(Prop)) == AsciiUpper(Val);
  } catch (const std::exception&) {  // no such property, or it cannot be read: no match
    return false;
  }
}

String TIEImageEffect::AsString() const {
  String s = EffectOperationName(Operation, true) + (Enabled ? QStringLiteral("/1") : QStringLiteral("/0"));
  if (Operation == peUserFilt) return s + QChar('/') + GraphFilterToText(UserFilter_Values);
  for (const char* p : Parameters(Operation)) {
    const String key = QLatin1String(p);
    if (key == QLatin1String("CROP_SHAPE") && Crop_Shape == 4) continue;
    s += QChar('/') + GetProperty(key);
  }
  return s;
}

void TIEImageEffect::SetAsString(const String& Value) {
  const QStringList fields = Value.isEmpty() ? QStringList() : Value.split(QChar('/'));
  auto field = [&](qsizetype i) { return i < fields.size() ? fields[i] : String(); };
  TPreviewEffect op = peColorCurve;
  const bool known = EffectNameToOperation(field(0), op);
  Operation = op;
  fValidEffect = known && fields.size() >= 2;
  SetProperty(QStringLiteral("ENABLED"), field(1));
  if (Operation == peAll) return;
  if (Operation == peUserFilt) {
    ReadFilterText(fields, UserFilter_Values);
    return;
  }
  qsizetype i = 2;
  for (const char* p : Parameters(Operation)) SetProperty(QLatin1String(p), field(i++));
}

uint32_t TIEImageEffect::AsHash() const {
  uint32_t h = 0;
  for (const QChar c : AsString()) {
    h = (h << 4) + c.unicode();
    const uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h % 2147483647u;
}

bool EffectNameToOperation(const String& Name, TPreviewEffect& Operation) {
  for (int32_t i = 0; i < kPreviewEffectCount; ++i)
    if (Name.compare(EffectOperationName(TPreviewEffect(i), true), Qt::CaseInsensitive) == 0) {
      Operation = TPreviewEffect(i);
      return true;
    }
  Integer n = 0;
  if (TryStrToInt(Name, n) && n >= 0 && n < kPreviewEffectCount) {
    Operation = TPreviewEffect(n);
    return true;
  }
  Operation = peColorCurve;
  return false;
}
