#include "imaging/metadata/icc_profile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The container's face as the whole-bitmap conversions use it.
struct TFakeBitmap {
  int32_t w = 0, h = 0, rowLen = 0;
  TIEPixelFormat pf = ieNull;
  Bytes pixels;

  static int32_t PixelBytes(TIEPixelFormat f) {
    switch (f) {
      case ie8g: return 1;
      case ie16g: return 2;
      case ie24RGB: case ieCIELab: return 3;
      case ieCMYK: case ie32RGB: return 4;
      case ie48RGB: return 6;
      default: return 0;
    }
  }
  int32_t Width() const { return w; }
  int32_t Height() const { return h; }
  int32_t RowLen() const { return rowLen; }
  TIEPixelFormat PixelFormat() const { return pf; }
  uint8_t* GetScanline(int32_t row) { return pixels.data() + size_t(row) * size_t(rowLen); }
  void Allocate(int32_t W, int32_t H, TIEPixelFormat F, double, int32_t) {
    w = W;
    h = H;
    pf = F;
    rowLen = W * PixelBytes(F);
    pixels.assign(size_t(rowLen) * size_t(H), 0);
  }
  void AssignImage(const TFakeBitmap* other) { *this = *other; }
};

Bytes FileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return Bytes(b.begin(), b.end());
}

// A profile made by the colour engine itself, as bytes.
Bytes SaveEngineProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

Bytes LabProfileBytes() { return SaveEngineProfile(cmsCreateLab4Profile(nullptr)); }

