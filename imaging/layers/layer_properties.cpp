// Layer settings as "IELP_..." key and value lines: the text forms of each
// value type, the list a layer writes and the lines it takes back. A value
// that does not convert leaves its property as it was.
#include "imaging/layers/layer.h"
#include "imaging/layers/layer_property_text.h"

#include "imaging/container/image_effect.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/color_text.h"
#include "imaging/pixel/geometry_rounding.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"


namespace layer_text {

String FromInt(int64_t V) { return QString::number(V); }

int32_t ToInt(const String& S) { return StrToInt(S.trimmed()); }

String FromBool(bool V) { return V ? QStringLiteral("True") : QStringLiteral("False"); }

bool ToBool(const String& S) {
  String t = S.trimmed().toUpper();
  return t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("T");
}

String FromFloat(double V) { return FloatToStr(V, TFormatSettings::Invariant()); }

double ToFloat(const String& S) {
  double v = 0;
  String t = S.trimmed();
  if (TryStrToFloat(t, v)) return v;
  int comma = t.indexOf(u',');
  if (comma >= 0) {
    t[comma] = u'.';
  } else {
    int dot = t.indexOf(u'.');
    if (dot >= 0) t[dot] = u',';
  }
  if (TryStrToFloat(t, v)) return v;
  throw EConvertError(QStringLiteral("Not a float"));
}

// The standard identifiers ("clRed", "clNone") or "$" and eight hex digits,
// as effect settings write colours too.
String FromColor(TColor C) { return EffectColorText(C); }

TColor ToColor(const String& S) {
  String t = S.trimmed();
  if (t == QLatin1String("-1")) return RandomColor(false);
  if (t == QLatin1String("-2")) return RandomColor(true);
  TColor v = 0;
  if (IdentToColorValue(t, v)) return v;
  Integer i = 0;
  if (TryStrToInt(t, i)) return TColor(i);
  throw EConvertError(QStringLiteral("'%1' is not a valid colour").arg(t));
}

String FromMultiLine(const String& S) {
  String t = S;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("/**/"));
  return t;
}

String ToMultiLine(const String& S) {
  String t = S;
  t.replace(QStringLiteral("/**/"), QStringLiteral("\r\n"));
  return t;
}

String FromPoints(const std::vector<int32_t>& Values, bool Markers) {
  QStringList parts;
  for (int32_t v : Values) parts << (Markers ? PointValueToStr(v) : QString::number(v));
  return parts.join(u',');
}

std::vector<int32_t> ToPoints(const String& S, bool Markers) {
  std::vector<int32_t> out;
  const QStringList parts = S.split(u',', Qt::SkipEmptyParts);
  // A point list has two coordinates a point; the stream's point limit holds here too.
  if (parts.size() > 2 * kMaxPropertyPoints) throw EConvertError(QStringLiteral("Too many points"));
  for (const String& p : parts) out.push_back(Markers ? StrToPointValue(p.trimmed()) : ToInt(p));
  return out;
}

}  // namespace layer_text

String PointValueToStr(int32_t Value) {
  if (Value == kIEPointMoveTo) return QStringLiteral("MoveTo");
  if (Value == kIEPointClosed) return QStringLiteral("Closed");
  return QString::number(Value);
}

int32_t StrToPointValue(const String& Text) {
  Integer v = 0;
  if (TryStrToInt(Text, v)) return v;
  if (Text.compare(QLatin1String("MoveTo"), Qt::CaseInsensitive) == 0) return kIEPointMoveTo;
  if (Text.compare(QLatin1String("Closed"), Qt::CaseInsensitive) == 0) return kIEPointClosed;
  throw EConvertError(QStringLiteral("Not a valid point: ") + Text);
}

namespace {
// The byte of the text form's i-th pair: the three leading fields are stored
// little-endian (as in the layer record), the last eight bytes as they stand.
size_t GuidByteOfPair(int I) {
  static const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  return order[I];
}
}  // namespace

String IELayerGuidToString(const std::array<uint8_t, 16>& G) {
  auto hex = [&](int from, int to) {
    String s;
    for (int i = from; i < to; ++i) s += IntToHex(int32_t(G[GuidByteOfPair(i)]), 2);
    return s;
  };
  return QStringLiteral("{%1-%2-%3-%4-%5}").arg(hex(0, 4), hex(4, 6), hex(6, 8), hex(8, 10), hex(10, 16));
}

