// TIFF pixel layouts through TVazuzAdIO::LoadFromFile: every 8- and 16-bit
// layout with and without alpha gives the pixels tiff2rgba gives (alpha in
// the alpha channel), float pages give ImageMagick's own decode, and float
// layouts the reader cannot decode are refused with a reason rather than
// shown as a blank picture.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/metadata/io_params.h"
#include "imaging/tiff/tests/tiff_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kW = 23, kH = 9;

// Colours differ in every channel, row and column; alpha runs through
// transparent, opaque and partial values.
uint8_t Colour(int x, int y, int ch) { return uint8_t((x * (7 + ch * 5) + y * (3 + ch * 11) + ch * 60) & 255); }
uint8_t AlphaAt(int x, int y) {
  static const uint8_t kAlpha[] = {0, 255, 128, 64, 200, 255, 1, 17};
  return kAlpha[(x + 3 * y) % 8];
}

// A PAM of the pattern: grey or RGB, with or without alpha, 8 or 16 bits
// (16-bit samples are the 8-bit ones times 257, so both halves agree).
QByteArray PatternPam(bool Grey, bool Alpha, bool Sixteen) {
  const int depth = (Grey ? 1 : 3) + (Alpha ? 1 : 0);
  const char* type = Grey ? (Alpha ? "GRAYSCALE_ALPHA" : "GRAYSCALE") : (Alpha ? "RGB_ALPHA" : "RGB");
  QByteArray pam = QByteArray("P7\nWIDTH ") + QByteArray::number(kW) + "\nHEIGHT " + QByteArray::number(kH) +
                   "\nDEPTH " + QByteArray::number(depth) + "\nMAXVAL " + (Sixteen ? "65535" : "255") +
                   "\nTUPLTYPE " + type + "\nENDHDR\n";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int k = 0; k < depth; ++k) {
        const bool isAlpha = Alpha && k == depth - 1;
        const uint8_t v = isAlpha ? AlphaAt(x, y) : Colour(x, y, k);
        pam.append(char(v));
        if (Sixteen) pam.append(char(v));
      }
  return pam;
}

// How the oracle's colours relate to its alpha. tiff2rgba premultiplies RGB
// colours by alpha, but passes grey with alpha through as stored, and drops
// the alpha of 16-bit grey pages altogether.
enum class TOracleColour { Premultiplied, GreyAsStored, GreyWithoutAlpha };

struct TLayoutCase {
  const char* Name;
  bool Grey;
  const char* Alpha;  // nullptr, "unassociated" or "associated"
  bool Sixteen;
  bool BigEndian;
  bool Planar;
  TOracleColour Oracle;
  // 0 for straight alpha. Associated alpha is stored rounded after the
  // multiplication; dividing it back out and multiplying again lands within
  // one step of the stored value.
  int Tolerance;
};

const TLayoutCase kLayouts[] = {
    {"rgb8-le", false, nullptr, false, false, false, TOracleColour::Premultiplied, 0},
    {"rgb8-be", false, nullptr, false, true, false, TOracleColour::Premultiplied, 0},
    {"rgb8-planar", false, nullptr, false, false, true, TOracleColour::Premultiplied, 0},
    {"rgba8-le", false, "unassociated", false, false, false, TOracleColour::Premultiplied, 0},
    {"rgba8-be", false, "unassociated", false, true, false, TOracleColour::Premultiplied, 0},
    {"rgba8-planar", false, "unassociated", false, false, true, TOracleColour::Premultiplied, 0},
    {"rgba8-associated", false, "associated", false, false, false, TOracleColour::Premultiplied, 1},
    {"rgba8-associated-planar", false, "associated", false, true, true, TOracleColour::Premultiplied, 1},
    {"grey8", true, nullptr, false, false, false, TOracleColour::Premultiplied, 0},
    {"greya8-le", true, "unassociated", false, false, false, TOracleColour::GreyAsStored, 0},
    {"greya8-be", true, "unassociated", false, true, false, TOracleColour::GreyAsStored, 0},
    // Planar grey with alpha goes through the oracle's RGB path: premultiplied.
    {"greya8-planar", true, "unassociated", false, false, true, TOracleColour::Premultiplied, 0},
    {"greya8-associated", true, "associated", false, false, false, TOracleColour::GreyAsStored, 1},
    {"rgb16-le", false, nullptr, true, false, false, TOracleColour::Premultiplied, 0},
    {"rgb16-be", false, nullptr, true, true, false, TOracleColour::Premultiplied, 0},
    {"rgb16-planar-le", false, nullptr, true, false, true, TOracleColour::Premultiplied, 0},
    {"rgb16-planar-be", false, nullptr, true, true, true, TOracleColour::Premultiplied, 0},
    {"rgba16-le", false, "unassociated", true, false, false, TOracleColour::Premultiplied, 0},
    {"rgba16-be", false, "unassociated", true, true, false, TOracleColour::Premultiplied, 0},
    {"rgba16-planar-le", false, "unassociated", true, false, true, TOracleColour::Premultiplied, 0},
    {"rgba16-planar-be", false, "unassociated", true, true, true, TOracleColour::Premultiplied, 0},
    {"rgba16-associated", false, "associated", true, false, false, TOracleColour::Premultiplied, 1},
    {"rgba16-associated-be", false, "associated", true, true, false, TOracleColour::Premultiplied, 1},
    {"grey16-le", true, nullptr, true, false, false, TOracleColour::Premultiplied, 0},
    {"grey16-be", true, nullptr, true, true, false, TOracleColour::Premultiplied, 0},
    {"greya16-le", true, "unassociated", true, false, false, TOracleColour::GreyWithoutAlpha, 0},
    {"greya16-be", true, "unassociated", true, true, false, TOracleColour::GreyWithoutAlpha, 0},
};