Bytes GrayProfileBytes() {
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  const Bytes bytes = SaveEngineProfile(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
  cmsFreeToneCurve(gamma);
  return bytes;
}

void Load(TIEICC& icc, const Bytes& bytes) { icc.LoadFromBuffer(bytes.data(), int32_t(bytes.size())); }

bool HaveBuiltIn(TIEICCBuiltIn which) { return !IEICCBuiltInProfilePath(which).isEmpty(); }

// ---- Built-in profiles ---------------------------------------------------------

struct BuiltInCase {
  const char* name;
  TIEICCBuiltIn which;
  void (TIEICC::*assign)();
  const char* inputSpace;
  const char* outputSpace;
};

class IccBuiltIn : public testing::TestWithParam<BuiltInCase> {};

TEST_P(IccBuiltIn, LoadsTheInstalledProfile) {
  const auto& c = GetParam();
  const QString path = IEICCBuiltInProfilePath(c.which);
  if (path.isEmpty()) GTEST_SKIP() << "no installed profile for " << c.name;
  TIEICC icc;
  (icc.*c.assign)();
  EXPECT_TRUE(icc.IsValid());
  EXPECT_EQ(icc.RawLength(), QFileInfo(path).size());
  EXPECT_EQ(icc.InputColorSpace(), c.inputSpace);
  EXPECT_EQ(icc.OutputColorSpace(), c.outputSpace);

  // The description as the colour engine reads it from the same bytes.
  cmsHPROFILE h = cmsOpenProfileFromMem(icc.Raw(), cmsUInt32Number(icc.RawLength()));
  ASSERT_NE(h, nullptr);
  char desc[256] = {};
  cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", desc, sizeof desc);
  cmsCloseProfile(h);
  EXPECT_EQ(icc.Description(), std::string(desc));
  EXPECT_FALSE(icc.Description().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IccBuiltIn,
    testing::Values(BuiltInCase{"sRGB", TIEICCBuiltIn::sRGB, &TIEICC::Assign_sRGBProfile, "RGB ", "XYZ "},
                    BuiltInCase{"AdobeRGB1998", TIEICCBuiltIn::AdobeRGB1998, &TIEICC::Assign_AdobeRGB1998, "RGB ", "XYZ "},
                    BuiltInCase{"CMYK", TIEICCBuiltIn::CMYK, &TIEICC::Assign_CMYKProfile, "CMYK", "Lab "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Icc, LabAndXyzAssignsOnlyClear) {
  for (void (*assign)(TIEICC&) : {+[](TIEICC& i) { i.Assign_XYZProfile(); }, +[](TIEICC& i) { i.Assign_LabProfileD50(); },
                                  +[](TIEICC& i) { i.Assign_LabProfile(0.3457, 0.3585, 1); },
                                  +[](TIEICC& i) { i.Assign_LabProfileFromTemp(6500); }}) {
    TIEICC icc;
    Load(icc, LabProfileBytes());
    ASSERT_TRUE(icc.IsValid());
    assign(icc);
    EXPECT_FALSE(icc.IsValid());
    EXPECT_EQ(icc.RawLength(), 0);
    EXPECT_TRUE(icc.Description().empty());
  }
}

TEST(Icc, ClearAndAssign) {
  TIEICC a;
  Load(a, GrayProfileBytes());
  ASSERT_TRUE(a.IsValid());
  EXPECT_EQ(a.InputColorSpace(), "GRAY");
  TIEICC b;
  b.Assign(&a);
  EXPECT_TRUE(b.IsValid());
  EXPECT_EQ(b.RawLength(), a.RawLength());
  EXPECT_NE(b.Raw(), a.Raw());
  b.Assign(nullptr);
  EXPECT_FALSE(b.IsValid());
  a.SetApplied(true);
  a.Clear();
  EXPECT_FALSE(a.IsValid());
  EXPECT_FALSE(a.IsApplied());
  EXPECT_EQ(a.RawLength(), 0);
  EXPECT_TRUE(a.InputColorSpace().empty() && a.OutputColorSpace().empty() && a.Copyright().empty());
}

// ---- Header texts -----------------------------------------------------------------

struct TagEntry {
  std::string signature;
  Bytes data;
  int64_t offsetOverride = -1;  // a stored offset instead of the real one
};

// A 128-byte header with the two colour spaces, the tag table and the data.
Bytes SyntheticProfile(const std::vector<TagEntry>& tags, int64_t countOverride = -1) {
  Bytes p(128, 0);
  std::memcpy(p.data() + 16, "RGB ", 4);
  std::memcpy(p.data() + 20, "XYZ ", 4);
  const uint32_t count = countOverride >= 0 ? uint32_t(countOverride) : uint32_t(tags.size());
  auto put32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) p.push_back(uint8_t(v >> s));
  };
  put32(count);
  uint32_t offset = uint32_t(132 + 12 * tags.size());
  for (const auto& t : tags) {
    p.insert(p.end(), t.signature.begin(), t.signature.end());
    put32(t.offsetOverride >= 0 ? uint32_t(t.offsetOverride) : offset);
    put32(uint32_t(t.data.size()));
    offset += uint32_t(t.data.size());
  }
  for (const auto& t : tags) p.insert(p.end(), t.data.begin(), t.data.end());
  return p;
}

Bytes TextTag(const char* type, size_t at, const std::string& text, bool terminated = true) {
  Bytes d(at, 0);
  std::memcpy(d.data(), type, 4);
  if (at >= 12) d[11] = uint8_t(text.size() + 1);
  d.insert(d.end(), text.begin(), text.end());
  if (terminated) d.push_back(0);
  return d;
}

Bytes MlucTag(const std::u16string& text, int32_t lengthAdjust = 0, uint32_t offset = 28) {
  Bytes d = {'m', 'l', 'u', 'c', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 12, 'e', 'n', 'U', 'S'};
  const uint32_t len = uint32_t(int32_t(text.size() * 2) + lengthAdjust);
  for (uint32_t v : {len, offset})
    for (int s = 24; s >= 0; s -= 8) d.push_back(uint8_t(v >> s));
  for (char16_t ch : text) {
    d.push_back(uint8_t(ch >> 8));
    d.push_back(uint8_t(ch));
  }
  return d;
}

struct HeaderCase {
  const char* name;
  Bytes profile;
  const char* description;
  const char* copyright;
  const char* inputSpace;
};

class IccHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(IccHeader, ReadsTextsWithinTheProfile) {
  const auto& c = GetParam();
  TIEICC icc;
  Load(icc, c.profile);
  EXPECT_EQ(icc.Description(), c.description);
  EXPECT_EQ(icc.Copyright(), c.copyright);
  EXPECT_EQ(icc.InputColorSpace(), c.inputSpace);
  EXPECT_FALSE(icc.IsValid());  // no real profile: the engine refuses it
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IccHeader,
    testing::Values(
        HeaderCase{"DescAndCprt", SyntheticProfile({{"desc", TextTag("desc", 12, "My RGB")}, {"cprt", TextTag("text", 8, "Free")}}),
                   "My RGB", "Free", "RGB "},
        HeaderCase{"Mluc", SyntheticProfile({{"desc", MlucTag(u"Caf\u00e9 RGB")}}), "Caf\xE9 RGB", "", "RGB "},
        HeaderCase{"MlucOddLength", SyntheticProfile({{"desc", MlucTag(u"abc", -1)}}), "", "", "RGB "},
        HeaderCase{"MlucPastTheEnd", SyntheticProfile({{"desc", MlucTag(u"abc", 0, 4000)}}), "", "", "RGB "},
        HeaderCase{"MlucTooShort", SyntheticProfile({{"desc", Bytes{'m', 'l', 'u', 'c', 0, 0, 0, 0}}}), "", "", "RGB "},
        HeaderCase{"UnterminatedTextEndsWithTheTag",
                   SyntheticProfile({{"desc", TextTag("desc", 12, "abc", false)}, {"cprt", TextTag("text", 8, "zz")}}),
                   "abc", "zz", "RGB "},
        HeaderCase{"TooManyTags", SyntheticProfile({{"desc", TextTag("desc", 12, "x")}}, 1001), "", "", "RGB "},
        HeaderCase{"TableCut", SyntheticProfile({{"desc", TextTag("desc", 12, "x")}}, 50), "x", "", "RGB "},
        HeaderCase{"OffsetOutsideStopsTheWalk",
                   SyntheticProfile({{"cprt", TextTag("text", 8, "c"), 100000}, {"desc", TextTag("desc", 12, "d")}}), "",
                   "", "RGB "},
        HeaderCase{"BigTextTagSkipped",
                   SyntheticProfile({{"desc", TextTag("desc", 12, std::string(1200, 'a'))}, {"cprt", TextTag("text", 8, "c")}}),
                   "", "c", "RGB "},
        HeaderCase{"OnlyAHeader", Bytes(128, 0x41), "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Streams and files -------------------------------------------------------------

TEST(IccStream, RecordFormRoundTrip) {
  const Bytes gray = GrayProfileBytes();
  TIEICC icc;
  Load(icc, gray);
  TMemoryStream s;
  icc.SaveToStream(&s, false);
  ASSERT_EQ(s.Size(), int64_t(gray.size()) + 4);
  EXPECT_EQ(s.Bytes()[0], uint8_t(gray.size()));
  s.SetPosition(0);
  TIEICC back;
  back.LoadFromStream(&s, false);
  EXPECT_TRUE(back.IsValid());
  EXPECT_EQ(Bytes(back.Raw(), back.Raw() + back.RawLength()), gray);
}

TEST(IccStream, StoredLengthBeyondTheStreamIsCut) {
  const Bytes stream = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  TReadOnlyMemoryStream s(stream.data(), int64_t(stream.size()));
  TIEICC icc;
  icc.LoadFromStream(&s, false);
  EXPECT_EQ(icc.RawLength(), 3);
  EXPECT_FALSE(icc.IsValid());
}

TEST(IccStream, StandardFormReadsTheStreamSizeFromThePosition) {
  const Bytes gray = GrayProfileBytes();
  TMemoryStream s;
  s.WriteBuffer(gray.data(), int64_t(gray.size()));
  s.SetPosition(0);
  TIEICC icc;
  icc.LoadFromStream(&s, true);
  EXPECT_TRUE(icc.IsValid());
  EXPECT_EQ(icc.RawLength(), int32_t(gray.size()));
  // From a later position the missing bytes stay zero.
  s.SetPosition(int64_t(gray.size()) - 2);
  icc.LoadFromStream(&s, true);
  ASSERT_EQ(icc.RawLength(), int32_t(gray.size()));
  EXPECT_EQ(icc.Raw()[1], gray[gray.size() - 1]);
  EXPECT_EQ(icc.Raw()[2], 0);
}

TEST(IccStream, FileRoundTrip) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("lab.icc"));
  TIEICC icc;
  Load(icc, LabProfileBytes());
  icc.SaveToFile(path);
  EXPECT_EQ(FileBytes(path), Bytes(icc.Raw(), icc.Raw() + icc.RawLength()));
  TIEICC back;
  back.LoadFromFile(path);
  EXPECT_TRUE(back.IsValid());
  EXPECT_EQ(back.InputColorSpace(), "Lab ");
  EXPECT_THROW(back.LoadFromFile(dir.filePath(QStringLiteral("missing.icc"))), EFOpenError);
}

// ---- Transforms --------------------------------------------------------------------

class IccTransform : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveBuiltIn(TIEICCBuiltIn::sRGB)) GTEST_SKIP() << "no installed sRGB profile";
    fSRGB.Assign_sRGBProfile();
    fSRGB2.Assign_sRGBProfile();
  }
  TIEICC fSRGB, fSRGB2;
};