bool IELayerGuidFromString(const String& Text, std::array<uint8_t, 16>& Guid) {
  String t = Text.trimmed();
  if (t.size() != 38 || t[0] != u'{' || t[37] != u'}' || t[9] != u'-' || t[14] != u'-' || t[19] != u'-' ||
      t[24] != u'-')
    return false;
  String digits = t.mid(1, 36).remove(u'-');
  if (digits.size() != 32) return false;
  std::array<uint8_t, 16> g{};
  for (int i = 0; i < 16; ++i) {
    bool ok = false;
    uint v = digits.mid(i * 2, 2).toUInt(&ok, 16);
    if (!ok) return false;
    g[GuidByteOfPair(i)] = uint8_t(v);
  }
  Guid = g;
  return true;
}

namespace {

using namespace layer_text;

TColor RGBToColor(const TRGB& c) { return TColor(c.r | (c.g << 8) | (c.b << 16)); }
TRGB ColorToRGB(TColor c) { return TRGB{uint8_t((c >> 16) & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t(c & 0xFF)}; }

void Put(TStrings& P, const char* Key, const String& Value) { P.Add(String::fromLatin1(Key) + u'=' + Value); }

bool KeyIs(const String& Key, const char* Name) { return Key.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; }

}  // namespace

void TIELayer::GetProperties(TStrings& P) const {
  P.BeginUpdate();
  P.Clear();
  const bool angle = fKind == ielkAngle;
  Put(P, "IELP_Width", FromInt(angle ? ie_geometry::RoundInt(fResizedWidth) : Width()));
  Put(P, "IELP_Height", FromInt(angle ? ie_geometry::RoundInt(fResizedHeight) : Height()));
  Put(P, "IELP_PosX", FromInt(PosX()));
  Put(P, "IELP_PosY", FromInt(PosY()));
  Put(P, "IELP_Visible", FromBool(fVisible));
  Put(P, "IELP_VisibleBox", FromBool(fVisibleBox));
  Put(P, "IELP_Selectable", FromBool(fSelectable));
  Put(P, "IELP_Transparency", FromInt(fTransparency));
  Put(P, "IELP_Opacity", FromFloat(fOpacity));
  Put(P, "IELP_FillOpacity", FromFloat(fFillOpacity));
  Put(P, "IELP_Cropped", FromBool(fCropped));
  Put(P, "IELP_Locked", FromBool(fLocked));
  Put(P, "IELP_Operation", FromInt(fOperation));
  Put(P, "IELP_Name", fName);
  Put(P, "IELP_Tag", FromInt(int32_t(uint32_t(uint64_t(fTag) & 0xFFFFFFFFu))));
  Put(P, "IELP_Guid", IELayerGuidToString(fGuid));
  Put(P, "IELP_Hint", fHint);
  Put(P, "IELP_URL", fURL);
  Put(P, "IELP_IsMask", FromBool(fIsMask));
  Put(P, "IELP_MaskInverted", FromBool(fMaskInverted));
  Put(P, "IELP_DrawOuter", FromBool(fDrawOuter));
  Put(P, "IELP_AlphaEdgeFeathering", FromInt(fAlphaEdgeFeathering));
  Put(P, "IELP_GroupIndex", FromInt(fGroupIndex));
  Put(P, "IELP_Selected", FromBool(fSelected));
  Put(P, "IELP_AspectRatioLocked", FromBool(fAspectRatioLocked));
  Put(P, "IELP_RulerMode", FromInt(fRulerMode));
  Put(P, "IELP_RulerUnits", FromInt(fRulerUnits));
  if (WritesBorderKeys()) {
    Put(P, "IELP_BorderColor", FromColor(BorderColor()));
    Put(P, "IELP_BorderWidth", FromInt(BorderWidth()));
  }
  Put(P, "IELP_FillColor", FromColor(fFillColor));
  Put(P, "IELP_FillColor2", FromColor(fFillColor2));
  Put(P, "IELP_FillGradient", FromInt(fFillGradient));
  Put(P, "IELP_AntiAlias", FromBool(fAntiAlias));
  Put(P, "IELP_Rotate", FromFloat(Rotate()));
  if (WritesRotateCenter()) {
    Put(P, "IELP_RotateCenterX", FromFloat(fRotateCenterX));
    Put(P, "IELP_RotateCenterY", FromFloat(fRotateCenterY));
  }
  Put(P, "IELP_Flip", FromInt(fFlip));
  auto shadow = [&](const char* prefix, const TIEVSoftShadow& s, bool intensity) {
    String pre = String::fromLatin1(prefix);
    P.Add(pre + QStringLiteral("Enabled=") + FromBool(s.Enabled));
    P.Add(pre + QStringLiteral("Radius=") + FromFloat(s.Radius));
    P.Add(pre + QStringLiteral("OffsetX=") + FromInt(s.OffsetX));
    P.Add(pre + QStringLiteral("OffsetY=") + FromInt(s.OffsetY));
    if (intensity) P.Add(pre + QStringLiteral("Intensity=") + FromInt(s.Intensity));
    P.Add(pre + QStringLiteral("Color=") + FromColor(RGBToColor(s.ShadowColor)));
  };
  shadow("IELP_SoftShadow", SoftShadow, true);
  shadow("IELP_InnerGlow", InnerGlow, false);
  if (fFont) {
    Put(P, "IELP_FontName", fFont->Name);
    Put(P, "IELP_FontSize", FromInt(fFont->Size()));
    Put(P, "IELP_FontColor", FromColor(fFont->Color));
  }
  Put(P, "IELP_TextBorderWidth", FromInt(TextStyling.BorderWidth));
  Put(P, "IELP_TextBorderColor", FromColor(TextStyling.BorderColor));
  Put(P, "IELP_TextBorderLineJoin", FromInt(TextStyling.BorderLineJoin));
  Put(P, "IELP_TextFillTransparency1", FromInt(TextStyling.FillTransparency1));
  Put(P, "IELP_TextFillTransparency2", FromInt(TextStyling.FillTransparency2));
  Put(P, "IELP_TextFillColor2", FromColor(TextStyling.FillColor2));
  Put(P, "IELP_TextFillGradient", FromInt(TextStyling.FillGradient));
  GetKindProperties(P);
  P.EndUpdate();
}

void TIELayer::SetProperties(const TStrings& Props) {
  for (int i = 0; i < Props.Count(); ++i) {
    const String line = Props.Get(i);
    int sep = line.indexOf(Props.NameValueSeparator);
    if (sep < 0) continue;
    SetProperties(line.left(sep), line.mid(sep + 1));
  }
}

void TIELayer::SetProperties(const String& PropName, const String& Value) {
  const String key = PropName.trimmed();
  if (key.isEmpty()) return;
  try {
    SetOneProperty(key, Value.trimmed());
  } catch (const std::exception&) {
    // A value that does not convert leaves that property alone and sends no notice.
    return;
  }
  LayerChanged(true, true);
}

void TIELayer::SetOneProperty(const String& K, const String& V) {
  auto is = [&](const char* n) { return KeyIs(K, n); };
  const bool angle = fKind == ielkAngle;
  // Kinds that give a common key another meaning (line layers: the border
  // keys reach the line) answer first.
  if (fKind == ielkLine && SetKindProperty(K, V)) return;
  if (is("IELP_Width")) { if (angle) fResizedWidth = ToInt(V); else SetWidth(ToInt(V)); }
  else if (is("IELP_Height")) { if (angle) fResizedHeight = ToInt(V); else SetHeight(ToInt(V)); }
  else if (is("IELP_PosX")) { if (angle) fPosX = ToInt(V); else SetPosX(ToInt(V)); }
  else if (is("IELP_PosY")) { if (angle) fPosY = ToInt(V); else SetPosY(ToInt(V)); }
  else if (is("IELP_Visible")) fVisible = ToBool(V);
  else if (is("IELP_VisibleBox")) fVisibleBox = ToBool(V);
  else if (is("IELP_Selectable")) fSelectable = ToBool(V);
  else if (is("IELP_Transparency")) fTransparency = ToInt(V);
  else if (is("IELP_Opacity")) fOpacity = ToFloat(V);
  else if (is("IELP_FillOpacity")) fFillOpacity = ToFloat(V);
  else if (is("IELP_Cropped")) fCropped = ToBool(V);
  else if (is("IELP_Locked")) fLocked = ToBool(V);
  else if (is("IELP_Operation")) {
    int32_t op = ToInt(V);
    if (op < 0 || op >= kRenderOperationCount) throw EConvertError(QStringLiteral("Bad operation"));
    fOperation = TIERenderOperation(op);
  }
  else if (is("IELP_Name")) fName = V;
  else if (is("IELP_Tag")) fTag = int64_t(ToInt(V));
  else if (is("IELP_Guid")) {
    if (!IELayerGuidFromString(V, fGuid)) throw EConvertError(QStringLiteral("Bad GUID"));
  }
  else if (is("IELP_Hint")) fHint = V;
  else if (is("IELP_URL")) fURL = V;
  else if (is("IELP_IsMask")) fIsMask = ToBool(V);
  else if (is("IELP_MaskInverted")) fMaskInverted = ToBool(V);
  else if (is("IELP_DrawOuter")) fDrawOuter = ToBool(V);
  else if (is("IELP_AlphaEdgeFeathering")) fAlphaEdgeFeathering = ToInt(V);
  else if (is("IELP_GroupIndex")) fGroupIndex = ToInt(V);
  else if (is("IELP_Selected")) fSelected = ToBool(V);
  else if (is("IELP_AspectRatioLocked")) SetAspectRatioLocked(ToBool(V));
  else if (is("IELP_RulerMode")) {
    int32_t m = ToInt(V);
    if (m < iermNone || m > iermLabel) throw EConvertError(QStringLiteral("Bad ruler mode"));
    fRulerMode = TIERulerMode(m);
  }
  else if (is("IELP_RulerUnits")) {
    int32_t u = ToInt(V);
    if (u < 0 || u >= kIEUnitsCount) throw EConvertError(QStringLiteral("Bad unit"));
    fRulerUnits = TIEUnits(u);
  }
  else if (is("IELP_BorderColor")) fBorderColor = ToColor(V);
  else if (is("IELP_BorderWidth")) fBorderWidth = ToInt(V);
  else if (is("IELP_FillColor")) fFillColor = ToColor(V);
  else if (is("IELP_FillColor2")) fFillColor2 = ToColor(V);
  else if (is("IELP_FillGradient")) {
    int32_t g = ToInt(V);
    if (g < 0 || g > gpgBottomRight) throw EConvertError(QStringLiteral("Bad gradient"));
    fFillGradient = TIEGDIPlusGradient(g);
  }
  else if (is("IELP_AntiAlias")) fAntiAlias = ToBool(V);
  else if (is("IELP_Rotate")) SetRotate(ToFloat(V));
  else if (is("IELP_RotateCenterX")) fRotateCenterX = ToFloat(V);
  else if (is("IELP_RotateCenterY")) fRotateCenterY = ToFloat(V);
  else if (is("IELP_Flip")) {
    int32_t f = ToInt(V);
    if (f < fdHorizontal || f > fdNone) throw EConvertError(QStringLiteral("Bad flip"));
    fFlip = TFlipDir(f);
  }
  else if (is("IELP_SoftShadowEnabled")) SoftShadow.Enabled = ToBool(V);
  else if (is("IELP_SoftShadowRadius")) SoftShadow.Radius = ToFloat(V);
  else if (is("IELP_SoftShadowOffsetX")) SoftShadow.OffsetX = ToInt(V);
  else if (is("IELP_SoftShadowOffsetY")) SoftShadow.OffsetY = ToInt(V);
  else if (is("IELP_SoftShadowIntensity")) SoftShadow.Intensity = ToInt(V);
  else if (is("IELP_SoftShadowColor")) SoftShadow.ShadowColor = ColorToRGB(ToColor(V));
  else if (is("IELP_InnerGlowEnabled")) InnerGlow.Enabled = ToBool(V);
  else if (is("IELP_InnerGlowRadius")) InnerGlow.Radius = ToFloat(V);
  else if (is("IELP_InnerGlowOffsetX")) InnerGlow.OffsetX = ToInt(V);
  else if (is("IELP_InnerGlowOffsetY")) InnerGlow.OffsetY = ToInt(V);
  else if (is("IELP_InnerGlowColor")) InnerGlow.ShadowColor = ColorToRGB(ToColor(V));
  else if (is("IELP_FontName")) { if (fFont) fFont->Name = V; }
  else if (is("IELP_FontSize")) { if (fFont) fFont->SetSize(ToInt(V)); }
  else if (is("IELP_FontColor")) { if (fFont) fFont->Color = ToColor(V); }
  else if (is("IELP_TextBorderWidth")) TextStyling.BorderWidth = ToInt(V);
  else if (is("IELP_TextBorderColor")) TextStyling.BorderColor = ToColor(V);
  else if (is("IELP_TextBorderLineJoin")) TextStyling.BorderLineJoin = ToInt(V);
  else if (is("IELP_TextFillTransparency1")) TextStyling.FillTransparency1 = ToInt(V);
  else if (is("IELP_TextFillTransparency2")) TextStyling.FillTransparency2 = ToInt(V);
  else if (is("IELP_TextFillColor2")) TextStyling.FillColor2 = ToColor(V);
  else if (is("IELP_TextFillGradient")) TextStyling.FillGradient = ToInt(V);
  else if (is("IELP_LAYER_CACHE_CLEAR")) InvalidateCache();
  else if (is("IELP_RestorePreferredAspectRatio")) RestoreAspectRatio(true);
  else if (is("IELP_RestoreAspectRatio")) RestoreAspectRatio(false);
  else if (is("IELP_IsRuler")) SetIsRuler(ToBool(V));
  else if (fKind != ielkLine) SetKindProperty(K, V);
}