// libtiff's premultiplication of an 8-bit colour by an 8-bit alpha.
int Premultiply(int c, int a) { return (c * a + 127) / 255; }

class TiffLayouts : public ::testing::TestWithParam<TLayoutCase> {
 protected:
  void SetUp() override {
    if (iotest::Tool("convert").isEmpty() || iotest::Tool("tiffcp").isEmpty() || iotest::Tool("tiff2rgba").isEmpty())
      GTEST_SKIP() << "ImageMagick or libtiff tools missing";
    ASSERT_TRUE(fDir.isValid());
  }
  QString PathOf(const char* Name) const { return fDir.filePath(QString::fromLatin1(Name)); }
  void MakeInput(const TLayoutCase& c, const QString& Out) {
    ASSERT_TRUE(iotest::WriteAll(PathOf("in.pam"), PatternPam(c.Grey, c.Alpha != nullptr, c.Sixteen)));
    // ImageMagick writes planar grey with alpha chunky; tiffcp splits it.
    const bool split = c.Planar && c.Grey;
    QStringList args{PathOf("in.pam"), QStringLiteral("-depth"), c.Sixteen ? QStringLiteral("16") : QStringLiteral("8"),
                     QStringLiteral("-endian"), c.BigEndian ? QStringLiteral("MSB") : QStringLiteral("LSB"),
                     QStringLiteral("-compress"), QStringLiteral("none")};
    if (c.Alpha != nullptr) args << QStringLiteral("-define") << QStringLiteral("tiff:alpha=") + QString::fromLatin1(c.Alpha);
    if (c.Planar && !split) args << QStringLiteral("-interlace") << QStringLiteral("plane");
    const QString made = split ? PathOf("chunky.tif") : Out;
    const iotest::TToolResult r = iotest::Run(iotest::Tool("convert"), args << made);
    ASSERT_TRUE(QFile::exists(made)) << r.Err.constData();
    if (split) {
      const iotest::TToolResult s = iotest::Run(iotest::Tool("tiffcp"), {QStringLiteral("-p"), QStringLiteral("separate"), made, Out});
      ASSERT_TRUE(s.Ran && s.ExitCode == 0) << s.Err.constData();
    }
  }
  QTemporaryDir fDir;
};

