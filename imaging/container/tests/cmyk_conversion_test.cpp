#include "imaging/container/cmyk_conversion.h"

#include "lcms_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

// ---- The plain formulas --------------------------------------------------------

class CMYKFormula : public ::testing::Test {
 protected:
  void SetUp() override { IEGetGlobalSettings()->SetUseCMYKProfile(false); }
  ColorSettingsGuard fGuard;
};

struct CMYKToRGBCase {
  TCMYK cmyk;
  TRGB rgb;  // b, g, r
};

TEST_F(CMYKFormula, CMYKToRGBGoldenValues) {
  const CMYKToRGBCase cases[] = {
      {{255, 255, 255, 255}, {255, 255, 255}},  // no ink: white
      {{255, 255, 255, 0}, {0, 0, 0}},          // full black ink
      {{10, 200, 30, 0}, {0, 0, 0}},            // k 0 is black whatever the rest
      {{0, 255, 255, 255}, {255, 255, 0}},      // full cyan: R 0, G 255, B 255
      {{128, 64, 255, 200}, {200, 50, 100}},    // 200*128/255 = 100.4, 200*64/255 = 50.2
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IECMYKToRGB(c.cmyk), c.rgb) << int(c.cmyk.c) << "," << int(c.cmyk.m) << "," << int(c.cmyk.y) << ","
                                          << int(c.cmyk.k);
  }
  // The row form writes b, g, r per pixel.
  std::vector<uint8_t> in, expected;
  for (const auto& c : cases) {
    in.insert(in.end(), {c.cmyk.c, c.cmyk.m, c.cmyk.y, c.cmyk.k});
    expected.insert(expected.end(), {c.rgb.b, c.rgb.g, c.rgb.r});
  }
  std::vector<uint8_t> out(expected.size() + 1, 0xA5);
  IECMYKRowToRGB(in.data(), out.data(), int32_t(std::size(cases)));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), expected);
  EXPECT_EQ(out.back(), 0xA5) << "wrote past the row";
}

struct RGBToCMYKCase {
  TRGB rgb;  // b, g, r
  TCMYK cmyk;
};

TEST_F(CMYKFormula, RGBToCMYKGoldenValues) {
  const RGBToCMYKCase cases[] = {
      {{0, 0, 0}, {255, 255, 255, 0}},          // black
      {{50, 100, 200}, {255, 127, 63, 200}},    // R 200, G 100, B 50
      {{255, 255, 255}, {255, 255, 255, 255}},  // white
      {{0, 0, 1}, {255, 0, 0, 1}},              // darkest red
  };
  std::vector<uint8_t> in, expected;
  for (const auto& c : cases) {
    EXPECT_EQ(IERGBToCMYK(c.rgb), c.cmyk) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    in.insert(in.end(), {c.rgb.b, c.rgb.g, c.rgb.r});
    expected.insert(expected.end(), {c.cmyk.c, c.cmyk.m, c.cmyk.y, c.cmyk.k});
  }
  std::vector<uint8_t> out(expected.size() + 1, 0xA5);
  IERGBRowToCMYK(in.data(), out.data(), int32_t(std::size(cases)));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), expected);
  EXPECT_EQ(out.back(), 0xA5) << "wrote past the row";
}

TEST_F(CMYKFormula, RoundTripStaysWithinOne) {
  int worst = 0;
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 7) {
        const TRGB start{uint8_t(b), uint8_t(g), uint8_t(r)};
        const TRGB back = IECMYKToRGB(IERGBToCMYK(start));
        worst = std::max({worst, std::abs(back.r - start.r), std::abs(back.g - start.g), std::abs(back.b - start.b)});
      }
  EXPECT_LE(worst, 1);
}

// ---- Weighted rows -------------------------------------------------------------

struct WeightCase {
  uint8_t before;    // every channel of the output pixel
  uint8_t target;    // every channel of the converted pixel
  uint32_t weight;
  uint8_t expected;
};