TEST_F(IccTransform, NotWritableOutputLeavesTheRowAlone) {
  const uint8_t in[6] = {10, 20, 30, 40, 50, 60};
  for (int32_t out : {int32_t(iecmsRGB), int32_t(iecmsRGB48_SE)}) {
    uint8_t row[12];
    std::memset(row, 0xAB, sizeof row);
    EXPECT_TRUE(fSRGB.Transform(&fSRGB2, iecmsBGR, out, 0, 0, in, row, 2));
    for (uint8_t b : row) EXPECT_EQ(b, 0xAB);
  }
}

TEST_F(IccTransform, SameProfileKeepsColours) {
  const struct {
    int32_t in;
    Bytes row;
  } cases[] = {{iecmsBGR, {0, 0, 255, 12, 200, 90}},
               {iecmsRGB, {255, 0, 0, 90, 200, 12}},
               // Words little-endian, then the same words with their bytes swapped.
               {iecmsRGB48, {0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x5A, 0x00, 0xC8, 0x00, 0x0C}},
               {iecmsRGB48_SE, {0xFF, 0xFF, 0, 0, 0, 0, 0x5A, 0x00, 0xC8, 0x00, 0x0C, 0x00}}};
  const Bytes expected = {0, 0, 255, 12, 200, 90};  // BGR: red, then R 90 G 200 B 12
  for (const auto& c : cases) {
    uint8_t out[6] = {};
    ASSERT_TRUE(fSRGB.Transform(&fSRGB2, c.in, iecmsBGR, 0, 0, c.row.data(), out, 2)) << c.in;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], expected[i], 1) << c.in << " " << i;
  }
}

