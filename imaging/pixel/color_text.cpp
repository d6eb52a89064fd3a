// Colour text: hexadecimal forms and the table of colour identifiers.
#include "imaging/pixel/color_text.h"

#include <QByteArray>

namespace {

struct ColorIdent {
  const char* name;  // lower case: the lookup ignores case
  TColor value;
};

// The CSS colour keywords (both spellings of grey), the platform's further
// standard names and its system colours (0xFF000000 + system colour index).
// "clskyblue" keeps the platform's own value, not the CSS one.
constexpr ColorIdent kColorIdents[] = {
    {"claliceblue", 0xFFF8F0},
    {"clantiquewhite", 0xD7EBFA},
    {"claqua", 0xFFFF00},
    {"claquamarine", 0xD4FF7F},
    {"clazure", 0xFFFFF0},
    {"clbeige", 0xDCF5F5},
    {"clbisque", 0xC4E4FF},
    {"clblack", 0x000000},
    {"clblanchedalmond", 0xCDEBFF},
    {"clblue", 0xFF0000},
    {"clblueviolet", 0xE22B8A},
    {"clbrown", 0x2A2AA5},
    {"clburlywood", 0x87B8DE},
    {"clcadetblue", 0xA09E5F},
    {"clchartreuse", 0x00FF7F},
    {"clchocolate", 0x1E69D2},
    {"clcoral", 0x507FFF},
    {"clcornflowerblue", 0xED9564},
    {"clcornsilk", 0xDCF8FF},
    {"clcrimson", 0x3C14DC},
    {"clcyan", 0xFFFF00},
    {"cldarkblue", 0x8B0000},
    {"cldarkcyan", 0x8B8B00},
    {"cldarkgoldenrod", 0x0B86B8},
    {"cldarkgray", 0xA9A9A9},
    {"cldarkgreen", 0x006400},
    {"cldarkgrey", 0xA9A9A9},
    {"cldarkkhaki", 0x6BB7BD},
    {"cldarkmagenta", 0x8B008B},
    {"cldarkolivegreen", 0x2F6B55},
    {"cldarkorange", 0x008CFF},
    {"cldarkorchid", 0xCC3299},
    {"cldarkred", 0x00008B},
    {"cldarksalmon", 0x7A96E9},
    {"cldarkseagreen", 0x8FBC8F},
    {"cldarkslateblue", 0x8B3D48},
    {"cldarkslategray", 0x4F4F2F},
    {"cldarkslategrey", 0x4F4F2F},
    {"cldarkturquoise", 0xD1CE00},
    {"cldarkviolet", 0xD30094},
    {"cldeeppink", 0x9314FF},
    {"cldeepskyblue", 0xFFBF00},
    {"cldimgray", 0x696969},
    {"cldimgrey", 0x696969},
    {"cldodgerblue", 0xFF901E},
    {"clfirebrick", 0x2222B2},
    {"clfloralwhite", 0xF0FAFF},
    {"clforestgreen", 0x228B22},
    {"clfuchsia", 0xFF00FF},
    {"clgainsboro", 0xDCDCDC},
    {"clghostwhite", 0xFFF8F8},
    {"clgold", 0x00D7FF},
    {"clgoldenrod", 0x20A5DA},
    {"clgray", 0x808080},
    {"clgrey", 0x808080},
    {"clgreen", 0x008000},
    {"clgreenyellow", 0x2FFFAD},
    {"clhoneydew", 0xF0FFF0},
    {"clhotpink", 0xB469FF},
    {"clindianred", 0x5C5CCD},
    {"clindigo", 0x82004B},
    {"clivory", 0xF0FFFF},
    {"clkhaki", 0x8CE6F0},
    {"cllavender", 0xFAE6E6},
    {"cllavenderblush", 0xF5F0FF},
    {"cllawngreen", 0x00FC7C},
    {"cllemonchiffon", 0xCDFAFF},
    {"cllightblue", 0xE6D8AD},
    {"cllightcoral", 0x8080F0},
    {"cllightcyan", 0xFFFFE0},
    {"cllightgoldenrodyellow", 0xD2FAFA},
    {"cllightgray", 0xD3D3D3},
    {"cllightgreen", 0x90EE90},
    {"cllightgrey", 0xD3D3D3},
    {"cllightpink", 0xC1B6FF},
    {"cllightsalmon", 0x7AA0FF},
    {"cllightseagreen", 0xAAB220},
    {"cllightskyblue", 0xFACE87},
    {"cllightslategray", 0x998877},
    {"cllightslategrey", 0x998877},
    {"cllightsteelblue", 0xDEC4B0},
    {"cllightyellow", 0xE0FFFF},
    {"cllime", 0x00FF00},
    {"cllimegreen", 0x32CD32},
    {"cllinen", 0xE6F0FA},
    {"clmagenta", 0xFF00FF},
    {"clmaroon", 0x000080},
    {"clmediumaquamarine", 0xAACD66},
    {"clmediumblue", 0xCD0000},
    {"clmediumorchid", 0xD355BA},
    {"clmediumpurple", 0xDB7093},
    {"clmediumseagreen", 0x71B33C},
    {"clmediumslateblue", 0xEE687B},
    {"clmediumspringgreen", 0x9AFA00},
    {"clmediumturquoise", 0xCCD148},
    {"clmediumvioletred", 0x8515C7},
    {"clmidnightblue", 0x701919},
    {"clmintcream", 0xFAFFF5},
    {"clmistyrose", 0xE1E4FF},
    {"clmoccasin", 0xB5E4FF},
    {"clnavajowhite", 0xADDEFF},
    {"clnavy", 0x800000},
    {"cloldlace", 0xE6F5FD},
    {"clolive", 0x008080},
    {"clolivedrab", 0x238E6B},
    {"clorange", 0x00A5FF},
    {"clorangered", 0x0045FF},
    {"clorchid", 0xD670DA},
    {"clpalegoldenrod", 0xAAE8EE},
    {"clpalegreen", 0x98FB98},
    {"clpaleturquoise", 0xEEEEAF},
    {"clpalevioletred", 0x9370DB},
    {"clpapayawhip", 0xD5EFFF},
    {"clpeachpuff", 0xB9DAFF},
    {"clperu", 0x3F85CD},
    {"clpink", 0xCBC0FF},
    {"clplum", 0xDDA0DD},
    {"clpowderblue", 0xE6E0B0},
    {"clpurple", 0x800080},
    {"clred", 0x0000FF},
    {"clrosybrown", 0x8F8FBC},
    {"clroyalblue", 0xE16941},
    {"clsaddlebrown", 0x13458B},
    {"clsalmon", 0x7280FA},
    {"clsandybrown", 0x60A4F4},
    {"clseagreen", 0x578B2E},
    {"clseashell", 0xEEF5FF},
    {"clsienna", 0x2D52A0},
    {"clsilver", 0xC0C0C0},
    {"clskyblue", 0xF0CAA6},
    {"clslateblue", 0xCD5A6A},
    {"clslategray", 0x908070},
    {"clslategrey", 0x908070},
    {"clsnow", 0xFAFAFF},
    {"clspringgreen", 0x7FFF00},
    {"clsteelblue", 0xB48246},
    {"cltan", 0x8CB4D2},
    {"clteal", 0x808000},
    {"clthistle", 0xD8BFD8},
    {"cltomato", 0x4763FF},
    {"clturquoise", 0xD0E040},
    {"clviolet", 0xEE82EE},
    {"clwheat", 0xB3DEF5},
    {"clwhite", 0xFFFFFF},
    {"clwhitesmoke", 0xF5F5F5},
    {"clyellow", 0x00FFFF},
    {"clyellowgreen", 0x32CD9A},
    {"clmoneygreen", 0xC0DCC0},
    {"clcream", 0xF0FBFF},
    {"clmedgray", 0xA4A0A0},
    {"clltgray", 0xC0C0C0},
    {"cldkgray", 0x808080},
    {"cllegacyskyblue", 0xF0CAA6},
    {"cldefault", 0x20000000},
    {"clnone", 0x1FFFFFFF},
    {"clnull", 0},
    {"clscrollbar", TColor(0xFF000000u)},
    {"clbackground", TColor(0xFF000001u)},
    {"clactivecaption", TColor(0xFF000002u)},
    {"clinactivecaption", TColor(0xFF000003u)},
    {"clmenu", TColor(0xFF000004u)},
    {"clwindow", TColor(0xFF000005u)},
    {"clwindowframe", TColor(0xFF000006u)},
    {"clmenutext", TColor(0xFF000007u)},
    {"clwindowtext", TColor(0xFF000008u)},
    {"clcaptiontext", TColor(0xFF000009u)},
    {"clactiveborder", TColor(0xFF00000Au)},
    {"clinactiveborder", TColor(0xFF00000Bu)},
    {"clappworkspace", TColor(0xFF00000Cu)},
    {"clhighlight", TColor(0xFF00000Du)},
    {"clhighlighttext", TColor(0xFF00000Eu)},
    {"clbtnface", TColor(0xFF00000Fu)},
    {"clbtnshadow", TColor(0xFF000010u)},
    {"clgraytext", TColor(0xFF000011u)},
    {"clbtntext", TColor(0xFF000012u)},
    {"clinactivecaptiontext", TColor(0xFF000013u)},
    {"clbtnhighlight", TColor(0xFF000014u)},
    {"cl3ddkshadow", TColor(0xFF000015u)},
    {"cl3dlight", TColor(0xFF000016u)},
    {"clinfotext", TColor(0xFF000017u)},
    {"clinfobk", TColor(0xFF000018u)},
    {"clhotlight", TColor(0xFF00001Au)},
    {"clgradientactivecaption", TColor(0xFF00001Bu)},
    {"clgradientinactivecaption", TColor(0xFF00001Cu)},
    {"clmenuhighlight", TColor(0xFF00001Du)},
    {"clmenubar", TColor(0xFF00001Eu)},
};
static_assert(sizeof(kColorIdents) / sizeof(kColorIdents[0]) == 186);

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Reads Count hexadecimal digits of Text from From; false when one is not.
bool ReadHex(const String& Text, int From, int Count, int& Value) {
  Value = 0;
  for (int i = 0; i < Count; ++i) {
    const int d = HexDigit(Text[From + i]);
    if (d < 0) return false;
    Value = Value * 16 + d;
  }
  return true;
}

}  // namespace

