// TFont: points against pixels, and the QFont it draws with.
#include "platform/graphics/font.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

#include <limits>

namespace {

struct MulDivCase {
  int32_t Number, Numerator, Denominator, Expected;
};

class FontMulDiv : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(FontMulDiv, RoundsHalvesAwayFromZero) {
  const MulDivCase& c = GetParam();
  EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Values, FontMulDiv,
                         ::testing::Values(MulDivCase{8, 96, 72, 11}, MulDivCase{-11, 72, 96, -8}, MulDivCase{3, 1, 2, 2},
                                           MulDivCase{-3, 1, 2, -2}, MulDivCase{5, 1, -2, -3}, MulDivCase{1, 1, 3, 0},
                                           MulDivCase{1, 1, 0, -1},
                                           MulDivCase{std::numeric_limits<int32_t>::max(), 4, 2, -1},
                                           MulDivCase{std::numeric_limits<int32_t>::max(), 3, 3,
                                                      std::numeric_limits<int32_t>::max()}));

struct SizeCase {
  int32_t Points, Height;
};

class FontSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FontSizes, SizeAndHeightAreTwoViewsAtNinetySixDpi) {
  TFont f;
  f.SetSize(GetParam().Points);
  EXPECT_EQ(f.Height(), GetParam().Height);
  EXPECT_EQ(f.Size(), GetParam().Points);
}

INSTANTIATE_TEST_SUITE_P(Points, FontSizes,
                         ::testing::Values(SizeCase{8, -11}, SizeCase{9, -12}, SizeCase{10, -13}, SizeCase{12, -16},
                                           SizeCase{72, -96}, SizeCase{0, 0}));

TEST(Font, ToQFontCarriesStyleAndCharacterHeight) {
  TFont f;
  f.Name = QStringLiteral("DejaVu Sans");
  f.SetHeight(-20);
  f.Style = {fsBold, fsUnderline};
  const QFont q = f.ToQFont();
  EXPECT_EQ(q.pixelSize(), 20);
  EXPECT_TRUE(q.bold());
  EXPECT_FALSE(q.italic());
  EXPECT_TRUE(q.underline());
  EXPECT_FALSE(q.strikeOut());
  EXPECT_EQ(f.Style.Bits(), 0b0101);
}

TEST(Font, APositiveHeightIsTheCellHeight) {
  TFont f;
  f.Name = QStringLiteral("DejaVu Sans");
  f.SetHeight(30);
  QImage probe(1, 1, QImage::Format_RGB32);
  const int cell = QFontMetrics(f.ToQFont(), &probe).height();
  EXPECT_NEAR(cell, 30, 1);
}

TEST(Font, AssignQFontKeepsColourAndCharset) {
  TFont f;
  f.Color = 0x123456;
  f.Charset = ANSI_CHARSET;
  QFont q(QStringLiteral("DejaVu Serif"));
  q.setPointSize(12);
  q.setItalic(true);
  f.AssignQFont(q);
  EXPECT_EQ(f.Name, QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(f.Height(), -16);
  EXPECT_EQ(f.Size(), 12);
  EXPECT_EQ(f.Style, (TFontStyles{fsItalic}));
  EXPECT_EQ(f.Color, 0x123456);
  EXPECT_EQ(f.Charset, ANSI_CHARSET);
}

TEST(Font, StylesFromStreamBitsIgnoreUnknownBits) {
  EXPECT_EQ(TFontStyles::FromBits(0xFF).Bits(), 0x0F);
  EXPECT_TRUE(TFontStyles::FromBits(0x08).Contains(fsStrikeOut));
}

}  // namespace
