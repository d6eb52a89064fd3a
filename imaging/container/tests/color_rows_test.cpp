#include "imaging/container/color_rows.h"
#include "imaging/metadata/io_params.h"

#include "imaging/container/cmyk_conversion.h"
#include "imaging/pixel/cielab_conversion.h"
#include "lcms_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSentinel = 0xA5;

// Runs a conversion on copies of the rows; the output row has one byte of
// sentinel beyond its end, which must survive.
struct RowRun {
  Bytes input;
  Bytes output;
};

RowRun Convert(const Bytes& input, TIECMSColorSpace in, TIECMSColorSpace out, size_t outBytes, int32_t width,
               const TIEColorRowProfiles* profiles) {
  RowRun run{input, Bytes(outBytes + 1, kSentinel)};
  IEConvertColorRowWithProfiles(run.input.data(), in, run.output.data(), out, width, profiles);
  EXPECT_EQ(run.output.back(), kSentinel) << "wrote past the row";
  run.output.pop_back();
  return run;
}

Bytes Twice(const Bytes& b) {
  Bytes r = b;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

Bytes Word(uint16_t w) {
  Bytes b(2);
  std::memcpy(b.data(), &w, 2);
  return b;
}

Bytes Words(uint16_t a, uint16_t b, uint16_t c) {
  Bytes r = Word(a);
  for (uint16_t w : {b, c}) {
    const Bytes x = Word(w);
    r.insert(r.end(), x.begin(), x.end());
  }
  return r;
}

// ---- The plain conversions -----------------------------------------------------

class PlainColorRows : public ::testing::Test {
 protected:
  void SetUp() override {
    TIEGlobalSettings* s = IEGetGlobalSettings();
    s->SetEnableCMS(false);
    s->SetUseCMYKProfile(false);
    s->SetRedToGrayCoef(21);
    s->SetGreenToGrayCoef(71);
    s->SetBlueToGrayCoef(8);
  }
  ColorSettingsGuard fGuard;
};

struct PlainCase {
  const char* name;
  TIECMSColorSpace in, out;
  Bytes pixel;     // one input pixel
  Bytes expected;  // its output pixel
};

TEST_F(PlainColorRows, EveryListedPair) {
  const TRGB labGrey = CIELabToRGB(TCIELab{128, 0, 0});
  const PlainCase cases[] = {
      {"RGB to BGR", iecmsRGB, iecmsBGR, {10, 20, 30}, {30, 20, 10}},
      {"BGR to BGR", iecmsBGR, iecmsBGR, {10, 20, 30}, {10, 20, 30}},
      {"BGR to CMYK", iecmsBGR, iecmsCMYK, {50, 100, 200}, {255, 127, 63, 200}},
      {"BGR black to CMYK", iecmsBGR, iecmsCMYK, {0, 0, 0}, {255, 255, 255, 0}},
      {"BGR white to Lab", iecmsBGR, iecmsCIELab, {255, 255, 255}, {254, 0, 0}},
      {"BGR black to Lab", iecmsBGR, iecmsCIELab, {0, 0, 0}, {0, 0, 0}},
      // (200*21 + 100*71 + 50*8) div 100 = 117
      {"BGR to Gray8", iecmsBGR, iecmsGray8, {50, 100, 200}, {117}},
      {"BGR to Gray16", iecmsBGR, iecmsGray16, {50, 100, 200}, Word(117 << 8)},
      {"CMYK to BGR", iecmsCMYK, iecmsBGR, {0, 255, 255, 255}, {255, 255, 0}},
      {"CMYK white to BGR", iecmsCMYK, iecmsBGR, {255, 255, 255, 255}, {255, 255, 255}},
      // Ink coverage: full cyan, and paper white.
      {"CMYK6 to BGR", iecmsCMYK6, iecmsBGR, {255, 0, 0, 0, 9, 9}, {255, 255, 0}},
      {"CMYK6 white to BGR", iecmsCMYK6, iecmsBGR, {0, 0, 0, 0, 9, 9}, {255, 255, 255}},
      {"Lab to BGR", iecmsCIELab, iecmsBGR, {0, 0, 0}, {0, 0, 0}},
      {"Lab grey to BGR", iecmsCIELab, iecmsBGR, {128, 0, 0}, {labGrey.b, labGrey.g, labGrey.r}},
      {"Gray8 to BGR", iecmsGray8, iecmsBGR, {77}, {77, 77, 77}},
      {"Gray16 to BGR", iecmsGray16, iecmsBGR, Word(0x12FF), {0x12, 0x12, 0x12}},
      {"RGB48 to BGR", iecmsRGB48, iecmsBGR, Words(0x11FF, 0x33FF, 0x55FF), {0x55, 0x33, 0x11}},
      {"RGB48_SE to BGR", iecmsRGB48_SE, iecmsBGR, {0x11, 0xFF, 0x33, 0xFF, 0x55, 0xFF}, {0x55, 0x33, 0x11}},
      // YCbCrToRGB(0, 0, 0): R and B clamp to 0, G is 135.46 truncated.
      {"YCbCr black to BGR", iecmsYCBCR, iecmsBGR, {0, 0, 0}, {0, 135, 0}},
      {"YCbCr grey to BGR", iecmsYCBCR, iecmsBGR, {100, 128, 128}, {100, 100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two pixels, so the stride of both rows counts.
    const RowRun run = Convert(Twice(c.pixel), c.in, c.out, 2 * c.expected.size(), 2, nullptr);
    EXPECT_EQ(run.output, Twice(c.expected));
  }
}

TEST_F(PlainColorRows, CMYK6InvertsTheInkInTheInputRow) {
  const RowRun run = Convert({255, 0, 10, 200, 7, 8, 0, 0, 0, 0, 1, 2}, iecmsCMYK6, iecmsBGR, 6, 2, nullptr);
  EXPECT_EQ(run.input, (Bytes{0, 255, 245, 55, 7, 8, 255, 255, 255, 255, 1, 2}));
  const TRGB first = IECMYKToRGB(TCMYK{0, 255, 245, 55});
  EXPECT_EQ(run.output, (Bytes{first.b, first.g, first.r, 255, 255, 255}));
}

TEST_F(PlainColorRows, GreyUsesTheGlobalWeights) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  s->SetRedToGrayCoef(100);
  s->SetGreenToGrayCoef(0);
  s->SetBlueToGrayCoef(0);
  EXPECT_EQ(Convert({50, 100, 200}, iecmsBGR, iecmsGray8, 1, 1, nullptr).output, (Bytes{200}));
  // Weights above 100 % overflow the byte, which keeps its low 8 bits.
  s->SetRedToGrayCoef(200);
  EXPECT_EQ(Convert({0, 0, 200}, iecmsBGR, iecmsGray8, 1, 1, nullptr).output, (Bytes{uint8_t(400 & 0xFF)}));
  EXPECT_EQ(Convert({0, 0, 200}, iecmsBGR, iecmsGray16, 2, 1, nullptr).output, Word(uint16_t(400 << 8)));
}

TEST_F(PlainColorRows, UnlistedPairsAndEmptyRowsWriteNothing) {
  struct Case {
    TIECMSColorSpace in, out;
  } cases[] = {{iecmsGray8, iecmsCMYK}, {iecmsCMYK, iecmsCIELab}, {iecmsRGB, iecmsRGB}, {iecmsYCBCR, iecmsGray8}};
  for (const auto& c : cases) {
    const RowRun run = Convert(Bytes(12, 40), c.in, c.out, 12, 2, nullptr);
    EXPECT_EQ(run.output, Bytes(12, kSentinel)) << int(c.in) << " -> " << int(c.out);
  }
  EXPECT_EQ(Convert(Bytes(3, 40), iecmsRGB, iecmsBGR, 3, 0, nullptr).output, Bytes(3, kSentinel));
  EXPECT_EQ(Convert(Bytes(3, 40), iecmsRGB, iecmsBGR, 3, -5, nullptr).output, Bytes(3, kSentinel));
  IEConvertColorRow(nullptr, iecmsRGB, nullptr, iecmsBGR, 4, nullptr);
}

// ---- Through the image's profile, against LittleCMS ---------------------------

std::unique_ptr<TIEICC> ProfileFromBytes(const std::vector<uint8_t>& bytes) {
  auto p = std::make_unique<TIEICC>(true);
  p->LoadFromBuffer(bytes.data(), int32_t(bytes.size()));
  return p;
}

std::unique_ptr<TIEICC> ProfileFromFile(const String& path) {
  auto p = std::make_unique<TIEICC>(true);
  if (!path.isEmpty()) p->LoadFromFile(path);
  return p;
}

class ManagedColorRows : public ::testing::Test {
 protected:
  void SetUp() override {
    IEGetGlobalSettings()->SetEnableCMS(true);
    IEGetGlobalSettings()->SetUseCMYKProfile(false);
    fSRGB = lcms_oracle::OpenBuiltIn(TIEICCBuiltIn::sRGB);
    fOutput.Assign_sRGBProfile();
    if (!fSRGB || !fOutput.IsValid()) GTEST_SKIP() << "no sRGB profile installed";
  }

  TIEColorRowProfiles With(TIEICC* input) {
    TIEColorRowProfiles p;
    p.InputICCProfile = input;
    p.OutputICCProfile = [this] { return &fOutput; };
    return p;
  }

  ColorSettingsGuard fGuard;
  lcms_oracle::Profile fSRGB;
  TIEICC fOutput;
};

// One input layout: the row bytes, and how LittleCMS reads the same values.
struct ManagedCase {
  const char* name;
  TIECMSColorSpace in;
  int bytesPerPixel;
  cmsUInt32Number oracleType;
  // Makes the words LittleCMS takes from the row bytes.
  std::vector<uint16_t> (*oracleInput)(const Bytes& row);
};

std::vector<uint16_t> WidenAll(const Bytes& row) { return lcms_oracle::Widen(row); }
std::vector<uint16_t> RawWords(const Bytes& row) {
  std::vector<uint16_t> w(row.size() / 2);
  std::memcpy(w.data(), row.data(), w.size() * 2);
  return w;
}
// Stored Lab a and b are signed bytes; the engine's 8-bit encoding puts 0 at 128.
std::vector<uint16_t> LabWords(const Bytes& row) {
  Bytes shifted = row;
  for (size_t i = 0; i < shifted.size(); ++i)
    if (i % 3 != 0) shifted[i] = uint8_t(shifted[i] ^ 0x80);
  return lcms_oracle::Widen(shifted);
}

Bytes SampleRow(int pixels, int bytesPerPixel) {
  Bytes row(size_t(pixels) * bytesPerPixel);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i * 97 + i / 5 * 13 + 3) & 0xFF);
  return row;
}

