// Whole-image value passes of the container: the tests (black, blank, grey),
// the darkest and brightest sample, negative and grey conversion, fixing the
// display adjustments into the pixels, the origin switch, the pixel block
// address and the copies through a selection mask.
#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"
#include "placed_image.h"
#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_mask.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class PixelValuesTest : public ContainerSettingsTest {};

// ---- All black and blank -------------------------------------------------------

struct UniformCase {
  const char* Name;
  TIEPixelFormat Format;
  double Fill;
  // Applied after the fill, before the two tests.
  std::function<void(TIEBitmap&)> Touch;
  bool AllBlack, Blank;
};

void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.Name; }

class BlackAndBlankTest : public PixelValuesTest, public ::testing::WithParamInterface<std::tuple<UniformCase, TIELocation>> {};

TEST_P(BlackAndBlankTest, LooksAtEveryPixelByteAndNoPadding) {
  const auto& [c, where] = GetParam();
  TIEBitmap b;
  Place(b, 3, 4, c.Format, where, c.Fill);
  if (c.Touch) c.Touch(b);
  b.UnmapAllRows();
  EXPECT_EQ(b.IsAllBlack(), c.AllBlack);
  EXPECT_EQ(b.IsBlank(), c.Blank);
}

const UniformCase kUniformCases[] = {
    {"AllZero", ie8g, 0, nullptr, true, true},
    {"AllSeven", ie8g, 7, nullptr, false, true},
    // Row 0 of a 3-pixel ie8g image has one padding byte: never read.
    {"PaddingIgnored", ie8g, 0, [](TIEBitmap& b) { static_cast<uint8_t*>(b.GetScanline(2))[3] = 9; }, true, true},
    {"LastByteDiffers", ie8g, 7, [](TIEBitmap& b) { At<uint8_t>(b, 2, 3) = 8; }, false, false},
    {"FirstByteDiffers", ie24RGB, 0, [](TIEBitmap& b) { At<uint8_t>(b, 0, 0) = 1; }, false, false},
    // 3 pixels of 1 bit: only the first byte of each row holds pixels.
    {"OneBitRows", ie1g, 0,
     [](TIEBitmap& b) {
       for (int y = 0; y < 4; ++y) static_cast<uint8_t*>(b.GetScanline(y))[0] = 0xE0;
     },
     false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlackAndBlankTest,
                         ::testing::Combine(::testing::ValuesIn(kUniformCases), ::testing::Values(ieMemory, ieFile)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) == ieFile ? "InFile" : "InMemory");
                         });

TEST_F(PixelValuesTest, AnImageWithoutRowsIsBlackAndBlank) {
  TIEBitmap b;
  EXPECT_TRUE(b.IsAllBlack());
  EXPECT_TRUE(b.IsBlank());
}

// ---- Grey test -------------------------------------------------------------------

struct GreyCase {
  const char* Name;
  TIEPixelFormat Format;
  int32_t Tolerance;
  std::function<void(TIEBitmap&)> Paint;  // the image is all black before
  bool Grey;
};

void PrintTo(const GreyCase& c, std::ostream* os) { *os << c.Name; }

class IsGrayScaleTest : public PixelValuesTest, public ::testing::WithParamInterface<GreyCase> {};

TEST_P(IsGrayScaleTest, ComparesRedWithBlueAndBlueWithGreen) {
  const GreyCase& c = GetParam();
  TIEBitmap b;
  Place(b, 2, 2, c.Format, ieMemory);
  if (c.Paint) c.Paint(b);
  EXPECT_EQ(b.IsGrayScale(c.Tolerance), c.Grey);
}

