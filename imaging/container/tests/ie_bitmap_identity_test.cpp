#include "imaging/container/ie_bitmap_identity.h"

#include "container_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/imaging_engines.h"
#include "imaging/metadata/format_registry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kMD5 = 32771;

class IdentityBasics : public ContainerSettingsTest {};

class IdentityTest : public ContainerSettingsTest {
 protected:
  // The digest md5sum gives for the bytes, as its 32 hex digits.
  std::string Md5sum(const Bytes& bytes) {
    const String path = TempFolder() + u"fed.bin"_s;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    f.close();
    QProcess p;
    p.start(u"md5sum"_s, {path});
    EXPECT_TRUE(p.waitForFinished(-1));
    return p.readAllStandardOutput().left(32).toStdString();
  }
  void SetUp() override {
    ContainerSettingsTest::SetUp();
    if (QStandardPaths::findExecutable(u"md5sum"_s).isEmpty()) GTEST_SKIP() << "md5sum is not installed";
  }
};

// What a full pass feeds: pixel bytes of the rows from the bottom row up.
Bytes FullPassBytes(TIEBitmap& b) {
  Bytes fed;
  const int64_t n = (int64_t(b.Width()) * b.BitCount() + 7) / 8;
  for (int32_t r = b.Height() - 1; r >= 0; --r) {
    const auto* p = static_cast<const uint8_t*>(b.GetScanline(r));
    fed.insert(fed.end(), p, p + n);
  }
  return fed;
}

void AppendPalette(Bytes& fed, TIEBitmap& b) {
  for (int32_t i = 0; i < b.PaletteLength(); ++i) {
    const TRGB c = b.GetPalette(i);
    fed.insert(fed.end(), {c.b, c.g, c.r});
  }
}

struct DigestCase {
  const char* Name;
  int32_t Width, Height;
  TIEPixelFormat Format;
};

class IdentityDigest : public IdentityTest, public ::testing::WithParamInterface<DigestCase> {};

TEST_P(IdentityDigest, FullPassIsTheMd5OfTheUnpaddedRowsBottomUp) {
  const DigestCase& c = GetParam();
  TIEBitmap b(c.Width, c.Height, c.Format, 0.0);
  WritePattern(b);
  if (c.Format == ie8p)
    for (int i = 0; i < 256; ++i) b.SetPalette(i, TRGB{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(i * 7)});
  Bytes fed = FullPassBytes(b);
  if (c.Format == ie8p) AppendPalette(fed, b);

  const AnsiString hash = b.GetHash(kMD5, 0, false);
  EXPECT_EQ(hash, Md5sum(fed));
  EXPECT_EQ(hash.size(), 32u);
  EXPECT_EQ(b.GetHash(kMD5, 0, false), hash) << "the same image, the same digest";
}