TEST_F(IccTransform, ReusesThePreparedTransform) {
  ASSERT_TRUE(fSRGB.InitTransform(&fSRGB2, iecmsBGR, iecmsBGR, 0, 0));
  EXPECT_TRUE(fSRGB.IsTransforming());
  ASSERT_TRUE(fSRGB.InitTransform(&fSRGB2, iecmsBGR, iecmsBGR, 0, 0));
  EXPECT_FALSE(fSRGB.IsApplied());  // nothing was freed
  // Another intent builds a new transform, freeing the first.
  ASSERT_TRUE(fSRGB.InitTransform(&fSRGB2, iecmsBGR, iecmsBGR, 1, 0));
  EXPECT_TRUE(fSRGB.IsApplied());
  EXPECT_NE(fSRGB.MSTransform(), nullptr);
  fSRGB.FreeTransform();
  EXPECT_FALSE(fSRGB.IsTransforming());
  EXPECT_EQ(fSRGB.MSTransform(), nullptr);
}

TEST_F(IccTransform, RefusesWhatDoesNotFit) {
  TIEICC empty;
  uint8_t row[8] = {};
  EXPECT_FALSE(fSRGB.InitTransform(&empty, iecmsBGR, iecmsBGR, 0, 0));
  EXPECT_FALSE(fSRGB.InitTransform(nullptr, iecmsBGR, iecmsBGR, 0, 0));
  EXPECT_FALSE(empty.Transform(&fSRGB, iecmsBGR, iecmsBGR, 0, 0, row, row, 1));
  EXPECT_FALSE(fSRGB.InitTransform(&fSRGB2, 10, iecmsBGR, 0, 0));
  // CMYK rows do not fit an RGB profile.
  EXPECT_FALSE(fSRGB.InitTransform(&fSRGB2, iecmsCMYK, iecmsBGR, 0, 0));
  // YCbCr rows take any three-channel profile, never a one-channel one.
  TIEICC gray;
  Load(gray, GrayProfileBytes());
  EXPECT_TRUE(fSRGB.InitTransform(&fSRGB2, iecmsYCBCR, iecmsBGR, 0, 0));
  EXPECT_FALSE(gray.InitTransform(&fSRGB2, iecmsYCBCR, iecmsBGR, 0, 0));
}