const GreyCase kGreyCases[] = {
    {"EqualChannels", ie24RGB, 0, [](TIEBitmap& b) { At<TRGB>(b, 1, 1) = {10, 10, 10}; }, true},
    {"GreenOffByOne", ie24RGB, 0, [](TIEBitmap& b) { At<TRGB>(b, 1, 1) = {10, 11, 10}; }, false},
    {"GreenOffByOneTolerated", ie24RGB, 1, [](TIEBitmap& b) { At<TRGB>(b, 1, 1) = {10, 11, 10}; }, true},
    {"RedOffByTwo", ie24RGB, 1, [](TIEBitmap& b) { At<TRGB>(b, 0, 1) = {10, 10, 12}; }, false},
    {"FourthByteIgnored", ie32RGB, 0, [](TIEBitmap& b) { At<TRGBA>(b, 1, 0) = {9, 9, 9, 200}; }, true},
    {"RGBAColour", ie32RGB, 0, [](TIEBitmap& b) { At<TRGBA>(b, 1, 0) = {9, 8, 9, 9}; }, false},
    {"Words", ie48RGB, 255, [](TIEBitmap& b) { At<TRGB48>(b, 0, 0) = {1000, 1200, 1000}; }, true},
    {"WordsApart", ie48RGB, 255, [](TIEBitmap& b) { At<TRGB48>(b, 0, 0) = {1000, 1000, 1256}; }, false},
    {"SixteenBitGreyAlways", ie16g, 0, [](TIEBitmap& b) { At<uint16_t>(b, 0, 0) = 5; }, true},
    {"CMYKAlways", ieCMYK, 0, [](TIEBitmap& b) { At<TCMYK>(b, 0, 0) = {0, 255, 0, 255}; }, true},
    // The whole palette counts, also entries that no pixel uses.
    {"UnusedPaletteEntry", ie8p, 0, [](TIEBitmap& b) { b.SetPalette(200, {0, 0, 1}); }, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, IsGrayScaleTest, ::testing::ValuesIn(kGreyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Darkest and brightest sample ----------------------------------------------------

struct BWCase {
  const char* Name;
  TIEPixelFormat Format;
  std::function<void(TIEBitmap&)> Paint;  // on an all-zero 3 x 2 image
  double Black, White;
};

void PrintTo(const BWCase& c, std::ostream* os) { *os << c.Name; }

class AutoBWTest : public PixelValuesTest, public ::testing::WithParamInterface<BWCase> {};

TEST_P(AutoBWTest, TakesEverySampleOfTheFormat) {
  const BWCase& c = GetParam();
  TIEBitmap b;
  Place(b, 3, 2, c.Format, ieMemory);
  c.Paint(b);
  b.SetBlackValue(-1);
  b.SetWhiteValue(-1);
  b.AutoCalcBWValues();
  EXPECT_DOUBLE_EQ(b.BlackValue(), c.Black);
  EXPECT_DOUBLE_EQ(b.WhiteValue(), c.White);
}

const BWCase kBWCases[] = {
    {"RGBChannelsTogether", ie24RGB,
     [](TIEBitmap& b) {
       for (int y = 0; y < 2; ++y)
         for (int x = 0; x < 3; ++x) At<TRGB>(b, x, y) = {50, 200, 10};
     },
     10, 200},
    {"Grey", ie8g, [](TIEBitmap& b) { At<uint8_t>(b, 2, 1) = 77; }, 0, 77},
    {"Words", ie16g, [](TIEBitmap& b) { At<uint16_t>(b, 1, 0) = 40000; }, 0, 40000},
    {"Floats", ie32f,
     [](TIEBitmap& b) {
       At<float>(b, 0, 0) = -0.5f;
       At<float>(b, 2, 1) = 2.0f;
     },
     -0.5, 2.0},
    {"RGBWords", ie48RGB, [](TIEBitmap& b) { At<TRGB48>(b, 2, 1) = {3, 60000, 9}; }, 0, 60000},
    // Formats without a rule keep both values.
    {"OtherFormat", ieCMYK, [](TIEBitmap&) {}, -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, AutoBWTest, ::testing::ValuesIn(kBWCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PixelValuesTest, BWValuesOfAnEmptyImageStay) {
  TIEBitmap b;
  b.SetBlackValue(3);
  b.SetWhiteValue(4);
  b.AutoCalcBWValues();
  EXPECT_EQ(b.BlackValue(), 3);
  EXPECT_EQ(b.WhiteValue(), 4);
}

// ---- Stretching the black and white points into the pixels ----------------------------

struct StretchCase {
  const char* Name;
  TIEPixelFormat Format;
  double Black, White;
  double In, Out;
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.Name; }

class StretchValuesTest : public PixelValuesTest, public ::testing::WithParamInterface<StretchCase> {};

double ReadSample(TIEBitmap& b, int32_t x, int32_t y) {
  switch (b.PixelFormat()) {
    case ie8g: return At<uint8_t>(b, x, y);
    case ie16g: return At<uint16_t>(b, x, y);
    case ie32f: return At<float>(b, x, y);
    default: return At<TRGB>(b, x, y).g;
  }
}
void WriteSample(TIEBitmap& b, int32_t x, int32_t y, double v) {
  switch (b.PixelFormat()) {
    case ie8g: At<uint8_t>(b, x, y) = uint8_t(v); break;
    case ie16g: At<uint16_t>(b, x, y) = uint16_t(v); break;
    case ie32f: At<float>(b, x, y) = float(v); break;
    default: At<TRGB>(b, x, y) = {0, uint8_t(v), 0}; break;
  }
}

TEST_P(StretchValuesTest, MapsTheWindowOntoTheFullRange) {
  const StretchCase& c = GetParam();
  TIEBitmap b;
  Place(b, 1, 1, c.Format, ieMemory);
  WriteSample(b, 0, 0, c.In);
  b.SetBlackValue(c.Black);
  b.SetWhiteValue(c.White);
  ChangeCounter changes(b);
  b.StretchValues();
  EXPECT_FLOAT_EQ(float(ReadSample(b, 0, 0)), float(c.Out));
  EXPECT_EQ(b.BlackValue(), 0);
  EXPECT_EQ(b.WhiteValue(), 0);
  EXPECT_EQ(changes.Count, 1);
}

const StretchCase kStretchCases[] = {
    {"AtBlack", ie8g, 50, 150, 50, 0},
    {"Middle", ie8g, 50, 150, 100, 128},  // Floor(0.5 x 255 + 0.5)
    {"AtWhite", ie8g, 50, 150, 150, 255},
    {"AboveWhite", ie8g, 50, 150, 151, 255},
    {"BelowBlack", ie8g, 50, 150, 3, 0},
    {"JustAboveBlack", ie8g, 50, 150, 51, 3},
    {"WordAboveWhite", ie16g, 100, 1000, 5000, 65535},
    {"WordMiddle", ie16g, 0, 1000, 500, 32768},
    {"RGBChannel", ie24RGB, 50, 150, 100, 128},
    // Floats stay on their 0 .. 1 scale.
    {"FloatMiddle", ie32f, 0.25, 0.75, 0.5, 0.5},
    {"FloatAboveWhite", ie32f, 0.25, 0.75, 0.9, 1.0},
    {"FloatAtBlack", ie32f, 0.25, 0.75, 0.25, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Golden, StretchValuesTest, ::testing::ValuesIn(kStretchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PixelValuesTest, StretchWithAnEmptyWindowDoesNothing) {
  TIEBitmap b;
  Place(b, 1, 1, ie8g, ieMemory, 77);
  b.SetBlackValue(20);
  b.SetWhiteValue(20);
  ChangeCounter changes(b);
  b.StretchValues();
  EXPECT_EQ(At<uint8_t>(b, 0, 0), 77);
  EXPECT_EQ(b.BlackValue(), 20);
  EXPECT_EQ(changes.Count, 0);
}

TEST_F(PixelValuesTest, StretchChangesOnlyWhatTheAdjustmentsMaskSelects) {
  TIEBitmap b;
  Place(b, 4, 1, ie8g, ieMemory, 100);
  b.AdjustmentsMask()->AllocateBits(4, 1, 1, 0, true);
  b.AdjustmentsMask()->SetRectangle(1, 0, 2, 0, 1);  // 1 selects in a 1-bit mask
  b.SetBlackValue(50);
  b.SetWhiteValue(150);
  b.StretchValues();
  const uint8_t expected[4] = {100, 128, 128, 100};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(At<uint8_t>(b, x, 0), expected[x]) << "column " << x;
}

// ---- Normalising floats ---------------------------------------------------------

struct NormalizeCase {
  const char* Name;
  float In[3];
  float Out[3];
};

void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.Name; }

class NormalizeFloatTest : public PixelValuesTest, public ::testing::WithParamInterface<NormalizeCase> {};

TEST_P(NormalizeFloatTest, ScalesOntoZeroToOne) {
  const NormalizeCase& c = GetParam();
  TIEBitmap b;
  Place(b, 3, 1, ie32f, ieMemory);
  for (int x = 0; x < 3; ++x) At<float>(b, x, 0) = c.In[x];
  ChangeCounter changes(b);
  b.Normalize();
  for (int x = 0; x < 3; ++x) EXPECT_FLOAT_EQ(At<float>(b, x, 0), c.Out[x]) << "column " << x;
  EXPECT_EQ(changes.Count, 1);
}

const NormalizeCase kNormalizeCases[] = {
    {"Negative", {-3.0f, -2.0f, -1.0f}, {0.0f, 0.5f, 1.0f}},
    {"AlreadyUnit", {0.0f, 0.3f, 1.0f}, {0.0f, 0.3f, 1.0f}},
    {"Flat", {0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f}},
    {"Wide", {0.0f, 5.0f, 10.0f}, {0.0f, 0.5f, 1.0f}},
};

INSTANTIATE_TEST_SUITE_P(Golden, NormalizeFloatTest, ::testing::ValuesIn(kNormalizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PixelValuesTest, NormalizeLeavesOtherFormatsButReports) {
  TIEBitmap b;
  Place(b, 2, 1, ie8g, ieMemory, 9);
  ChangeCounter changes(b);
  b.Normalize();
  EXPECT_EQ(At<uint8_t>(b, 1, 0), 9);
  EXPECT_EQ(changes.Count, 1);
}

// ---- Contrast and channel offsets -----------------------------------------------------

struct ContrastCase {
  const char* Name;
  TIEPixelFormat Format;
  int32_t Contrast;
  uint16_t In, Out;  // every colour sample
};

void PrintTo(const ContrastCase& c, std::ostream* os) { *os << c.Name; }

class FixContrastTest : public PixelValuesTest, public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(FixContrastTest, AppliesTheFactorAroundTheMiddle) {
  const ContrastCase& c = GetParam();
  TIEBitmap b;
  Place(b, 1, 1, c.Format, ieMemory);
  if (c.Format == ie48RGB)
    At<TRGB48>(b, 0, 0) = {c.In, c.In, c.In};
  else if (c.Format == ie32RGB)
    At<TRGBA>(b, 0, 0) = {uint8_t(c.In), uint8_t(c.In), uint8_t(c.In), 33};
  else
    At<TRGB>(b, 0, 0) = {uint8_t(c.In), uint8_t(c.In), uint8_t(c.In)};
  b.SetContrast(c.Contrast);
  ChangeCounter changes(b);
  b.FixContrast();
  if (c.Format == ie48RGB) {
    EXPECT_EQ(At<TRGB48>(b, 0, 0), (TRGB48{c.Out, c.Out, c.Out}));
  } else if (c.Format == ie32RGB) {
    const uint8_t o = uint8_t(c.Out);
    EXPECT_EQ(At<TRGBA>(b, 0, 0), (TRGBA{o, o, o, 33}));  // the fourth byte untouched
  } else {
    const uint8_t o = uint8_t(c.Out);
    EXPECT_EQ(At<TRGB>(b, 0, 0), (TRGB{o, o, o}));
  }
  EXPECT_EQ(b.Contrast(), 0);
  EXPECT_EQ(changes.Count, 1);
}

const ContrastCase kContrastCases[] = {
    {"ZeroKeeps", ie24RGB, 0, 200, 200},
    {"TenClamps", ie24RGB, 10, 200, 255},  // 72 x 131072 div 65536 + 128 = 272
    {"TenDark", ie24RGB, 10, 100, 72},
    {"MinusHundredFlattens", ie24RGB, -100, 10, 128},
    // Below -100 the factor turns negative and mirrors: f = 1 - sqrt(400) / 10 = -1.
    {"MinusFourHundredMirrors", ie24RGB, -400, 100, 156},
    {"FourthByteKept", ie32RGB, 10, 100, 72},
    {"Words", ie48RGB, 10, 40000, 47232},
    {"WordsClamp", ie48RGB, 10, 60000, 65535},
    {"HugeContrastStaysInRange", ie24RGB, 2147483647, 129, 255},
};

INSTANTIATE_TEST_SUITE_P(Golden, FixContrastTest, ::testing::ValuesIn(kContrastCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PixelValuesTest, ChannelOffsetsAreAddedAsTheyAreAndReset) {
  TIEBitmap words;
  Place(words, 1, 1, ie48RGB, ieMemory);
  At<TRGB48>(words, 0, 0) = {1000, 1000, 5};
  words.SetChannelOffset(iecRed, 10);
  words.SetChannelOffset(iecBlue, -10);
  words.FixChannelOffset();
  EXPECT_EQ(At<TRGB48>(words, 0, 0), (TRGB48{1010, 1000, 0}));  // red + 10, not + 2570
  for (TIEChannel ch : {iecRed, iecGreen, iecBlue}) EXPECT_EQ(words.GetChannelOffset(ch), 0);

  TIEBitmap bytes;
  Place(bytes, 1, 1, ie24RGB, ieMemory);
  At<TRGB>(bytes, 0, 0) = {5, 128, 250};  // b, g, r
  bytes.SetChannelOffset(iecRed, 10);
  bytes.SetChannelOffset(iecGreen, 1);
  bytes.SetChannelOffset(iecBlue, -10);
  ChangeCounter changes(bytes);
  bytes.FixChannelOffset();
  EXPECT_EQ(At<TRGB>(bytes, 0, 0), (TRGB{0, 129, 255}));
  EXPECT_EQ(changes.Count, 1);
}

// ---- Negative and grey ---------------------------------------------------------------

struct NegativeCase {
  const char* Name;
  TIEPixelFormat Format;
  TIEChannels Channels;
  std::function<void(TIEBitmap&)> Paint;
  std::function<void(TIEBitmap&)> Check;
};

void PrintTo(const NegativeCase& c, std::ostream* os) { *os << c.Name; }

class NegativeChannelsTest : public PixelValuesTest, public ::testing::WithParamInterface<NegativeCase> {};

TEST_P(NegativeChannelsTest, InvertsTheChosenChannels) {
  const NegativeCase& c = GetParam();
  TIEBitmap b;
  Place(b, 10, 2, c.Format, ieMemory);
  c.Paint(b);
  ChangeCounter changes(b);
  b.Negative(c.Channels);
  c.Check(b);
  EXPECT_EQ(changes.Count, 1);
}

const NegativeCase kNegativeCases[] = {
    {"RGBAll", ie24RGB, {}, [](TIEBitmap& b) { At<TRGB>(b, 9, 1) = {1, 2, 3}; },
     [](TIEBitmap& b) {
       EXPECT_EQ(At<TRGB>(b, 9, 1), (TRGB{254, 253, 252}));
       EXPECT_EQ(At<TRGB>(b, 0, 0), (TRGB{255, 255, 255}));
     }},
    {"RGBRedOnly", ie24RGB, {iecRed}, [](TIEBitmap& b) { At<TRGB>(b, 3, 0) = {1, 2, 3}; },
     [](TIEBitmap& b) { EXPECT_EQ(At<TRGB>(b, 3, 0), (TRGB{1, 2, 252})); }},
    {"RGBAKeepsAlpha", ie32RGB, {iecGreen, iecBlue}, [](TIEBitmap& b) { At<TRGBA>(b, 0, 1) = {1, 2, 3, 4}; },
     [](TIEBitmap& b) { EXPECT_EQ(At<TRGBA>(b, 0, 1), (TRGBA{254, 253, 3, 4})); }},
    // Ten 1-bit pixels: the six padding bits of byte 1 keep their value.
    {"Bits", ie1g, {}, [](TIEBitmap& b) { static_cast<uint8_t*>(b.GetScanline(0))[0] = 0x0F; },
     [](TIEBitmap& b) {
       auto* row = static_cast<uint8_t*>(b.GetScanline(0));
       EXPECT_EQ(row[0], 0xF0);
       EXPECT_EQ(row[1], 0xC0);
     }},
    {"Grey", ie8g, {}, [](TIEBitmap& b) { At<uint8_t>(b, 4, 1) = 55; },
     [](TIEBitmap& b) { EXPECT_EQ(At<uint8_t>(b, 4, 1), 200); }},
    {"Words", ie16g, {}, [](TIEBitmap& b) { At<uint16_t>(b, 4, 1) = 1000; },
     [](TIEBitmap& b) { EXPECT_EQ(At<uint16_t>(b, 4, 1), 64535); }},
    {"Floats", ie32f, {}, [](TIEBitmap& b) { At<float>(b, 4, 1) = 0.25f; },
     [](TIEBitmap& b) { EXPECT_FLOAT_EQ(At<float>(b, 4, 1), 0.75f); }},
    {"RGBWords", ie48RGB, {iecBlue}, [](TIEBitmap& b) { At<TRGB48>(b, 4, 1) = {1, 2, 3}; },
     [](TIEBitmap& b) { EXPECT_EQ(At<TRGB48>(b, 4, 1), (TRGB48{1, 2, 65532})); }},
    // A palette image inverts its palette, not its indices.
    {"Palette", ie8p, {iecRed},
     [](TIEBitmap& b) {
       b.SetPalette(3, {10, 20, 30});
       At<uint8_t>(b, 0, 0) = 3;
     },
     [](TIEBitmap& b) {
       EXPECT_EQ(b.GetPalette(3), (TRGB{245, 235, 225}));
       EXPECT_EQ(At<uint8_t>(b, 0, 0), 3);
     }},
    // Through RGB: white ink-free paper becomes what black RGB converts to.
    {"CMYKThroughRGB", ieCMYK, {}, [](TIEBitmap& b) { At<TCMYK>(b, 2, 0) = {255, 255, 255, 255}; },
     [](TIEBitmap& b) {
       const TRGB black{0, 0, 0};
       TCMYK expected;
       IERGBRowToCMYK(&black, &expected, 1);
       EXPECT_EQ(At<TCMYK>(b, 2, 0), expected);
     }},
};

INSTANTIATE_TEST_SUITE_P(Formats, NegativeChannelsTest, ::testing::ValuesIn(kNegativeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PixelValuesTest, GreyConversionUsesTheGlobalCoefficients) {
  TIEBitmap b;
  Place(b, 2, 1, ie24RGB, ieMemory);
  At<TRGB>(b, 1, 0) = {50, 100, 200};  // b, g, r
  ChangeCounter changes(b);
  b.ConvertToGray();
  // (200 x 21 + 100 x 71 + 50 x 8) div 100 with the default coefficients.
  EXPECT_EQ(At<TRGB>(b, 1, 0), (TRGB{117, 117, 117}));
  EXPECT_EQ(At<TRGB>(b, 0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(changes.Count, 1);

  TIEBitmap grey;
  Place(grey, 1, 1, ie8g, ieMemory, 40);
  grey.ConvertToGray();
  EXPECT_EQ(At<uint8_t>(grey, 0, 0), 40);
}

// ---- Origin and the pixel block ------------------------------------------------------

class OriginSwitchTest : public PixelValuesTest, public ::testing::WithParamInterface<TIELocation> {};

TEST_P(OriginSwitchTest, SwitchingKeepsThePictureAndItsAlpha) {
  TIEBitmap b;
  Place(b, 5, 5, ie24RGB, GetParam());
  WritePattern(b);
  TIEBitmap* alpha = b.AlphaChannel();
  WritePattern(*alpha);
  // The block as stored, for the round trip (memory images only).
  std::vector<uint8_t> stored;
  if (const uint8_t* block = TIEBitmapStorageAccess::Memory(b))
    stored.assign(block, block + b.RowLen() * b.Height());
  ChangeCounter changes(b);

  b.SetOrigin(ieboTOPLEFT);
  EXPECT_EQ(b.Origin(), ieboTOPLEFT);
  EXPECT_EQ(alpha->Origin(), ieboTOPLEFT);
  EXPECT_EQ(TIEBitmapStorageAccess::StoredRow(b, 0), 4);
  EXPECT_TRUE(HasPattern(b));
  EXPECT_TRUE(HasPattern(*alpha));
  EXPECT_EQ(changes.Count, 1);

  b.SetOrigin(ieboTOPLEFT);  // the current value: nothing
  EXPECT_EQ(changes.Count, 1);

  b.SetOrigin(ieboBOTTOMLEFT);
  EXPECT_TRUE(HasPattern(b));
  EXPECT_TRUE(HasPattern(*alpha));
  if (!stored.empty()) {
    EXPECT_EQ(std::memcmp(TIEBitmapStorageAccess::Memory(b), stored.data(), stored.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, OriginSwitchTest, ::testing::Values(ieMemory, ieFile),
                         [](const auto& info) { return info.param == ieFile ? "File" : "Memory"; });

TEST_F(PixelValuesTest, MemoryIsTheStartOfTheBlock) {
  TIEBitmap inMemory;
  Place(inMemory, 4, 3, ie8g, ieMemory);
  // Rows are kept bottom-up from the start of the block.
  EXPECT_EQ(inMemory.Memory(), inMemory.GetScanline(2));
  EXPECT_EQ(inMemory.Memory(), TIEBitmapStorageAccess::Memory(inMemory));

  TIEBitmap inFile;
  Place(inFile, 4, 3, ie8g, ieFile);
  EXPECT_EQ(inFile.Memory(), nullptr);

  TIEBitmap platform;
  platform.SetLocation(ieTBitmap);
  ASSERT_TRUE(platform.Allocate(4, 3, ie24RGB));
  ASSERT_EQ(platform.Location(), ieTBitmap);
  EXPECT_EQ(platform.Memory(), platform.GetScanline(2));
}

// ---- Copies through a selection mask --------------------------------------------------

class CopyWithMaskTest : public PixelValuesTest {
 protected:
  // A 6 x 6 source whose pixel (x, y) is (x, y, 7), with a 1-bit mask that
  // selects (2, 1) .. (4, 3) but not (4, 3) itself.
  void SetUp() override {
    PixelValuesTest::SetUp();
    Place(fSource, 6, 6, ie24RGB, ieMemory);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) At<TRGB>(fSource, x, y) = {uint8_t(x), uint8_t(y), 7};
    fMask.AllocateBits(6, 6, 1, 0, true);
    fMask.SetRectangle(2, 1, 4, 3, 1);
    fMask.SetPixel(4, 3, 0);
  }
  TIEBitmap fSource;
  TIEMask fMask;
};

TEST_F(CopyWithMaskTest, EmptyMasksLeaveDestUntouched) {
  TIEBitmap dest;
  Place(dest, 2, 2, ie8g, ieMemory, 5);
  TIEMask empty;
  ChangeCounter changes(dest);
  fSource.CopyWithMask1(&dest, &empty, clRed);
  fSource.CopyWithMask1(&dest, &empty);
  fSource.CopyWithMask2(&dest, &empty);
  EXPECT_EQ(dest.Width(), 2);
  EXPECT_EQ(dest.PixelFormat(), ie8g);
  EXPECT_EQ(At<uint8_t>(dest, 1, 1), 5);
  EXPECT_EQ(changes.Count, 0);
}

TEST_F(CopyWithMaskTest, SelectionOverBackgroundWithItsAlpha) {
  fSource.AlphaChannel()->Fill(200.0);
  TIEBitmap dest;
  fSource.CopyWithMask1(&dest, &fMask, clBlue);
  ASSERT_EQ(dest.Width(), 3);
  ASSERT_EQ(dest.Height(), 3);
  EXPECT_EQ(dest.PixelFormat(), ie24RGB);
  EXPECT_EQ(At<TRGB>(dest, 0, 0), (TRGB{2, 1, 7}));
  EXPECT_EQ(At<TRGB>(dest, 1, 2), (TRGB{3, 3, 7}));
  EXPECT_EQ(At<TRGB>(dest, 2, 2), (TRGB{255, 0, 0}));  // unselected: the background
  // The source's alpha where selected, transparent elsewhere.
  EXPECT_EQ(dest.GetAlpha(2, 2), 0);
  EXPECT_EQ(dest.GetAlpha(0, 0), 200);
}

TEST_F(CopyWithMaskTest, SelectionRectangleCopiedFirst) {
  TIEBitmap dest;
  fSource.CopyWithMask1(&dest, &fMask);
  ASSERT_EQ(dest.Width(), 3);
  EXPECT_EQ(At<TRGB>(dest, 0, 0), (TRGB{2, 1, 7}));
  // The unselected corner comes from the rectangle copy.
  EXPECT_EQ(At<TRGB>(dest, 2, 2), (TRGB{4, 3, 7}));
}

TEST_F(CopyWithMaskTest, IntoWhereTheDestMaskSelects) {
  TIEBitmap small;
  Place(small, 3, 3, ie24RGB, ieMemory);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) At<TRGB>(small, x, y) = {uint8_t(100 + x), uint8_t(100 + y), 9};
  small.AlphaChannel();
  small.AlphaChannelOpt()->Fill(128.0);
  TIEBitmap dest;
  Place(dest, 6, 6, ie24RGB, ieMemory);
  small.CopyWithMask2(&dest, &fMask);
  EXPECT_EQ(At<TRGB>(dest, 2, 1), (TRGB{100, 100, 9}));
  EXPECT_EQ(At<TRGB>(dest, 3, 3), (TRGB{101, 102, 9}));
  EXPECT_EQ(At<TRGB>(dest, 4, 3), (TRGB{0, 0, 0}));
  EXPECT_EQ(At<TRGB>(dest, 1, 1), (TRGB{0, 0, 0}));
  ASSERT_NE(dest.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(dest.GetAlpha(2, 1), 128);
  EXPECT_FALSE(dest.AlphaChannelOpt()->Full());
}

}  // namespace