TEST_F(CMYKFormula, WeightedRowMovesEachChannelTowardTheConvertedValue) {
  const WeightCase cases[] = {
      {77, 200, 0, 77},                        // weight 0 leaves the pixel
      {77, 200, kIECMYKFullWeight, 200},       // full weight replaces it
      {0, 255, kIECMYKFullWeight / 2, 127},    // halfway, rounded down
      {255, 0, kIECMYKFullWeight / 2, 127},    // floor(-127.5) = -128
      {10, 13, kIECMYKFullWeight / 2, 11},     // 1.5 down to 1
      {13, 10, kIECMYKFullWeight / 2, 11},     // -1.5 down to -2
      {0, 255, 0xFFFFFFFFu, 255},              // an over-full weight never passes the target
      {255, 0, kIECMYKFullWeight + 1, 0},
  };
  // One row, one weight per pixel; the CMYK pixel (t, t, t, 255) converts to
  // grey t.
  std::vector<uint8_t> in, out;
  std::vector<uint32_t> weights;
  for (const auto& c : cases) {
    in.insert(in.end(), {c.target, c.target, c.target, 255});
    out.insert(out.end(), {c.before, c.before, c.before});
    weights.push_back(c.weight);
  }
  IECMYKRowToRGB(in.data(), out.data(), int32_t(std::size(cases)), weights.data());
  for (size_t i = 0; i < std::size(cases); ++i)
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_EQ(out[3 * i + ch], cases[i].expected) << "case " << i << " channel " << ch;
}

TEST_F(CMYKFormula, ProfileWithoutCMYKTransformFallsBackToFormula) {
  TIEICC srgb, target;
  srgb.Assign_sRGBProfile();
  target.Assign_sRGBProfile();
  if (!srgb.IsValid()) GTEST_SKIP() << "no sRGB profile installed";
  const uint8_t in[8] = {0, 255, 255, 255, 128, 64, 255, 200};
  const uint8_t expected[6] = {255, 255, 0, 200, 50, 100};
  for (int prepared = 0; prepared < 2; ++prepared) {
    // Unprepared, then prepared for RGB rows: neither is a CMYK transform.
    if (prepared) {
      ASSERT_TRUE(srgb.InitTransform(&target, iecmsBGR, iecmsBGR, 0, 0));
    }
    uint8_t out[6] = {};
    IECMYKRowToRGBWithProfile(in, out, 2, nullptr, &srgb);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(expected, expected + 6));
  }
  uint8_t out[6] = {};
  IECMYKRowToRGBWithProfile(in, out, 2, nullptr, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(expected, expected + 6));
}

// ---- The profile path, against LittleCMS on the same profile files -------------

class CMYKProfilePath : public ::testing::Test {
 protected:
  void SetUp() override {
    IEGetGlobalSettings()->SetUseCMYKProfile(true);
    fCMYK = lcms_oracle::OpenBuiltIn(TIEICCBuiltIn::CMYK);
    fSRGB = lcms_oracle::OpenBuiltIn(TIEICCBuiltIn::sRGB);
    if (!fCMYK || !fSRGB) GTEST_SKIP() << "built-in CMYK or sRGB profile not installed";
    ASSERT_TRUE(IEPrepareCMYKTransforms());
  }

  // A row longer than one engine block, with every kind of value.
  static std::vector<uint8_t> SampleCMYKRow(int pixels) {
    std::vector<uint8_t> row(size_t(pixels) * 4);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i * 37 + i / 4 * 11) & 0xFF);
    row[0] = row[1] = row[2] = row[3] = 255;  // paper white
    row[4] = row[5] = row[6] = row[7] = 0;    // every ink full
    return row;
  }

  // The container keeps 255 - ink; LittleCMS's reversed 16-bit CMYK type
  // takes the same values.
  std::vector<uint8_t> OracleCMYKToBGR(const std::vector<uint8_t>& cmyk) const {
    const std::vector<uint16_t> words = lcms_oracle::Widen(cmyk);
    return lcms_oracle::ToBGR8(fCMYK.get(), TYPE_CMYK_16_REV, fSRGB.get(), words.data(), cmyk.size() / 4);
  }

  ColorSettingsGuard fGuard;
  lcms_oracle::Profile fCMYK, fSRGB;
};