struct CheckCase {
  int32_t format;
  bool rgbProfile;
};

TEST(IccCheckTransform, MatchesTheProfileColourSpace) {
  TIEICC rgb, empty;
  Load(rgb, SyntheticProfile({}));  // names "RGB " in its header
  const CheckCase cases[] = {{iecmsRGB, true},    {iecmsBGR, true},     {iecmsRGB48, true}, {iecmsRGB48_SE, true},
                             {iecmsCMYK, false},  {iecmsCMYK6, false},  {iecmsCIELab, false},
                             {iecmsGray8, false}, {iecmsGray16, false}, {iecmsYCBCR, false}, {10, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(rgb.CheckTransform(c.format), c.rgbProfile) << c.format;
    EXPECT_TRUE(empty.CheckTransform(c.format)) << c.format;
  }
  TIEICC gray;
  Load(gray, GrayProfileBytes());
  EXPECT_TRUE(gray.CheckTransform(iecmsGray8));
  EXPECT_TRUE(gray.CheckTransform(iecmsGray16));
}

TEST_F(IccTransform, LabRowsAreSignedAroundZero) {
  TIEICC lab;
  Load(lab, LabProfileBytes());
  ASSERT_TRUE(lab.IsValid());
  const uint8_t bgr[9] = {255, 255, 255, 0, 0, 0, 0, 0, 255};  // white, black, red
  uint8_t out[9] = {};
  ASSERT_TRUE(fSRGB.Transform(&lab, iecmsBGR, iecmsCIELab, 0, 0, bgr, out, 3));
  EXPECT_NEAR(out[0], 255, 1);
  EXPECT_NEAR(int8_t(out[1]), 0, 1);
  EXPECT_NEAR(int8_t(out[2]), 0, 1);
  EXPECT_NEAR(out[3], 0, 1);
  // sRGB red is about L 54, a +80, b +67: scaled L, signed a and b.
  EXPECT_NEAR(out[6], 54 * 255 / 100, 4);
  EXPECT_NEAR(int8_t(out[7]), 80, 4);
  EXPECT_NEAR(int8_t(out[8]), 69, 4);

  uint8_t back[9] = {};
  ASSERT_TRUE(lab.Transform(&fSRGB, iecmsCIELab, iecmsBGR, 0, 0, out, back, 3));
  // White and black come back; saturated red loses a little to the 8-bit steps.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], bgr[i], 3) << i;
  for (int i = 6; i < 9; ++i) EXPECT_NEAR(back[i], bgr[i], 12) << i;
}

TEST_F(IccTransform, GrayRows) {
  TIEICC gray;
  Load(gray, GrayProfileBytes());
  const uint8_t bgr[6] = {255, 255, 255, 0, 0, 0};
  uint8_t g8[2] = {};
  uint8_t g16[4] = {};
  ASSERT_TRUE(fSRGB.Transform(&gray, iecmsBGR, iecmsGray8, 0, 0, bgr, g8, 2));
  ASSERT_TRUE(fSRGB.Transform(&gray, iecmsBGR, iecmsGray16, 0, 0, bgr, g16, 2));
  EXPECT_NEAR(g8[0], 255, 1);
  EXPECT_NEAR(g8[1], 0, 1);
  EXPECT_NEAR(g16[0] | (g16[1] << 8), 65535, 300);
  EXPECT_NEAR(g16[2] | (g16[3] << 8), 0, 300);
}

// Our inverted CMYK rows against the colour engine's own 8-bit conversion.
class IccCmyk : public IccTransform {
 protected:
  void SetUp() override {
    IccTransform::SetUp();
    if (IsSkipped()) return;
    if (!HaveBuiltIn(TIEICCBuiltIn::CMYK)) GTEST_SKIP() << "no installed CMYK profile";
    fCMYK.Assign_CMYKProfile();
    ASSERT_TRUE(fCMYK.IsValid());
  }
  std::vector<uint8_t> Engine(const TIEICC& from, cmsUInt32Number inType, const TIEICC& to, cmsUInt32Number outType,
                              const uint8_t* in, int n, int outChannels) {
    cmsHPROFILE a = cmsOpenProfileFromMem(from.Raw(), cmsUInt32Number(from.RawLength()));
    cmsHPROFILE b = cmsOpenProfileFromMem(to.Raw(), cmsUInt32Number(to.RawLength()));
    cmsHTRANSFORM t = cmsCreateTransform(a, inType, b, outType, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
    std::vector<uint8_t> out(size_t(n * outChannels));
    cmsDoTransform(t, in, out.data(), cmsUInt32Number(n));
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return out;
  }
  TIEICC fCMYK;
};

const uint8_t kColours[] = {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 40, 120, 200, 128, 128, 128};
constexpr int kColourCount = sizeof(kColours) / 3;

TEST_F(IccCmyk, RgbToInvertedCmykMatchesTheEngine) {
  uint8_t ours[kColourCount * 4];
  ASSERT_TRUE(fSRGB.Transform(&fCMYK, iecmsBGR, iecmsCMYK, 0, 0, kColours, ours, kColourCount));
  const auto engine = Engine(fSRGB, TYPE_BGR_8, fCMYK, TYPE_CMYK_8, kColours, kColourCount, 4);
  for (int i = 0; i < kColourCount * 4; ++i) EXPECT_NEAR(255 - ours[i], engine[size_t(i)], 1) << i;
}

TEST_F(IccCmyk, CmykRowsToRgbMatchTheEngine) {
  const uint8_t ink[] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 30, 60, 90, 20, 0, 0, 0, 255};
  constexpr int n = sizeof(ink) / 4;
  uint8_t inverted[sizeof(ink)];
  uint8_t six[n * 6] = {};
  for (size_t i = 0; i < sizeof(ink); ++i) inverted[i] = uint8_t(255 - ink[i]);
  for (int p = 0; p < n; ++p) std::memcpy(six + 6 * p, ink + 4 * p, 4);
  const auto engine = Engine(fCMYK, TYPE_CMYK_8, fSRGB, TYPE_BGR_8, ink, n, 3);

  uint8_t fromInverted[n * 3], fromSix[n * 3];
  ASSERT_TRUE(fCMYK.Transform(&fSRGB, iecmsCMYK, iecmsBGR, 0, 0, inverted, fromInverted, n));
  ASSERT_TRUE(fCMYK.Transform(&fSRGB, iecmsCMYK6, iecmsBGR, 0, 0, six, fromSix, n));
  for (int i = 0; i < n * 3; ++i) {
    EXPECT_NEAR(fromInverted[i], engine[size_t(i)], 1) << i;
    EXPECT_NEAR(fromSix[i], engine[size_t(i)], 1) << i;
  }
}

TEST_F(IccCmyk, ConvertBitmapToCmykAndBack) {
  TFakeBitmap bitmap;
  bitmap.Allocate(kColourCount, 2, ie24RGB, -1, 255);
  for (int row = 0; row < 2; ++row) std::memcpy(bitmap.GetScanline(row), kColours, sizeof kColours);

  ASSERT_TRUE(fSRGB.ConvertBitmap(&bitmap, ieCMYK, &fCMYK));
  EXPECT_EQ(bitmap.PixelFormat(), ieCMYK);
  EXPECT_FALSE(fSRGB.IsTransforming());
  EXPECT_TRUE(fSRGB.IsApplied());
  const auto engine = Engine(fSRGB, TYPE_BGR_8, fCMYK, TYPE_CMYK_8, kColours, kColourCount, 4);
  for (int i = 0; i < kColourCount * 4; ++i) EXPECT_NEAR(255 - bitmap.GetScanline(1)[i], engine[size_t(i)], 1) << i;

  ASSERT_TRUE(fCMYK.ConvertBitmap(&bitmap, ie24RGB, &fSRGB));
  EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
  // White survives the trip through ink; black comes back as the press's
  // darkest ink, which perceptual rendering keeps above screen black.
  EXPECT_NEAR(bitmap.GetScanline(0)[0], 255, 2);
  EXPECT_NEAR(bitmap.GetScanline(0)[3], 0, 60);
}

TEST_F(IccTransform, ConvertBitmapRefusesOtherPixelFormats) {
  TFakeBitmap bitmap;
  bitmap.Allocate(2, 2, ie32RGB, -1, 255);
  bitmap.pixels.assign(bitmap.pixels.size(), 7);
  EXPECT_FALSE(fSRGB.ConvertBitmap(&bitmap, ie24RGB, &fSRGB2));
  EXPECT_EQ(bitmap.PixelFormat(), ie32RGB);
  EXPECT_EQ(bitmap.pixels, Bytes(16, 7));
  bitmap.Allocate(2, 2, ie24RGB, -1, 255);
  EXPECT_FALSE(fSRGB.ConvertBitmap(&bitmap, ie8p, &fSRGB2));
  EXPECT_FALSE(fSRGB.ConvertBitmap(&bitmap, ie24RGB, nullptr));
  EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
}

TEST_F(IccTransform, ApplyConvertsEveryRow) {
  TFakeBitmap source, target;
  source.Allocate(2, 3, ie24RGB, -1, 255);
  for (size_t i = 0; i < source.pixels.size(); ++i) source.pixels[i] = uint8_t(i * 20);
  target.Allocate(1, 1, ie24RGB, -1, 255);
  ASSERT_TRUE(fSRGB.Apply(&source, iecmsBGR, &target, iecmsBGR, &fSRGB2, 0, 0));
  EXPECT_EQ(target.Width(), 2);
  EXPECT_EQ(target.Height(), 3);
  for (size_t i = 0; i < source.pixels.size(); ++i) EXPECT_NEAR(target.pixels[i], source.pixels[i], 1) << i;

  // In place, and refusing a layout wider than the rows.
  TFakeBitmap copy = source;
  EXPECT_TRUE(fSRGB.Apply2(&copy, iecmsBGR, iecmsBGR, &fSRGB2, 0, 0));
  for (size_t i = 0; i < source.pixels.size(); ++i) EXPECT_NEAR(copy.pixels[i], source.pixels[i], 1) << i;
  EXPECT_FALSE(fSRGB.Apply2(&copy, iecmsBGR, iecmsRGB48, &fSRGB2, 0, 0));
  TFakeBitmap empty;
  EXPECT_FALSE(fSRGB.Apply(&empty, iecmsBGR, &target, iecmsBGR, &fSRGB2, 0, 0));
  EXPECT_FALSE(fSRGB.Apply2(&empty, iecmsBGR, iecmsBGR, &fSRGB2, 0, 0));
  // A layout wider than the target's pixel format would overrun its rows.
  target.Allocate(2, 3, ie8g, -1, 255);
  EXPECT_FALSE(fSRGB.Apply(&source, iecmsBGR, &target, iecmsBGR, &fSRGB2, 0, 0));
}

}  // namespace