String ColorToHexText(TColor Color, bool NoneForTransparent) {
  if (NoneForTransparent && Color == clNone) return QStringLiteral("none");
  const uint32_t v = uint32_t(Color);
  return QStringLiteral("#%1%2%3")
      .arg(v & 0xFFu, 2, 16, QChar(u'0'))
      .arg((v >> 8) & 0xFFu, 2, 16, QChar(u'0'))
      .arg((v >> 16) & 0xFFu, 2, 16, QChar(u'0'))
      .toUpper();
}

bool IdentToColorValue(const String& Name, TColor& Value) {
  const QByteArray key = Name.toLower().toLatin1();
  for (const ColorIdent& e : kColorIdents) {
    if (key == e.name) {
      Value = e.value;
      return true;
    }
  }
  return false;
}

TColor ColorFromText(const String& Text, TColor Default) {
  if (Text.size() < 2) return Default;
  String s = Text;
  if (s.startsWith(u'"')) s.remove(0, 1);
  if (s.endsWith(u'"')) s.chop(1);
  if (s.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ||
      s.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0)
    return clNone;
  int r = 0, g = 0, b = 0;
  if (s.size() == 7 && s[0] == u'#' && ReadHex(s, 1, 2, r) && ReadHex(s, 3, 2, g) && ReadHex(s, 5, 2, b))
    return TColor(r + g * 256 + b * 65536);
  if (s.size() == 4 && s[0] == u'#' && ReadHex(s, 1, 1, r) && ReadHex(s, 2, 1, g) && ReadHex(s, 3, 1, b))
    return TColor(r * 17 + g * 17 * 256 + b * 17 * 65536);
  TColor v = 0;
  if (IdentToColorValue(QStringLiteral("cl") + s, v)) return v;
  if (IdentToColorValue(QStringLiteral("clWeb") + s, v)) return v;
  return 0;
}