TEST_F(CMYKProfilePath, RowsAndPixelsMatchLittleCMS) {
  const int pixels = 300;
  const std::vector<uint8_t> in = SampleCMYKRow(pixels);
  const std::vector<uint8_t> expected = OracleCMYKToBGR(in);
  ASSERT_EQ(expected.size(), size_t(pixels) * 3);

  std::vector<uint8_t> out(expected.size() + 1, 0xA5);
  IECMYKRowToRGB(in.data(), out.data(), pixels);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), expected);
  EXPECT_EQ(out.back(), 0xA5);

  for (int i : {0, 1, 255, 256, 299}) {
    const TRGB one = IECMYKToRGB(TCMYK{in[4 * i], in[4 * i + 1], in[4 * i + 2], in[4 * i + 3]});
    EXPECT_EQ(one, (TRGB{expected[3 * i], expected[3 * i + 1], expected[3 * i + 2]})) << "pixel " << i;
  }
  // Paper white and full ink are where the formula and a profile part most.
  EXPECT_GT(std::min({expected[0], expected[1], expected[2]}), 230);
  EXPECT_LT(std::max({expected[3], expected[4], expected[5]}), 40);
}

TEST_F(CMYKProfilePath, RGBToCMYKMatchesLittleCMS) {
  const int pixels = 300;
  std::vector<uint8_t> bgr(size_t(pixels) * 3);
  for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>((i * 53 + i / 3 * 7) & 0xFF);
  // The reversed type hands back 65535 - ink, whose high byte is 255 minus
  // the ink's high byte.
  cmsHTRANSFORM t = cmsCreateTransform(fSRGB.get(), TYPE_BGR_16, fCMYK.get(), TYPE_CMYK_16_REV, INTENT_PERCEPTUAL,
                                       cmsFLAGS_HIGHRESPRECALC);
  ASSERT_NE(t, nullptr);
  const std::vector<uint16_t> words = lcms_oracle::Widen(bgr);
  std::vector<uint16_t> ink(size_t(pixels) * 4);
  cmsDoTransform(t, words.data(), ink.data(), pixels);
  cmsDeleteTransform(t);
  std::vector<uint8_t> expected(ink.size());
  for (size_t i = 0; i < ink.size(); ++i) expected[i] = static_cast<uint8_t>(ink[i] >> 8);

  std::vector<uint8_t> out(expected.size() + 1, 0xA5);
  IERGBRowToCMYK(bgr.data(), out.data(), pixels);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), expected);
  EXPECT_EQ(out.back(), 0xA5);
  const TCMYK one = IERGBToCMYK(TRGB{bgr[3 * 7], bgr[3 * 7 + 1], bgr[3 * 7 + 2]});
  EXPECT_EQ(one, (TCMYK{expected[28], expected[29], expected[30], expected[31]}));
}

TEST_F(CMYKProfilePath, RowWithTheImageProfileMatchesLittleCMS) {
  TIEICC image, screen;
  image.Assign_CMYKProfile();
  screen.Assign_sRGBProfile();
  // As the render stages prepare it.
  ASSERT_TRUE(image.InitTransform(&screen, iecmsCMYK, iecmsBGR, 0, 0));
  // The shared setting does not matter when a profile is given.
  IEGetGlobalSettings()->SetUseCMYKProfile(false);
  const std::vector<uint8_t> in = SampleCMYKRow(40);
  const std::vector<uint8_t> expected = OracleCMYKToBGR(in);
  std::vector<uint8_t> out(expected.size());
  IECMYKRowToRGBWithProfile(in.data(), out.data(), 40, nullptr, &image);
  EXPECT_EQ(out, expected);

  // Weighted through the profile: half of the way from black.
  std::vector<uint8_t> half(expected.size(), 0);
  const std::vector<uint32_t> weights(40, kIECMYKFullWeight / 2);
  IECMYKRowToRGBWithProfile(in.data(), half.data(), 40, weights.data(), &image);
  for (size_t i = 0; i < half.size(); ++i) EXPECT_EQ(half[i], expected[i] / 2) << i;
}

TEST_F(CMYKProfilePath, SettingOffUsesTheFormula) {
  IEGetGlobalSettings()->SetUseCMYKProfile(false);
  EXPECT_EQ(IECMYKToRGB(TCMYK{0, 255, 255, 255}), (TRGB{255, 255, 0}));
  EXPECT_EQ(IERGBToCMYK(TRGB{50, 100, 200}), (TCMYK{255, 127, 63, 200}));
}