TEST_F(ManagedColorRows, EveryInputLayoutMatchesLittleCMS) {
  lcms_oracle::Profile cmyk = lcms_oracle::OpenBuiltIn(TIEICCBuiltIn::CMYK);
  lcms_oracle::Profile adobe = lcms_oracle::OpenBuiltIn(TIEICCBuiltIn::AdobeRGB1998);
  lcms_oracle::Profile gray = lcms_oracle::OpenFile(QStringLiteral("/usr/share/color/icc/ghostscript/sgray.icc"));
  lcms_oracle::Profile lab(cmsCreateLab4Profile(nullptr));
  if (!cmyk || !adobe || !gray) GTEST_SKIP() << "CMYK, Adobe RGB or grey profile not installed";

  const std::vector<uint8_t> adobeBytes = lcms_oracle::SaveToBytes(adobe.get());
  const std::vector<uint8_t> cmykBytes = lcms_oracle::SaveToBytes(cmyk.get());
  const std::vector<uint8_t> grayBytes = lcms_oracle::SaveToBytes(gray.get());
  const std::vector<uint8_t> labBytes = lcms_oracle::SaveToBytes(lab.get());

  struct Layout {
    ManagedCase c;
    const std::vector<uint8_t>* profile;
    cmsHPROFILE oracleProfile;
  };
  const Layout layouts[] = {
      {{"RGB", iecmsRGB, 3, TYPE_RGB_16, WidenAll}, &adobeBytes, adobe.get()},
      {{"BGR", iecmsBGR, 3, TYPE_BGR_16, WidenAll}, &adobeBytes, adobe.get()},
      {{"RGB48", iecmsRGB48, 6, TYPE_RGB_16, RawWords}, &adobeBytes, adobe.get()},
      {{"RGB48_SE", iecmsRGB48_SE, 6, TYPE_RGB_16_SE, RawWords}, &adobeBytes, adobe.get()},
      {{"CMYK", iecmsCMYK, 4, TYPE_CMYK_16_REV, WidenAll}, &cmykBytes, cmyk.get()},
      {{"CMYK6", iecmsCMYK6, 6, TYPE_CMYK_16 | EXTRA_SH(2), WidenAll}, &cmykBytes, cmyk.get()},
      {{"Gray8", iecmsGray8, 1, TYPE_GRAY_16, WidenAll}, &grayBytes, gray.get()},
      {{"Gray16", iecmsGray16, 2, TYPE_GRAY_16, RawWords}, &grayBytes, gray.get()},
      {{"CIELab", iecmsCIELab, 3, TYPE_Lab_16, LabWords}, &labBytes, lab.get()},
  };
  const int pixels = 70;
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.c.name);
    std::unique_ptr<TIEICC> profile = ProfileFromBytes(*l.profile);
    ASSERT_TRUE(profile->IsValid());
    const Bytes row = SampleRow(pixels, l.c.bytesPerPixel);
    const std::vector<uint16_t> words = l.c.oracleInput(row);
    const Bytes expected = lcms_oracle::ToBGR8(l.oracleProfile, l.c.oracleType, fSRGB.get(), words.data(), pixels);
    ASSERT_EQ(expected.size(), size_t(pixels) * 3);
    const TIEColorRowProfiles profiles = With(profile.get());
    const RowRun run = Convert(row, l.c.in, iecmsBGR, expected.size(), pixels, &profiles);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.input, row) << "the managed path leaves the input row alone";
  }
}

