#include "imaging/pixel/small_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct UnitCase {
  double value;
  int32_t expected;
};

TEST(UnitFloatToByte, RoundsHalvesToEvenAndCapsAt255) {
  const UnitCase cases[] = {
      {1.0, 255}, {1.2, 255}, {0.5, 128},  // 127.5 goes to the even 128
      {-0.1, -26},                          // -25.5 goes to the even -26, no lower limit
      {0.0, 0},   {0.002, 1}, {std::numeric_limits<double>::infinity(), 255},
      {std::numeric_limits<double>::quiet_NaN(), 0}, {-1e300, INT32_MIN},
  };
  for (const UnitCase& c : cases) EXPECT_EQ(UnitFloatToByte(c.value), c.expected) << c.value;
}

TEST(RGBToCommaText, RedGreenBlueInThatOrder) {
  TRGB px;
  px.r = 255;
  px.g = 128;
  px.b = 0;
  EXPECT_EQ(RGBToCommaText(px), "255, 128, 0");
  EXPECT_EQ(RGBToCommaText(TRGB{}), "0, 0, 0");
}

struct SchemeCase {
  const char* text;
  int32_t scheme;
};

TEST(UrlSchemeOf, SchemesInAnyCase) {
  const SchemeCase cases[] = {
      {"http://example.com/a.jpg", 1}, {"HTTPS://EXAMPLE.COM", 2}, {"Ftp://host/x", 3},
      {"file:///tmp/a.png", 0},        {"http:/x", 0},             {"", 0},
      {"https:", 0},                   {"/home/user/http://x", 0},
  };
  for (const SchemeCase& c : cases) {
    EXPECT_EQ(UrlSchemeOf(c.text), c.scheme) << c.text;
    EXPECT_EQ(UrlSchemeOfW(QString::fromLatin1(c.text)), c.scheme) << c.text;
  }
}

TEST(UrlSchemeOf, OnlyAsciiLettersFold) {
  // Full-width and dotted capitals are no scheme letters, whatever a locale folds them to.
  EXPECT_EQ(UrlSchemeOfW(QStringLiteral("\uFF28TTP://x")), 0);
  EXPECT_EQ(UrlSchemeOfW(QStringLiteral("FT\u0130://x")), 0);
  EXPECT_EQ(UrlSchemeOf(AnsiString("\xC8TTP://x")), 0);
}

}  // namespace