TEST_F(CMYKProfilePath, PairCanBeFreedAndMadeAgain) {
  const TRGB before = IECMYKToRGB(TCMYK{10, 120, 230, 90});
  IEFreeCMYKTransforms();
  EXPECT_TRUE(IEPrepareCMYKTransforms());
  EXPECT_EQ(IECMYKToRGB(TCMYK{10, 120, 230, 90}), before);
}

// ---- Each direction is made when it is first needed --------------------------------

class CMYKTransformsOnDemand : public ::testing::Test {
 protected:
  void SetUp() override {
    IEGetGlobalSettings()->SetUseCMYKProfile(true);
    if (!lcms_oracle::OpenBuiltIn(TIEICCBuiltIn::CMYK) || !lcms_oracle::OpenBuiltIn(TIEICCBuiltIn::sRGB))
      GTEST_SKIP() << "built-in CMYK or sRGB profile not installed";
    IEFreeCMYKTransforms();
  }
  void TearDown() override { IEFreeCMYKTransforms(); }
  ColorSettingsGuard fGuard;
};

TEST_F(CMYKTransformsOnDemand, OnlyTheDirectionUsedIsMade) {
  struct TCase {
    const char* Name;
    std::function<void()> Use;
    bool ToRGB, ToCMYK;
  };
  const uint8_t cmykRow[8] = {10, 120, 230, 90, 255, 255, 255, 255};
  const uint8_t rgbRow[6] = {50, 100, 200, 0, 0, 0};
  const TCase cases[] = {
      {"pixel to RGB", [] { IECMYKToRGB(TCMYK{10, 120, 230, 90}); }, true, false},
      {"row to RGB", [&] { uint8_t out[6]; IECMYKRowToRGB(cmykRow, out, 2); }, true, false},
      {"pixel to CMYK", [] { IERGBToCMYK(TRGB{50, 100, 200}); }, false, true},
      {"row to CMYK", [&] { uint8_t out[8]; IERGBRowToCMYK(rgbRow, out, 2); }, false, true},
      {"setting off", [] {
         IEGetGlobalSettings()->SetUseCMYKProfile(false);
         IECMYKToRGB(TCMYK{10, 120, 230, 90});
         IERGBToCMYK(TRGB{50, 100, 200});
         IEGetGlobalSettings()->SetUseCMYKProfile(true);
       }, false, false},
  };
  for (const TCase& c : cases) {
    IEFreeCMYKTransforms();
    EXPECT_FALSE(IECMYKTransformMade(true)) << c.Name;
    EXPECT_FALSE(IECMYKTransformMade(false)) << c.Name;
    c.Use();
    EXPECT_EQ(IECMYKTransformMade(true), c.ToRGB) << c.Name;
    EXPECT_EQ(IECMYKTransformMade(false), c.ToCMYK) << c.Name;
  }
}

TEST_F(CMYKTransformsOnDemand, LazyResultsEqualPreparedOnes) {
  const TCMYK ink{10, 120, 230, 90};
  const TRGB colour{50, 100, 200};
  const TRGB toRGB = IECMYKToRGB(ink);
  IEFreeCMYKTransforms();
  const TCMYK toCMYK = IERGBToCMYK(colour);
  IEFreeCMYKTransforms();
  ASSERT_TRUE(IEPrepareCMYKTransforms());
  EXPECT_EQ(IECMYKToRGB(ink), toRGB);
  EXPECT_EQ(IERGBToCMYK(colour), toCMYK);
}

TEST_F(CMYKTransformsOnDemand, ThreadsMeetingTheFirstUseShareOneTransform) {
  ASSERT_TRUE(IEPrepareCMYKTransforms());
  const TRGB expected = IECMYKToRGB(TCMYK{10, 120, 230, 90});
  IEFreeCMYKTransforms();
  std::vector<TRGB> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] { got[i] = IECMYKToRGB(TCMYK{10, 120, 230, 90}); });
  for (std::thread& t : threads) t.join();
  for (const TRGB& c : got) EXPECT_EQ(c, expected);
  EXPECT_FALSE(IECMYKTransformMade(false));
}

}  // namespace