TEST_P(TiffLayouts, LoadsThePixelsTiff2rgbaGives) {
  const TLayoutCase& c = GetParam();
  const QString file = PathOf("layout.tif");
  ASSERT_NO_FATAL_FAILURE(MakeInput(c, file));
  const QString oraclePath = PathOf("oracle.tif");
  const iotest::TToolResult o =
      iotest::Run(iotest::Tool("tiff2rgba"), {QStringLiteral("-c"), QStringLiteral("none"), file, oraclePath});
  ASSERT_TRUE(o.Ran && o.ExitCode == 0) << o.Err.constData();
  const tifftest::RgbaImage oracle = tifftest::ReadRgbaTiff(oraclePath.toStdString());
  ASSERT_EQ(oracle.Width, kW);
  ASSERT_EQ(oracle.Height, kH);

  TVazuzAdIO io;
  ASSERT_TRUE(io.LoadFromFile(file, TIOFileType(0))) << io.LastError().toStdString();
  TIEBitmap* b = io.IEBitmap();
  ASSERT_EQ(b->Width(), kW);
  ASSERT_EQ(b->Height(), kH);
  const bool alpha = b->HasAlphaChannel(false);
  EXPECT_EQ(alpha, c.Alpha != nullptr);
  int bad = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* op = oracle.Pixels.data() + (size_t(y) * kW + size_t(x)) * 4;
      const TRGB px = b->GetPixels(x, y);
      const int ours[3] = {px.r, px.g, px.b};
      const int a = alpha ? b->Alpha(x, y) : 255;
      // The oracle has no alpha for 16-bit grey pages: there the file's
      // own alpha is the reference.
      const int wantAlpha = c.Oracle == TOracleColour::GreyWithoutAlpha ? AlphaAt(x, y) : op[3];
      bad += a != wantAlpha;
      for (int k = 0; k < 3; ++k) {
        int got = Premultiply(ours[k], a), want = op[k];
        if (c.Oracle == TOracleColour::GreyAsStored && std::string(c.Alpha) == "unassociated")
          want = Premultiply(op[k], op[3]);
        if (c.Oracle == TOracleColour::GreyWithoutAlpha) got = ours[k];
        if (std::abs(got - want) > c.Tolerance) {
          if (bad < 8) ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got << " vs " << want;
          ++bad;
        }
      }
    }
  EXPECT_EQ(bad, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, TiffLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& Info) {
                           std::string n = Info.param.Name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// ---- Floating-point pages ----

struct TFloatCase {
  const char* Name;
  bool Grey;
  bool Alpha;
  int Bits;
  bool BigEndian;
  bool Planar;
  bool Decoded;  // false: refused with a reason
};

const TFloatCase kFloats[] = {
    {"rgb32-le", false, false, 32, false, false, true},
    {"rgb32-be", false, false, 32, true, false, true},
    {"grey32-le", true, false, 32, false, false, true},
    {"grey32-be", true, false, 32, true, false, true},
    {"rgba32", false, true, 32, false, false, false},
    {"rgb64", false, false, 64, false, false, false},
    {"grey64", true, false, 64, false, false, false},
    {"rgb32-planar", false, false, 32, false, true, false},
    {"rgba32-planar", false, true, 32, false, true, false},
};

// Floating-point RGB is shown through a gamma of about 1 / 2.2.
constexpr const char* kFloatGamma = "0.454707";  // 256 / 563

class TiffFloats : public ::testing::TestWithParam<TFloatCase> {
 protected:
  void SetUp() override {
    if (iotest::Tool("convert").isEmpty()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(fDir.isValid());
  }
  QTemporaryDir fDir;
};

TEST_P(TiffFloats, DecodesLikeImageMagickOrRefuses) {
  const TFloatCase& c = GetParam();
  const QString pam = fDir.filePath(QStringLiteral("in.pam"));
  ASSERT_TRUE(iotest::WriteAll(pam, PatternPam(c.Grey, c.Alpha, false)));
  const QString file = fDir.filePath(QStringLiteral("float.tif"));
  QStringList args{pam, QStringLiteral("-define"), QStringLiteral("quantum:format=floating-point"), QStringLiteral("-depth"),
                   QString::number(c.Bits), QStringLiteral("-endian"), c.BigEndian ? QStringLiteral("MSB") : QStringLiteral("LSB")};
  if (c.Planar) args << QStringLiteral("-interlace") << QStringLiteral("plane");
  // ImageMagick warns about a tag of its own and exits with 1 while
  // writing a good file; the file is what counts.
  const iotest::TToolResult made = iotest::Run(iotest::Tool("convert"), args << file);
  ASSERT_TRUE(QFile::exists(file)) << made.Err.constData();

  TVazuzAdIO io;
  const bool loaded = io.LoadFromFile(file, TIOFileType(0));
  if (!c.Decoded) {
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastError().toStdString(),
              "TIFF floating-point pixels can be read only as 32-bit grey or 32-bit RGB without alpha, stored pixel "
              "by pixel");
    return;
  }
  ASSERT_TRUE(loaded) << io.LastError().toStdString();
  TIEBitmap* b = io.IEBitmap();
  ASSERT_EQ(b->Width(), kW);
  ASSERT_EQ(b->Height(), kH);
  // ImageMagick's 8-bit decode, through the same gamma for RGB, and for
  // grey stretched from its minimum to its maximum as the loader's default
  // normalizing of float grey does. It works from the float samples too, so
  // the two differ only in the last rounding: at most one step.
  QStringList decode{file};
  if (c.Grey)
    decode << QStringLiteral("-auto-level");
  else
    decode << QStringLiteral("-evaluate") << QStringLiteral("pow") << QString::fromLatin1(kFloatGamma);
  const iotest::TToolResult ref = iotest::Run(iotest::Tool("convert"), decode << QStringLiteral("-depth") << QStringLiteral("8")
                                                                               << QStringLiteral("rgb:-"));
  ASSERT_EQ(ref.Out.size(), kW * kH * 3) << ref.Err.constData();
  int worst = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const TRGB px = b->GetPixels(x, y);
      const int ours[3] = {px.r, px.g, px.b};
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(ours[k] - int(uint8_t(ref.Out[(y * kW + x) * 3 + k]))));
    }
  EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryFloatLayout, TiffFloats, ::testing::ValuesIn(kFloats),
                         [](const auto& Info) {
                           std::string n = Info.param.Name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
