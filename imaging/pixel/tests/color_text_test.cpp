#include "imaging/pixel/color_text.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

TEST(ColorText, HexTextIsRedFirstWithoutResolution) {
  struct { TColor color; bool none; const char* text; } cases[] = {
      {0x0080FF, false, "#FF8000"},
      {clNone, false, "#FFFFFF"},
      {clNone, true, "none"},
      {clBlack, true, "#000000"},
      {0x0A0B0C, false, "#0C0B0A"},
      // A system colour is written as it is, not resolved.
      {TColor(0xFF00000Fu), false, "#0F0000"},
  };
  for (auto c : cases) EXPECT_EQ(ColorToHexText(c.color, c.none), QString::fromLatin1(c.text)) << c.text;
}

TEST(ColorText, ColorFromTextForms) {
  constexpr TColor kDefault = 0x123456;
  struct { const char* text; TColor expected; } cases[] = {
      {"\"#ff0000\"", 0x0000FF},
      {"#F80", 0x0088FF},
      {"#fff", 0xFFFFFF},
      {"#00FF00", 0x00FF00},
      {"#0a0B0c", 0x0C0B0A},
      {"NONE", clNone},
      {"Transparent", clNone},
      {"red", 0x0000FF},
      {"r", kDefault},
      {"", kDefault},
      {"#GG0000", 0},
      {"#GGG", 0},
      {"#12345", 0},
      {"nosuchcolour", 0},
      {"\"\"", 0},
      {"grey", 0x808080},
      {"DarkSlateGrey", 0x4F4F2F},
      {"skyblue", TColor(0xF0CAA6)},
      {"LegacySkyBlue", TColor(0xF0CAA6)},
      {"MoneyGreen", 0xC0DCC0},
      {"cream", 0xF0FBFF},
      {"MedGray", 0xA4A0A0},
      {"LtGray", 0xC0C0C0},
      {"DkGray", 0x808080},
      {"Default", clDefault},
      {"Null", 0},
      {"ScrollBar", TColor(0xFF000000u)},
      {"WindowText", TColor(0xFF000008u)},
      {"btnface", TColor(0xFF00000Fu)},
      {"InfoBk", TColor(0xFF000018u)},
      {"HotLight", TColor(0xFF00001Au)},
      {"MenuBar", TColor(0xFF00001Eu)},
      {"3DDkShadow", TColor(0xFF000015u)},
      // The prefix is the table's, not the caller's.
      {"clRed", 0},
  };
  for (auto c : cases) EXPECT_EQ(ColorFromText(QString::fromLatin1(c.text), kDefault), c.expected) << c.text;
}

TEST(ColorText, EveryNamedColourOfQtReadsAsItsCssValue) {
  // Qt's named colours are the CSS keywords: an independent copy of the table.
  int checked = 0;
  for (const QString& name : QColor::colorNames()) {
    if (name == QLatin1String("transparent")) continue;
    const QColor q = QColor::fromString(name);
    const TColor expected = name == QLatin1String("skyblue") ? TColor(0xF0CAA6)
                                                             : TColor(q.red() | (q.green() << 8) | (q.blue() << 16));
    EXPECT_EQ(ColorFromText(name, -1), expected) << name.toStdString();
    EXPECT_EQ(ColorFromText(name.toUpper(), -1), expected) << name.toStdString();
    ++checked;
  }
  EXPECT_EQ(checked, 147);
}

TEST(ColorText, IdentifierLookup) {
  TColor v = -1;
  EXPECT_TRUE(IdentToColorValue(QStringLiteral("clAliceBlue"), v));
  EXPECT_EQ(v, 0xFFF8F0);
  EXPECT_FALSE(IdentToColorValue(QStringLiteral("clWebRed"), v));
  // An embedded NUL must not cut the name short.
  EXPECT_FALSE(IdentToColorValue(QStringLiteral("clred") + QChar(0) + QStringLiteral("x"), v));
  EXPECT_FALSE(IdentToColorValue(QString::fromUtf8("cl\xC3\xA9"), v));
}

TEST(ColorText, HexTextRoundTrip) {
  for (TColor c : {0x000000, 0xFFFFFF, 0x0080FF, 0x123456, 0xA0B0C0})
    EXPECT_EQ(ColorFromText(ColorToHexText(c, true), -1), c) << c;
  EXPECT_EQ(ColorFromText(ColorToHexText(clNone, true), -1), clNone);
}

}  // namespace