INSTANTIATE_TEST_SUITE_P(Formats, IdentityDigest,
                         ::testing::Values(DigestCase{"Rgb", 5, 3, ie24RGB}, DigestCase{"Paletted", 6, 2, ie8p},
                                           DigestCase{"OneBitOddWidth", 13, 3, ie1g},
                                           DigestCase{"Rgb48", 3, 4, ie48RGB}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(IdentityTest, AlphaIsFedAfterTheImageWhenAsked) {
  TIEBitmap b(4, 3, ie24RGB, 0.0);
  WritePattern(b);
  const AnsiString withoutAlpha = b.GetHash(kMD5, 0, true);
  EXPECT_EQ(withoutAlpha, Md5sum(FullPassBytes(b))) << "no channel is made for the digest";
  EXPECT_FALSE(b.HasAlphaChannel(false));

  TIEBitmap* alpha = b.AlphaChannel();
  WritePattern(*alpha);
  Bytes fed = FullPassBytes(b);
  const Bytes alphaFed = FullPassBytes(*alpha);
  fed.insert(fed.end(), alphaFed.begin(), alphaFed.end());
  EXPECT_EQ(b.GetHash(kMD5, 0, true), Md5sum(fed));
  EXPECT_EQ(b.GetHash(kMD5, 0, false), withoutAlpha);
}

TEST_F(IdentityTest, SampledPassOnFiveByFiveFeedsTenBytesSteppingByOne) {
  TIEBitmap b(5, 5, ie24RGB, 0.0);
  WritePattern(b);
  Bytes fed;
  for (int i = 0; i < 10; ++i) fed.push_back(static_cast<const uint8_t*>(b.GetScanline(i % 5))[i % 5]);
  EXPECT_EQ(b.GetHash(kMD5, 10, false), Md5sum(fed));
}

TEST_F(IdentityTest, SampledPassStepsByTheImageDividedBySamples) {
  TIEBitmap b(20, 9, ie8g, 0.0);
  WritePattern(b);
  // Rows step by 9 div 3 = 3, columns by 20 div 3 = 6.
  const Bytes fed = {static_cast<const uint8_t*>(b.GetScanline(0))[0],
                     static_cast<const uint8_t*>(b.GetScanline(3))[6],
                     static_cast<const uint8_t*>(b.GetScanline(6))[12]};
  EXPECT_EQ(b.GetHash(kMD5, 3, false), Md5sum(fed));
}

TEST_F(IdentityTest, EmptyImageDigestsNoBytes) {
  TIEBitmap b;
  EXPECT_EQ(b.GetHash(kMD5, 0, false), Md5sum({}));
  EXPECT_EQ(b.GetHash(kMD5, 5, false), Md5sum({}));
}

TEST_F(IdentityTest, UnknownAlgorithmIsRefused) {
  TIEBitmap b(2, 2, ie24RGB, 0.0);
  EXPECT_THROW(b.GetHash(0x1234, 0, false), EIEException);
}

// ---- Equality ------------------------------------------------------------------

struct EqualsCase {
  const char* Name;
  void (*Change)(TIEBitmap& Second);
  bool Equal;
};

class IdentityEquals : public ContainerSettingsTest, public ::testing::WithParamInterface<EqualsCase> {};

TEST_P(IdentityEquals, ComparesSizeFormatAlphaAndPixels) {
  TIEBitmap first(5, 3, ie24RGB, 0.0);
  TIEBitmap second(5, 3, ie24RGB, 0.0);
  WritePattern(first);
  WritePattern(second);
  GetParam().Change(second);
  EXPECT_EQ(first.Equals(&second), GetParam().Equal);
  EXPECT_EQ(second.Equals(&first), GetParam().Equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdentityEquals,
    ::testing::Values(
        EqualsCase{"Same", [](TIEBitmap&) {}, true},
        EqualsCase{"OnePixel", [](TIEBitmap& b) { b.SetPixels_ie24RGB(4, 2, TRGB{1, 2, 3}); }, false},
        EqualsCase{"OnlyPadding",
                   [](TIEBitmap& b) {
                     for (int32_t r = 0; r < b.Height(); ++r) static_cast<uint8_t*>(b.GetScanline(r))[15] ^= 0xFF;
                   },
                   true},
        EqualsCase{"OpaqueAlphaOnOneSide", [](TIEBitmap& b) { b.AlphaChannel(); }, false},
        EqualsCase{"OtherSize", [](TIEBitmap& b) { b.Allocate(5, 4, ie24RGB, 0.0); }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(IdentityBasics, EqualsSelfEmptyNullAndAlphaContent) {
  TIEBitmap a(3, 3, ie8g, 0.0);
  EXPECT_TRUE(a.Equals(&a));
  EXPECT_FALSE(a.Equals(nullptr));
  TIEBitmap e1, e2;
  EXPECT_TRUE(e1.Equals(&e2));

  TIEBitmap b(3, 3, ie8g, 0.0);
  a.AlphaChannel();
  b.AlphaChannel();
  EXPECT_TRUE(a.Equals(&b));
  b.AlphaChannel()->SetPixels_ie8(1, 1, 7);
  EXPECT_FALSE(a.Equals(&b));
}

TEST_F(IdentityBasics, IsSizeIgnoresTheFormatForNull) {
  TIEBitmap b(4, 2, ie8g, 0.0);
  EXPECT_TRUE(b.IsSize(4, 2, ieNull));
  EXPECT_TRUE(b.IsSize(4, 2, ie8g));
  EXPECT_FALSE(b.IsSize(4, 2, ie24RGB));
  EXPECT_FALSE(b.IsSize(2, 4, ieNull));
}

// ---- Base64 text ------------------------------------------------------------------

Bytes AsBytes(const char* text) { return Bytes(text, text + std::strlen(text)); }

class IdentityBase64Text : public ::testing::Test {
 protected:
  // Entries of PNG and JPEG for the lookups, whether or not their codecs are
  // in; whatever the test adds goes again.
  void SetUp() override {
    fStarted = !IEFileFormatsRegistered();
    if (fStarted) IERegisterStandardFormats();
    Ensure(ioPNG, u"Portable Network Graphics"_s, u"PNG"_s);
    Ensure(ioJPEG, u"JPEG Image"_s, u"JPG;JPEG;JPE;JIF"_s);
  }
  void TearDown() override {
    for (TIOFileType t : fAdded) IERemoveFileFormat(t);
    if (fStarted) IEFreeFileFormats();
  }

 private:
  void Ensure(TIOFileType Type, const String& Name, const String& Extensions) {
    if (IEFormatInfoFromType(Type)) return;
    IEAddStandardFormat(Type, Name, Extensions, true, true, {});
    fAdded.push_back(Type);
  }
  bool fStarted = false;
  std::vector<TIOFileType> fAdded;
};

TEST_F(IdentityBase64Text, NamesTheFormatAndDropsTheLastLineBreak) {
  TIEFileFormatInfo* png = IEFormatInfoFromType(ioPNG);
  ASSERT_NE(png, nullptr);
  const std::string ext = png->SuitableExtension().toStdString();
  TIOFileType type = ioPNG;
  EXPECT_EQ(IEBase64ImageText(type, AsBytes("QUJD\r\nREVG\r\n")), "image/" + ext + ";base64,QUJD\r\nREVG");
  EXPECT_EQ(type, ioPNG);
  EXPECT_EQ(IEBase64ImageText(type, AsBytes("QUJD")), "image/" + ext + ";base64,QUJD");
}

TEST_F(IdentityBase64Text, TypeWithoutEntryBecomesJpeg) {
  TIEFileFormatInfo* jpeg = IEFormatInfoFromType(ioJPEG);
  ASSERT_NE(jpeg, nullptr);
  TIOFileType type = 12345;
  EXPECT_EQ(IEBase64ImageText(type, AsBytes("QQ==\r\n")),
            "image/" + jpeg->SuitableExtension().toStdString() + ";base64,QQ==");
  EXPECT_EQ(type, ioJPEG);
}

TEST_F(IdentityBase64Text, NothingSavedGivesEmptyText) {
  TIOFileType type = ioPNG;
  EXPECT_EQ(IEBase64ImageText(type, {}), "");
}

TEST_F(IdentityBasics, Base64TextOfTheImageFile) {
  TIEBitmap b(2, 2, ie24RGB, 0.0);
  b.SetFileType(ioPNG);
  EXPECT_EQ(b.AsBase64().rfind("image/png;base64,iVBORw0KGgo", 0), 0u);
  EXPECT_NO_THROW(b.SetAsBase64(""));
  try {
    b.SetAsBase64("image/png;base64,iVBORw0KGgo=");
    ADD_FAILURE() << "a PNG signature alone loaded";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Read Error");
  }
}

// ---- Effects chain and vision hand-off ------------------------------------------

TEST_F(IdentityBasics, EffectsChainIsOffAndAbsentOnAFreshContainer) {
  TIEBitmap b;
  EXPECT_FALSE(b.EffectsChain_Enabled());
  EXPECT_NO_THROW(b.SetEffectsChain_Enabled(false));
  EXPECT_FALSE(b.EffectsChain_Enabled());
}

TEST_F(IdentityBasics, VisionHandOffWithoutThePlugInNamesTheLibrary) {
  auto* s = IEGetGlobalSettings();
  const TIEPlugIns active = s->ActivePlugIns();
  TIEPlugIns without = active;
  without.Bits &= uint8_t(~(1u << iepiRUDeduvi));
  s->SetActivePlugIns(without);
  TIEBitmap b(2, 2, ie24RGB, 0.0);
  try {
    b.GetRUDeduviImage(true);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), u"A required library file (vodadevi64.dll) has not been initialized, or is outdated "
                           u"(Version expected: 8.1.6.0)"_s);
  }
  s->SetActivePlugIns(active);
}

}  // namespace