// When colour management does not apply, the plain conversion runs: an Adobe
// RGB image profile changes these colours, the plain copy does not.
TEST_F(ManagedColorRows, PlainConversionWhenManagementDoesNotApply) {
  std::unique_ptr<TIEICC> adobe = ProfileFromFile(IEICCBuiltInProfilePath(TIEICCBuiltIn::AdobeRGB1998));
  std::unique_ptr<TIEICC> cmyk = ProfileFromFile(IEICCBuiltInProfilePath(TIEICCBuiltIn::CMYK));
  if (!adobe->IsValid() || !cmyk->IsValid()) GTEST_SKIP() << "Adobe RGB or CMYK profile not installed";
  const Bytes green = {0, 255, 0, 40, 200, 90};
  const lcms_oracle::Profile adobeOracle = lcms_oracle::OpenBuiltIn(TIEICCBuiltIn::AdobeRGB1998);
  const std::vector<uint16_t> words = lcms_oracle::Widen(green);
  const Bytes managed = lcms_oracle::ToBGR8(adobeOracle.get(), TYPE_BGR_16, fSRGB.get(), words.data(), 2);
  ASSERT_NE(managed, green);

  TIEICC empty;
  auto applied = ProfileFromFile(IEICCBuiltInProfilePath(TIEICCBuiltIn::AdobeRGB1998));
  applied->SetApplied(true);

  struct Case {
    const char* name;
    bool enableCMS;
    TIEICC* input;
    TIEICC* fallback;  // the record's default profile
    bool withOutput;
    const Bytes& expected;
  };
  const Case cases[] = {
      {"managed", true, adobe.get(), nullptr, true, managed},
      {"colour management off", false, adobe.get(), nullptr, true, green},
      {"profile already applied", true, applied.get(), nullptr, true, green},
      {"no profile", true, nullptr, nullptr, true, green},
      {"no output profile", true, adobe.get(), nullptr, false, green},
      {"profile of another colour space", true, cmyk.get(), nullptr, true, green},
      {"empty input profile, default used", true, &empty, adobe.get(), true, managed},
      {"no input profile, default used", true, nullptr, adobe.get(), true, managed},
      {"valid input profile wins over default", true, cmyk.get(), adobe.get(), true, green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IEGetGlobalSettings()->SetEnableCMS(c.enableCMS);
    int outputAsked = 0;
    TIEColorRowProfiles profiles;
    profiles.InputICCProfile = c.input;
    profiles.DefaultICCProfile = c.fallback;
    profiles.OutputICCProfile = [&]() -> TIEICC* {
      ++outputAsked;
      return c.withOutput ? &fOutput : nullptr;
    };
    EXPECT_EQ(Convert(green, iecmsBGR, iecmsBGR, 6, 2, &profiles).output, c.expected);
    if (!c.enableCMS) {
      EXPECT_EQ(outputAsked, 0) << "the output profile is made only when needed";
    }
  }
}

// A transform the profiles cannot make (RGB rows to CMYK with an sRGB output
// profile) falls back to the plain formula.
TEST_F(ManagedColorRows, FailedTransformFallsBackToPlainConversion) {
  auto srgb = ProfileFromFile(IEICCBuiltInProfilePath(TIEICCBuiltIn::sRGB));
  const TIEColorRowProfiles profiles = With(srgb.get());
  EXPECT_EQ(Convert({50, 100, 200}, iecmsBGR, iecmsCMYK, 4, 1, &profiles).output, (Bytes{255, 127, 63, 200}));
}

// ---- The parameter record's profiles -------------------------------------------

TEST_F(ManagedColorRows, RecordProfilesAreRead) {
  auto adobe = ProfileFromFile(IEICCBuiltInProfilePath(TIEICCBuiltIn::AdobeRGB1998));
  if (!adobe->IsValid()) GTEST_SKIP() << "no Adobe RGB profile installed";
  Bytes row = {40, 200, 90};
  const Bytes plain = row;
  TIOParams record;

  Bytes out(3);
  IEConvertColorRow(row.data(), iecmsBGR, out.data(), iecmsBGR, 1, &record);
  EXPECT_EQ(out, plain) << "a record without profiles gets the plain conversion";

  record.InputICCProfile()->Assign(adobe.get());
  IEConvertColorRow(row.data(), iecmsBGR, out.data(), iecmsBGR, 1, &record);
  EXPECT_NE(out, plain) << "the record's input profile is applied";

  IEConvertColorRow(row.data(), iecmsBGR, out.data(), iecmsBGR, 1, nullptr);
  EXPECT_EQ(out, plain) << "no record, nothing to read";
}

}  // namespace
