// PNG reader and writer: ImageMagick-made files of every colour type, depth
// and interlace decode to ImageMagick's pixels; what we write passes
// pngcheck, decodes to our pixels with ImageMagick and carries its metadata
// to exiftool; truncated and hostile files fail with a reason.
#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/png_writer.h"

#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "platform/rtl/string_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csetjmp>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include <lcms2.h>
#include <png.h>
#include <zlib.h>

namespace {

using namespace codectest;

const TReader kRead = ReaderOf<LoadPNGStream>();
const TWriter kWrite = WriterOf<SavePNGStream>();

class PngCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(fDir.isValid());
  }
  QString Path(const QString& Name) const { return fDir.filePath(Name); }
  // ImageMagick converts the pattern with Options into Name.png.
  QString Magick(const QString& Name, bool Alpha, const QStringList& Options, int W = 37, int H = 23) {
    const QString src = Path(Name + QStringLiteral(".pam"));
    outside_tools::WriteFileBytes(src, MakePAM(W, H, Alpha));
    const QString out = Path(Name + QStringLiteral(".png"));
    const auto r = RunInstalledTool(QStringLiteral("convert"), QStringList{src} + Options + QStringList{QStringLiteral("PNG:") + out});
    EXPECT_TRUE(r.Ok()) << r.Err.constData();
    return out;
  }
  QTemporaryDir fDir;
};

struct TMagickCase {
  const char* Name;
  bool Alpha;
  QStringList Options;
  TIEPixelFormat Expected;
  int Bits, Samples;
};

// Every colour type and depth, plain and interlaced, as ImageMagick writes them.
TEST_F(PngCodec, MagickFilesDecodeToMagickPixels) {
  auto def = [](const char* D) { return QStringLiteral("-define"), QString::fromLatin1(D); };
  (void)def;
  const QString d = QStringLiteral("-define");
  const std::vector<TMagickCase> cases = {
      {"grey1", false, {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-threshold"), QStringLiteral("50%"), d, QStringLiteral("png:bit-depth=1"), d, QStringLiteral("png:color-type=0")}, ie1g, 1, 1},
      {"grey2", false, {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-posterize"), QStringLiteral("4"), d, QStringLiteral("png:bit-depth=2"), d, QStringLiteral("png:color-type=0")}, ie24RGB, 2, 1},
      {"grey4", false, {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-posterize"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=4"), d, QStringLiteral("png:color-type=0")}, ie24RGB, 4, 1},
      {"grey8", false, {QStringLiteral("-colorspace"), QStringLiteral("Gray"), d, QStringLiteral("png:bit-depth=8"), d, QStringLiteral("png:color-type=0")}, ie24RGB, 8, 1},
      {"grey16", false, {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-depth"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=16"), d, QStringLiteral("png:color-type=0")}, ie24RGB, 16, 1},
      {"greyalpha8", true, {QStringLiteral("-colorspace"), QStringLiteral("Gray"), d, QStringLiteral("png:bit-depth=8"), d, QStringLiteral("png:color-type=4")}, ie24RGB, 8, 2},
      {"greyalpha16", true, {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-depth"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=16"), d, QStringLiteral("png:color-type=4")}, ie24RGB, 16, 2},
      {"rgb8", false, {d, QStringLiteral("png:color-type=2")}, ie24RGB, 8, 3},
      {"rgb16", false, {QStringLiteral("-depth"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=16"), d, QStringLiteral("png:color-type=2")}, ie24RGB, 16, 3},
      {"rgba8", true, {d, QStringLiteral("png:color-type=6")}, ie24RGB, 8, 4},
      {"rgba16", true, {QStringLiteral("-depth"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=16"), d, QStringLiteral("png:color-type=6")}, ie24RGB, 16, 4},
      {"palette8", false, {QStringLiteral("-colors"), QStringLiteral("200"), d, QStringLiteral("png:color-type=3")}, ie24RGB, 8, 1},
      {"palette4", false, {QStringLiteral("-colors"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=4"), d, QStringLiteral("png:color-type=3")}, ie24RGB, 8, 1},
      {"palette1", false, {QStringLiteral("-colors"), QStringLiteral("2"), d, QStringLiteral("png:bit-depth=1"), d, QStringLiteral("png:color-type=3")}, ie24RGB, 8, 1},
      {"palettetrns", true, {QStringLiteral("-channel"), QStringLiteral("A"), QStringLiteral("-threshold"), QStringLiteral("50%"), QStringLiteral("+channel"), QStringLiteral("-colors"), QStringLiteral("60"), QStringLiteral("PNG8:-")}, ie24RGB, 8, 1},
  };
  for (const TMagickCase& c : cases) {
    for (bool interlace : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (interlace ? " interlaced" : ""));
      QStringList options = c.Options;
      QString file;
      if (options.last() == QStringLiteral("PNG8:-")) {
        options.removeLast();
        if (interlace) options << QStringLiteral("-interlace") << QStringLiteral("PNG");
        const QString src = Path(QString::fromLatin1(c.Name) + QStringLiteral(".pam"));
        outside_tools::WriteFileBytes(src, MakePAM(37, 23, true));
        file = Path(QString::fromLatin1(c.Name) + QStringLiteral(".png"));
        ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), QStringList{src} + options + QStringList{QStringLiteral("PNG8:") + file}).Ok());
      } else {
        if (interlace) options << QStringLiteral("-interlace") << QStringLiteral("PNG");
        file = Magick(QString::fromLatin1(c.Name), c.Alpha, options);
      }
      const QByteArray reference = MagickRGBA(file);
      ASSERT_FALSE(reference.isEmpty());
      TIEBitmap bitmap;
      TIOParams params;
      const TLoadResult r = LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(file)), bitmap, params);
      ASSERT_FALSE(r.Aborted) << r.Reason;
      EXPECT_EQ(bitmap.PixelFormat(), c.Expected);
      EXPECT_EQ(params.BitsPerSample, c.Bits);
      EXPECT_EQ(params.SamplesPerPixel, c.Samples);
      EXPECT_EQ(params.PNG_Interlaced, interlace);
      // ImageMagick truncates 16-bit samples to 8 bits where libpng rounds.
      EXPECT_TRUE(SameRGBA(bitmap, reference, 37, 23, c.Bits == 16 ? 1 : 0));
    }
  }
}

// A single transparent grey or RGB value (tRNS without a palette) becomes
// alpha in the RGB form; the native grey form keeps the stored samples only.
TEST_F(PngCodec, ColourKeyTransparency) {
  struct TCase {
    const char* Name;
    const char* ColorType;
    bool Native;
    TIEPixelFormat Format;
    bool Keyed;
  };
  for (const TCase& c : std::vector<TCase>{{"grey key", "png:color-type=0", false, ie24RGB, true},
                                          {"grey key native", "png:color-type=0", true, ie8g, false},
                                          {"rgb key", "png:color-type=2", false, ie24RGB, true}}) {
    SCOPED_TRACE(c.Name);
    const QString file = Path(QString::fromLatin1(c.Name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png"));
    ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"),
                                 {QStringLiteral("-size"), QStringLiteral("16x4"), QStringLiteral("gradient:black-white"), QStringLiteral("-depth"),
                                  QStringLiteral("8"), QStringLiteral("-transparent"), QStringLiteral("rgb(0,0,0)"), QStringLiteral("-define"),
                                  QString::fromLatin1(c.ColorType), QStringLiteral("-define"), QStringLiteral("png:bit-depth=8"), file})
                    .Ok());
    TIEBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = c.Native;
    const TLoadResult r = LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(file)), bitmap, params);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(bitmap.PixelFormat(), c.Format);
    if (!c.Keyed) {
      EXPECT_EQ(bitmap.AlphaChannelOpt(), nullptr);
      EXPECT_EQ(bitmap.Pixels_ie8(0, 0), 0);
      EXPECT_EQ(bitmap.Pixels_ie8(0, 3), 255);
      continue;
    }
    QByteArray ref = MagickRGBA(file);
    // Only the alpha of transparent pixels is compared.
    for (qsizetype k = 0; k + 3 < ref.size(); k += 4)
      if (ref[k + 3] == 0) {
        uint8_t px[4];
        PixelRGBA(bitmap, int((k / 4) % 16), int((k / 4) / 16), px);
        ref[k] = char(px[0]), ref[k + 1] = char(px[1]), ref[k + 2] = char(px[2]);
      }
    EXPECT_TRUE(SameRGBA(bitmap, ref, 16, 4));
    EXPECT_EQ(bitmap.Alpha(0, 0), 0);
  }
}

// With NativePixelFormat the stored form is kept: palette indices, grey
// bytes, 16-bit grey and 16-bit colour samples.
TEST_F(PngCodec, NativeFormsKeepTheStoredSamples) {
  const QString d = QStringLiteral("-define");
  struct TCase {
    const char* Name;
    QStringList Options;
    TIEPixelFormat Format;
    const char* RawFormat;
  };
  const std::vector<TCase> cases = {
      {"n-grey8", {QStringLiteral("-colorspace"), QStringLiteral("Gray"), d, QStringLiteral("png:color-type=0")}, ie8g, "gray"},
      {"n-grey16", {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-depth"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=16"), d, QStringLiteral("png:color-type=0")}, ie16g, "gray"},
      {"n-rgb16", {QStringLiteral("-depth"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=16"), d, QStringLiteral("png:color-type=2")}, ie48RGB, "rgb"},
      {"n-palette", {QStringLiteral("-colors"), QStringLiteral("100"), d, QStringLiteral("png:color-type=3")}, ie8p, "rgb"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = Magick(QString::fromLatin1(c.Name), false, c.Options);
    TIEBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = true;
    const TLoadResult r = LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(file)), bitmap, params);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    ASSERT_EQ(bitmap.PixelFormat(), c.Format);
    const bool deep = c.Format == ie16g || c.Format == ie48RGB;
    const auto ref = RunInstalledTool(QStringLiteral("convert"), {file, QStringLiteral("-depth"), deep ? QStringLiteral("16") : QStringLiteral("8"),
                                                                  QStringLiteral("-endian"), QStringLiteral("LSB"),
                                                                  QString::fromLatin1(c.RawFormat) + QStringLiteral(":-")});
    ASSERT_TRUE(ref.Ok());
    const auto* p = reinterpret_cast<const uint8_t*>(ref.Out.constData());
    bool same = true;
    for (int32_t y = 0; y < 23 && same; ++y)
      for (int32_t x = 0; x < 37 && same; ++x) {
        const size_t i = size_t(y) * 37 + size_t(x);
        switch (c.Format) {
          case ie8g: same = bitmap.Pixels_ie8(x, y) == p[i]; break;
          case ie16g: same = bitmap.Pixels_ie16g(x, y) == uint16_t(p[2 * i] | p[2 * i + 1] << 8); break;
          case ie48RGB: {
            const TRGB48 v = bitmap.Pixels_ie48RGB(x, y);
            same = v.r == uint16_t(p[6 * i] | p[6 * i + 1] << 8) && v.g == uint16_t(p[6 * i + 2] | p[6 * i + 3] << 8) &&
                   v.b == uint16_t(p[6 * i + 4] | p[6 * i + 5] << 8);
            break;
          }
          default: {
            const TRGB v = bitmap.Palette(bitmap.Pixels_ie8(x, y));
            same = v.r == p[3 * i] && v.g == p[3 * i + 1] && v.b == p[3 * i + 2];
          }
        }
        if (!same) ADD_FAILURE() << "pixel " << x << "," << y;
      }
  }
}

// A palette file with tRNS loaded natively: alpha from the table, indices
// past it opaque.
TEST_F(PngCodec, NativePaletteTransparencyBecomesAlpha) {
  const QString src = Path(QStringLiteral("t.pam"));
  outside_tools::WriteFileBytes(src, MakePAM(20, 10, true));
  const QString file = Path(QStringLiteral("t.png"));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), {src, QStringLiteral("-channel"), QStringLiteral("A"), QStringLiteral("-threshold"),
                                                            QStringLiteral("50%"), QStringLiteral("+channel"), QStringLiteral("PNG8:") + file}).Ok());
  const QByteArray reference = MagickRGBA(file);
  TIEBitmap bitmap;
  TIOParams params;
  params.NativePixelFormat = true;
  ASSERT_FALSE(LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(file)), bitmap, params).Aborted);
  ASSERT_EQ(bitmap.PixelFormat(), ie8p);
  ASSERT_NE(bitmap.AlphaChannelOpt(), nullptr);
  EXPECT_TRUE(SameRGBA(bitmap, reference, 20, 10));
}

// Our writer's forms: pngcheck accepts every file, and ImageMagick decodes
// it to the pixels we hold (palette forms: to the palette colours).
TEST_F(PngCodec, WrittenFilesPassPngcheckAndDecodeToOurPixels) {
  const bool pngcheck = ToolAvailable(QStringLiteral("pngcheck"));
  struct TCase {
    const char* Name;
    TIEPixelFormat Format;
    bool Alpha;
    int Bits, Samples;
    bool Interlaced;
    int ColorType;  // expected IHDR colour type
  };
  const std::vector<TCase> cases = {
      {"rgb", ie24RGB, false, 8, 3, false, 2},      {"rgba", ie24RGB, true, 8, 3, false, 6},
      {"rgb-adam7", ie24RGB, false, 8, 3, true, 2}, {"rgba-adam7", ie24RGB, true, 8, 3, true, 6},
      {"grey1", ie1g, false, 1, 1, false, 0},       {"grey8", ie8g, false, 8, 1, false, 0},
      {"grey16", ie16g, false, 16, 1, false, 0},    {"greyalpha", ie8g, true, 8, 1, false, 4},
      {"rgb48", ie48RGB, false, 16, 3, false, 2},   {"rgba64", ie48RGB, true, 16, 3, true, 6},
      {"palette", ie24RGB, false, 8, 1, false, 3},  {"palette-trns", ie24RGB, true, 8, 1, false, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The source: ImageMagick's pattern loaded through our reader.
    TIEBitmap bitmap;
    TIOParams loaded;
    loaded.NativePixelFormat = c.Format == ie16g || c.Format == ie48RGB;
    const QString d = QStringLiteral("-define");
    QStringList opts;
    if (c.Format == ie16g) opts = {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-depth"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=16"), d, QStringLiteral("png:color-type=0")};
    if (c.Format == ie48RGB) opts = {QStringLiteral("-depth"), QStringLiteral("16"), d, QStringLiteral("png:bit-depth=16")};
    if (c.Format == ie48RGB && c.Alpha) opts << d << QStringLiteral("png:color-type=6");
    const QString src = Magick(QString::fromLatin1(c.Name) + QStringLiteral("-src"), c.Alpha, opts);
    ASSERT_FALSE(LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(src)), bitmap, loaded).Aborted);
    if (c.Format == ie1g || c.Format == ie8g) {
      TIEBitmap a;
      if (c.Alpha) a.Assign(bitmap.AlphaChannel());
      bitmap.SetPixelFormat(c.Format);
      if (c.Alpha) bitmap.AlphaChannel()->Assign(&a);
    }
    ASSERT_EQ(bitmap.PixelFormat(), c.Format);
    TIOParams params;
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    params.PNG_Interlaced = c.Interlaced;
    params.PNG_Filter = ioPNG_FILTER_ALL;
    params.SetDpi(72);
    bool aborted = false;
    const Bytes png = SaveBytes(kWrite, bitmap, params, &aborted);
    ASSERT_FALSE(aborted);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[25], c.ColorType);
    const QString out = Path(QString::fromLatin1(c.Name) + QStringLiteral(".png"));
    outside_tools::WriteFileBytes(out, outside_tools::ToByteArray(png));
    if (pngcheck) {
      const auto r = RunInstalledTool(QStringLiteral("pngcheck"), {QStringLiteral("-v"), out});
      EXPECT_TRUE(r.Ok()) << r.Out.constData();
      EXPECT_TRUE(r.Out.contains("2835x2835 pixels/meter")) << r.Out.constData();
    }
    // What ImageMagick sees is what we hold; the palette forms were
    // quantised, so there our own reading of the file is the reference.
    TIEBitmap back;
    TIOParams backParams;
    backParams.NativePixelFormat = true;
    ASSERT_FALSE(LoadBytes(kRead, png, back, backParams).Aborted);
    if (c.ColorType == 3) {
      EXPECT_TRUE(SameRGBA(back, MagickRGBA(out), bitmap.Width(), bitmap.Height()));
    } else if (c.Format == ie16g || c.Format == ie48RGB) {
      // 16-bit samples survive whole.
      ASSERT_EQ(back.PixelFormat(), c.Format);
      for (int32_t y = 0; y < bitmap.Height(); ++y)
        ASSERT_EQ(std::memcmp(back.Scanline(y), bitmap.Scanline(y), size_t(bitmap.Width()) * (c.Format == ie16g ? 2 : 6)), 0);
      EXPECT_TRUE(SameRGBA(bitmap, MagickRGBA(out), bitmap.Width(), bitmap.Height(), 1));
    } else {
      EXPECT_TRUE(SameRGBA(bitmap, MagickRGBA(out), bitmap.Width(), bitmap.Height()));
    }
  }
}

// Text, XMP, EXIF and the ICC profile go out and come back, and exiftool
// reads what we wrote.
TEST_F(PngCodec, MetadataRoundTripsAndExiftoolReadsIt) {
  TIEBitmap bitmap(16, 8, ie24RGB);
  bitmap.Fill(TRGBA{0x99, 0x66, 0x33, 255});
  TIOParams params;
  params.PNG_TextKeys()->Add(QStringLiteral("Title"));
  params.PNG_TextValues()->Add(QStringLiteral("Harbour at dawn"));
  params.PNG_TextKeys()->Add(QStringLiteral("Comment"));
  params.PNG_TextValues()->Add(QStringLiteral("Grüße aus Köln €"));
  params.SetXMP_Info("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                     "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/png\"/>"
                     "</rdf:RDF></x:xmpmeta>");
  params.EXIF_Make = "Orlenta Test Camera";
  params.EXIF_Model = "Model Seven";
  params.EXIF_HasEXIFData = true;
  params.InputICCProfile()->Assign_sRGBProfile();
  bool aborted = false;
  const Bytes png = SaveBytes(kWrite, bitmap, params, &aborted);
  ASSERT_FALSE(aborted);

  TIEBitmap back;
  TIOParams p;
  ASSERT_FALSE(LoadBytes(kRead, png, back, p).Aborted);
  ASSERT_EQ(p.PNG_TextKeys()->Count(), 3);  // two texts and the XMP
  EXPECT_EQ(p.PNG_TextValues()->Strings(1), QStringLiteral("Grüße aus Köln €"));
  EXPECT_EQ(p.XMP_Info(), params.XMP_Info());
  EXPECT_EQ(p.EXIF_Make, "Orlenta Test Camera");
  ASSERT_TRUE(p.InputICCProfile_Assigned());
  EXPECT_EQ(p.InputICCProfileOrNull()->RawLength(), params.InputICCProfileOrNull()->RawLength());
  EXPECT_TRUE(p.PNG_Chunks()->Count() >= 2);
  EXPECT_EQ(p.PNG_Chunks()->Strings(0), QStringLiteral("Title=Harbour at dawn"));

  const QString out = Path(QStringLiteral("meta.png"));
  outside_tools::WriteFileBytes(out, outside_tools::ToByteArray(png));
  // One eXIf chunk, before the image data: pngcheck refuses a second one.
  if (ToolAvailable(QStringLiteral("pngcheck"))) {
    const auto check = RunInstalledTool(QStringLiteral("pngcheck"), {QStringLiteral("-v"), out});
    EXPECT_TRUE(check.Ok()) << check.Out.constData();
    EXPECT_EQ(check.Out.count("chunk eXIf"), 1) << check.Out.constData();
  }
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  const auto r = RunInstalledTool(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-Title"), QStringLiteral("-Comment"),
                                                              QStringLiteral("-Make"), QStringLiteral("-Model"), QStringLiteral("-XMP:Format"),
                                                              QStringLiteral("-ICC_Profile:ProfileDescription"), out});
  ASSERT_TRUE(r.Ok()) << r.Err.constData();
  const QJsonObject o = QJsonDocument::fromJson(r.Out).array().at(0).toObject();
  EXPECT_EQ(o.value(QStringLiteral("Title")).toString(), QStringLiteral("Harbour at dawn"));
  EXPECT_EQ(o.value(QStringLiteral("Comment")).toString(), QStringLiteral("Grüße aus Köln €"));
  EXPECT_EQ(o.value(QStringLiteral("Make")).toString(), QStringLiteral("Orlenta Test Camera"));
  EXPECT_EQ(o.value(QStringLiteral("Model")).toString(), QStringLiteral("Model Seven"));
  EXPECT_EQ(o.value(QStringLiteral("Format")).toString(), QStringLiteral("image/png"));
  EXPECT_FALSE(o.value(QStringLiteral("ProfileDescription")).toString().isEmpty()) << r.Out.constData();
}

// A display profile whose PCS white point is a little off D50, as many
// profiles in real photos are: libpng doubts it, but the save must still go
// through and keep the profile.
TEST(PngWriter, ProfileLibpngDoubtsIsKeptOnSave) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  ASSERT_NE(srgb, nullptr);
  cmsUInt32Number size = 0;
  ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
  Bytes icc(size);
  ASSERT_TRUE(cmsSaveProfileToMem(srgb, icc.data(), &size));
  cmsCloseProfile(srgb);
  ASSERT_GT(icc.size(), 128u);
  // The header's PCS illuminant X from 0.9642 (D50) to 0.9505 (D65).
  icc[68] = 0, icc[69] = 0, icc[70] = 0xF3, icc[71] = 0x51;

  TIEBitmap bitmap(4, 3, ie24RGB);
  bitmap.Fill(TRGBA{0x20, 0x80, 0xE0, 255});
  TIOParams params;
  params.InputICCProfile()->LoadFromBuffer(icc.data(), int32_t(icc.size()));
  ASSERT_EQ(params.InputICCProfileOrNull()->RawLength(), int32_t(icc.size()));
  bool aborted = true;
  const Bytes png = SaveBytes(kWrite, bitmap, params, &aborted);
  ASSERT_FALSE(aborted);

  TIEBitmap back;
  TIOParams p;
  ASSERT_FALSE(LoadBytes(kRead, png, back, p).Aborted);
  EXPECT_EQ(back.Width(), 4);
  ASSERT_TRUE(p.InputICCProfile_Assigned());
  const TIEICC* got = p.InputICCProfileOrNull();
  ASSERT_EQ(got->RawLength(), int32_t(icc.size()));
  EXPECT_EQ(std::memcmp(got->Raw(), icc.data(), icc.size()), 0);
}

// A wide, plain palette image (a splash-screen background) packs into a
// few hundred bytes per megapixel: the reader must measure its data against
// the rows as stored, not as widened to RGB.
TEST(PngReader, PlainPaletteImagesWithTinyDataLoad) {
  TIEBitmap bitmap(1920, 1080, ie24RGB);
  bitmap.Fill(TRGBA{0x10, 0x20, 0x30, 255});
  TIOParams params;
  params.BitsPerSample = 4;
  params.SamplesPerPixel = 1;
  bool aborted = true;
  const Bytes png = SaveBytes(kWrite, bitmap, params, &aborted);
  ASSERT_FALSE(aborted);
  ASSERT_LT(png.size(), size_t(1920) * 1080 * 3 / 1032) << "the fixture must compress beyond deflate's limit for RGB rows";

  TIEBitmap back;
  TIOParams p;
  ASSERT_FALSE(LoadBytes(kRead, png, back, p).Aborted);
  ASSERT_EQ(back.Width(), 1920);
  ASSERT_EQ(back.Height(), 1080);
  EXPECT_EQ(back.GetPixels_ie24RGB(1919, 1079), (TRGB{0x10, 0x20, 0x30}));
}

// ImageMagick's raw-profile text chunks carry EXIF; bKGD and pHYs arrive.
TEST_F(PngCodec, RawProfileExifBackgroundAndResolution) {
  const QString jpg = Path(QStringLiteral("e.jpg"));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"), jpg}).Ok());
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                           QStringLiteral("-Make=RawProfileMaker"), jpg}).Ok());
  const QString png = Path(QStringLiteral("e.png"));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), {jpg, QStringLiteral("-density"), QStringLiteral("300"), QStringLiteral("-units"),
                                                           QStringLiteral("PixelsPerInch"), QStringLiteral("-background"), QStringLiteral("#102030"),
                                                           QStringLiteral("-define"), QStringLiteral("png:bit-depth=8"), png}).Ok());
  TIEBitmap bitmap;
  TIOParams params;
  ASSERT_FALSE(LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(png)), bitmap, params).Aborted);
  EXPECT_EQ(params.DpiX(), 300);
  EXPECT_EQ(params.EXIF_Make, "RawProfileMaker");
}

TEST(PngRawProfile, LineBreaksAndKinds) {
  std::vector<uint8_t> out;
  const std::string lf = "\nexif\n       4\n45786966\n";
  ASSERT_TRUE(DecodePNGRawProfile(lf.data(), lf.size(), "exif", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "Exif");
  const std::string crlf = "\r\nexif\r\n       4\r\n4578\r\n6966\r\n";
  ASSERT_TRUE(DecodePNGRawProfile(crlf.data(), crlf.size(), "exif", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "Exif");
  EXPECT_FALSE(DecodePNGRawProfile(lf.data(), lf.size(), "xmp", out));
  EXPECT_FALSE(DecodePNGRawProfile("", 0, "exif", out));
}

// A file cut anywhere inside its image data fails with a reason, never
// reported as a good half image; cut after the pixels it still loads.
TEST_F(PngCodec, TruncatedFilesFail) {
  const QString file = Magick(QStringLiteral("cut"), true, {QStringLiteral("-define"), QStringLiteral("png:color-type=6")}, 200, 150);
  const Bytes whole = ToVector(outside_tools::ReadFileBytes(file));
  for (size_t keep : {size_t(4), size_t(20), size_t(60), whole.size() / 3, whole.size() / 2}) {
    SCOPED_TRACE(keep);
    const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
    TIEBitmap bitmap;
    TIOParams params;
    const TLoadResult r = LoadBytes(kRead, cut, bitmap, params);
    EXPECT_TRUE(r.Aborted);
    EXPECT_FALSE(r.Reason.empty());
  }
  // Without the final IEND chunk (12 bytes) the pixels are all there.
  const Bytes noEnd(whole.begin(), whole.end() - 12);
  TIEBitmap bitmap;
  TIOParams params;
  const TLoadResult r = LoadBytes(kRead, noEnd, bitmap, params);
  EXPECT_FALSE(r.Aborted) << r.Reason;
  // A cut file's reason names the truncation.
  const Bytes half(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  TIEBitmap b2;
  TIOParams p2;
  EXPECT_EQ(LoadBytes(kRead, half, b2, p2).Reason, "Truncated PNG file");
}

TEST(PngReader, RefusesWhatIsNotPngAndOversizedHeaders) {
  TIEBitmap bitmap;
  TIOParams params;
  const Bytes notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  TLoadResult r = LoadBytes(kRead, notPng, bitmap, params);
  EXPECT_TRUE(r.Aborted);
  EXPECT_EQ(r.Reason, "Not a PNG file");
  // A valid header asking for 60000 x 60000 RGBA with a few bytes of data.
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
               0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 6, 0, 0, 0};
  const uint32_t crc = 0;  // libpng checks it: compute below
  (void)crc;
  // CRC over type and data.
  uint32_t table[256];
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 12; i < png.size(); ++i) c = table[(c ^ png[i]) & 0xFF] ^ (c >> 8);
  c ^= 0xFFFFFFFFu;
  for (int k = 3; k >= 0; --k) png.push_back(uint8_t(c >> (8 * k)));
  const Bytes idat = {0, 0, 0, 2, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0, 0, 0, 0};
  png.insert(png.end(), idat.begin(), idat.end());
  r = LoadBytes(kRead, png, bitmap, params);
  EXPECT_TRUE(r.Aborted);
  EXPECT_EQ(r.Reason, "PNG image larger than its data could hold");
  EXPECT_EQ(params.Width(), 60000);  // the parameters say what the file asked for
  EXPECT_EQ(bitmap.Width(), 0);
}

TEST(PngProbe, SignatureAndShortStreams) {
  const uint8_t good[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  TReadOnlyMemoryStream a(good, 8);
  EXPECT_TRUE(ProbePNGStream(&a));
  EXPECT_EQ(a.Position(), 0);
  TReadOnlyMemoryStream b(good, 3);
  EXPECT_FALSE(ProbePNGStream(&b));
  EXPECT_FALSE(NativePNGAvailable());
}

TEST(PngWriter, EmptyBitmapIsRefused) {
  TIEBitmap bitmap;
  TIOParams params;
  TMemoryStream s;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  try {
    SavePNGStream(&s, &bitmap, &params, progress);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Invalid bitmap");
  }
}

TEST(PngWriter, ShortWriteSetsTheAbortFlag) {
  TIEBitmap bitmap(64, 64, ie24RGB);
  bitmap.Fill(TRGBA{0x30, 0x20, 0x10, 255});
  TIOParams params;
  uint8_t small[100];
  TStream* s = nullptr;
  class TSmallStream : public TStream {
   public:
    TSmallStream(uint8_t* Data, int64_t Size) : fData(Data), fSize(Size) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* B, int64_t Count) override {
      const int64_t n = std::min(Count, fSize - fPos);
      std::memcpy(fData + fPos, B, size_t(n));
      fPos += n;
      return n;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
      if (Origin == soBeginning) fPos = Offset;
      else if (Origin == soCurrent) fPos += Offset;
      else fPos = fSize + Offset;
      return fPos;
    }
   private:
    uint8_t* fData;
    int64_t fSize, fPos = 0;
  } stream(small, sizeof small);
  s = &stream;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  ProgressTakeFailure();
  SavePNGStream(s, &bitmap, &params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(ProgressTakeFailure(), "Could not write the whole PNG file");
}

// Every PNG of the gdk-pixbuf test images loads or fails cleanly; the valid
// ones keep their size.
TEST(PngSamples, GdkPixbufFilesLoadOrFailCleanly) {
  const QStringList files = SampleFiles({QStringLiteral("png")});
  if (files.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  int loaded = 0;
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    const Bytes data = ToVector(outside_tools::ReadFileBytes(f));
    for (bool native : {false, true}) {
      TIEBitmap bitmap;
      TIOParams params;
      params.NativePixelFormat = native;
      const TLoadResult r = LoadBytes(kRead, data, bitmap, params);
      if (r.Aborted) {
        EXPECT_FALSE(r.Reason.empty());
        continue;
      }
      ++loaded;
      EXPECT_EQ(bitmap.Width(), params.Width());
      EXPECT_EQ(bitmap.Height(), params.Height());
      if (!f.contains(QStringLiteral("/fail/")) && !f.contains(QStringLiteral("randomly-modified"))) {
        const auto id = RunInstalledTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), f});
        if (id.Ok()) {
          EXPECT_EQ(QString::fromLatin1(id.Out), QStringLiteral("%1 %2").arg(bitmap.Width()).arg(bitmap.Height()));
        }
      }
    }
    for (const char* bad : {"/fail/invalid.1.png", "/fail/bug793470-crasher.png"})
      if (f.endsWith(QString::fromLatin1(bad).mid(5)) && f.contains(QStringLiteral("/fail/"))) {
        TIEBitmap bitmap;
        TIOParams params;
        EXPECT_TRUE(LoadBytes(kRead, data, bitmap, params).Aborted);
      }
  }
  EXPECT_GT(loaded, 0);
}

}  // namespace

namespace {

// Hand-made PNG files: a chunk is its length, type, data and CRC.
void AddChunk(Bytes& Png, const char* Type, const Bytes& Data, uint32_t Length) {
  for (int k = 3; k >= 0; --k) Png.push_back(uint8_t(Length >> (8 * k)));
  const size_t typeAt = Png.size();
  Png.insert(Png.end(), Type, Type + 4);
  Png.insert(Png.end(), Data.begin(), Data.end());
  const uint32_t crc = uint32_t(crc32(0, Png.data() + typeAt, uInt(Png.size() - typeAt)));
  for (int k = 3; k >= 0; --k) Png.push_back(uint8_t(crc >> (8 * k)));
}
void AddChunk(Bytes& Png, const char* Type, const Bytes& Data) { AddChunk(Png, Type, Data, uint32_t(Data.size())); }

// Signature and header of a Width x Height image.
Bytes PngStart(uint32_t Width, uint8_t Depth, uint8_t ColorType, uint8_t Height = 1) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  AddChunk(png, "IHDR", {uint8_t(Width >> 24), uint8_t(Width >> 16), uint8_t(Width >> 8), uint8_t(Width), 0, 0, 0, Height, Depth, ColorType, 0, 0, 0});
  return png;
}

// The rows (each with its filter byte first) as an IDAT chunk.
void AddRow(Bytes& Png, const Bytes& Row) {
  Bytes z(compressBound(uLong(Row.size())));
  uLongf n = uLongf(z.size());
  ASSERT_EQ(compress(z.data(), &n, Row.data(), uLong(Row.size())), Z_OK);
  z.resize(n);
  AddChunk(Png, "IDAT", z);
}

}  // namespace

// A text chunk that claims 2 GiB in a 50-byte file is refused at its header,
// before anything is allocated for it; after the pixels it costs only itself.
TEST(PngReader, ChunkLongerThanTheFileIsRefused) {
  struct TCase {
    const char* Name;
    const char* Type;
    bool AfterPixels;
  };
  for (const TCase& c : std::vector<TCase>{{"tEXt before", "tEXt", false},
                                          {"zTXt before", "zTXt", false},
                                          {"iCCP before", "iCCP", false},
                                          {"tEXt after", "tEXt", true},
                                          {"zTXt after", "zTXt", true}}) {
    SCOPED_TRACE(c.Name);
    Bytes png = PngStart(1, 8, 0);
    if (c.AfterPixels) AddRow(png, {0, 0x5A});
    const Bytes body = {'k', 0, 'v'};
    AddChunk(png, c.Type, body, 0x7FFFFFFFu);
    if (!c.AfterPixels) AddRow(png, {0, 0x5A});
    AddChunk(png, "IEND", {});
    TIEBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = true;
    const TLoadResult r = LoadBytes(kRead, png, bitmap, params);
    if (c.AfterPixels) {
      ASSERT_FALSE(r.Aborted) << r.Reason;
      EXPECT_EQ(bitmap.Pixels_ie8(0, 0), 0x5A);
      EXPECT_EQ(params.PNG_TextKeys()->Count(), 0);
    } else {
      EXPECT_TRUE(r.Aborted);
      EXPECT_EQ(r.Reason, "PNG chunk larger than the rest of the file");
    }
  }
  // Image data cut short is no hostile length: the rows it holds arrive and
  // the load fails as a cut file.
  Bytes rows;
  uint32_t seed = 7;
  for (int y = 0; y < 100; ++y) {
    rows.push_back(0);
    for (int x = 0; x < 640; ++x) rows.push_back(uint8_t((seed = seed * 1103515245u + 12345u) >> 24));
  }
  Bytes png = PngStart(640, 8, 0, 100);
  AddRow(png, rows);
  png.resize(png.size() / 2);
  TIEBitmap bitmap;
  TIOParams params;
  params.NativePixelFormat = true;
  const TLoadResult r = LoadBytes(kRead, png, bitmap, params);
  EXPECT_TRUE(r.Aborted);
  EXPECT_EQ(r.Reason, "Truncated PNG file");
  ASSERT_EQ(bitmap.PixelFormat(), ie8g);
  EXPECT_EQ(std::memcmp(bitmap.Scanline(0), rows.data() + 1, 640), 0);
}

// A transparent grey value of 1-bit grey becomes alpha in the RGB form (the
// 1-bit form has no alpha); native 8-bit grey with one keeps its samples and
// gets no alpha.
TEST(PngReader, GreyTransparency) {
  struct TCase {
    const char* Name;
    uint8_t Depth;
    Bytes Row, Trns;
    bool Native;
    TIEPixelFormat Format;
  };
  for (const TCase& c : std::vector<TCase>{{"1-bit", 1, {0, 0xA5}, {0, 1}, false, ie24RGB},
                                          {"1-bit native", 1, {0, 0xA5}, {0, 1}, true, ie24RGB},
                                          {"1-bit, black transparent", 1, {0, 0xA5}, {0, 0}, false, ie24RGB},
                                          {"8-bit native", 8, {0, 9, 7, 9, 1, 2, 3, 4, 5}, {0, 9}, true, ie8g}}) {
    SCOPED_TRACE(c.Name);
    Bytes png = PngStart(8, c.Depth, 0);
    AddChunk(png, "tRNS", c.Trns);
    AddRow(png, c.Row);
    AddChunk(png, "IEND", {});
    TIEBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = c.Native;
    const TLoadResult r = LoadBytes(kRead, png, bitmap, params);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    ASSERT_EQ(bitmap.PixelFormat(), c.Format);
    if (c.Depth != 1) {
      EXPECT_EQ(bitmap.AlphaChannelOpt(), nullptr);
      for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(bitmap.Pixels_ie8(x, 0), c.Row[size_t(x) + 1]) << x;
      continue;
    }
    ASSERT_NE(bitmap.AlphaChannelOpt(), nullptr);
    for (int32_t x = 0; x < 8; ++x) {
      const bool white = ((0xA5 >> (7 - x)) & 1) != 0;
      const uint8_t v = white ? 255 : 0;
      EXPECT_EQ(bitmap.GetPixels_ie24RGB(x, 0), (TRGB{v, v, v})) << x;
      EXPECT_EQ(bitmap.AlphaChannel()->Pixels_ie8(x, 0), white == (c.Trns[1] == 1) ? 0 : 255) << x;
    }
  }
}

// 1-bit grey files with a transparent grey value (the form of the PNG
// suite's ftbbn0g01.png), written by PIL, decode to ImageMagick's RGBA
// pixels. (PIL's own RGBA conversion of such a file misses a transparent
// white, so it only writes here.)
TEST(PngReader, OneBitGreyWithATransparentValueDecodesAsImageMagickDoes) {
  const QString python = PythonWithPil();
  if (python.isEmpty() || !ToolAvailable(QStringLiteral("convert")))
    GTEST_SKIP() << "python3 with PIL or ImageMagick is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const int transparent : {0, 1}) {
    SCOPED_TRACE(transparent);
    const QString file = dir.filePath(QStringLiteral("grey1_%1.png").arg(transparent));
    const QString script = QStringLiteral(
                               "import sys\nfrom PIL import Image\n"
                               "im = Image.new('1', (21, 9))\n"
                               "im.putdata([(x * 3 + y * y) % 5 < 2 for y in range(9) for x in range(21)])\n"
                               "im.save(sys.argv[1], transparency=%1)\n")
                               .arg(transparent);
    const auto r = outside_tools::RunTool(python, {QStringLiteral("-c"), script, file});
    ASSERT_TRUE(r.Ok()) << r.Err.constData();
    const QByteArray reference = MagickRGBA(file);
    ASSERT_FALSE(reference.isEmpty());
    TIEBitmap bitmap;
    TIOParams params;
    const TLoadResult l = LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(file)), bitmap, params);
    ASSERT_FALSE(l.Aborted) << l.Reason;
    EXPECT_TRUE(SameRGBA(bitmap, reference, 21, 9));
  }
}

// From a file the reader takes the stream in blocks: the same pixels as from
// memory, the stream left just after the PNG (a container goes on from
// there), and a file cut inside its pixels fails as a cut file.
TEST_F(PngCodec, FilesReadInBlocksLikeMemory) {
  const QString file = Magick(QStringLiteral("blocks"), true, {QStringLiteral("-define"), QStringLiteral("png:color-type=6")}, 700, 300);
  const Bytes whole = ToVector(outside_tools::ReadFileBytes(file));
  TIEBitmap fromMemory;
  TIOParams memParams;
  ASSERT_FALSE(LoadBytes(kRead, whole, fromMemory, memParams).Aborted);

  struct TCase {
    const char* Name;
    Bytes Data;
    const char* Reason;  // null: loads
  };
  Bytes trailed = whole;
  trailed.insert(trailed.end(), 100000, 0xEE);
  const Bytes half(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  for (const TCase& c : std::vector<TCase>{{"whole", whole, nullptr}, {"trailed", trailed, nullptr}, {"half", half, "Truncated PNG file"}}) {
    SCOPED_TRACE(c.Name);
    const QString path = Path(QString::fromLatin1(c.Name) + QStringLiteral(".bin"));
    outside_tools::WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(c.Data.data()), qsizetype(c.Data.size())));
    TFileStream stream(path, fmOpenRead);
    TIEBitmap bitmap;
    TIOParams params;
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    ProgressTakeFailure();
    LoadPNGStream(&stream, &bitmap, &params, progress, false);
    const std::string reason = ProgressTakeFailure();
    if (c.Reason) {
      EXPECT_TRUE(aborting);
      EXPECT_EQ(reason, c.Reason);
      continue;
    }
    ASSERT_FALSE(aborting) << reason;
    EXPECT_EQ(stream.Position(), int64_t(whole.size()));
    ASSERT_EQ(bitmap.Width(), 700);
    for (int32_t y = 0; y < 300; ++y) {
      ASSERT_EQ(std::memcmp(bitmap.Scanline(y), fromMemory.Scanline(y), 700 * 3), 0) << y;
      ASSERT_EQ(std::memcmp(bitmap.AlphaChannel()->Scanline(y), fromMemory.AlphaChannel()->Scanline(y), 700), 0) << y;
    }
  }
}

// An 8-bit palette file loads as colours and alpha through the tables:
// entries past tRNS opaque, indices past the palette black, as libpng's own
// expansion gives them.
TEST(PngReader, PaletteIndicesMapThroughBothTables) {
  for (bool withTrns : {false, true}) {
    SCOPED_TRACE(withTrns);
    Bytes png = PngStart(3, 8, 3);
    AddChunk(png, "PLTE", {0xFF, 0x10, 0x20, 0x30, 0xEE, 0x40});
    if (withTrns) AddChunk(png, "tRNS", {0x80});
    AddRow(png, {0, 0, 1, 5});
    AddChunk(png, "IEND", {});
    TIEBitmap bitmap;
    TIOParams params;
    const TLoadResult r = LoadBytes(kRead, png, bitmap, params);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    ASSERT_EQ(bitmap.PixelFormat(), ie24RGB);
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(0, 0), (TRGB{0x20, 0x10, 0xFF}));
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(1, 0), (TRGB{0x40, 0xEE, 0x30}));
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(2, 0), (TRGB{0, 0, 0}));
    ASSERT_EQ(bitmap.AlphaChannelOpt() != nullptr, withTrns);
    if (withTrns) {
      EXPECT_EQ(bitmap.Alpha(0, 0), 0x80);
      EXPECT_EQ(bitmap.Alpha(1, 0), 255);
      EXPECT_EQ(bitmap.Alpha(2, 0), 255);
    }
  }
}

namespace {

// A PNG written by libpng itself, every row with the filter (or the filter
// choice) Filters, from Rows samples red first.
Bytes LibpngWritten(uint32_t W, uint32_t H, int ColorType, int Filters, const Bytes& Rows,
                    const std::vector<png_color>& Palette = {}, const Bytes& Trns = {},
                    const std::vector<std::pair<std::string, std::string>>& TextAfter = {}, size_t IdatBytes = 0,
                    const Bytes& ExifAfter = {}) {
  Bytes out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p)) != 0) {
    png_destroy_write_struct(&p, &info);
    ADD_FAILURE() << "libpng could not write the fixture";
    return {};
  }
  png_set_write_fn(
      p, &out, [](png_structp P, png_bytep D, size_t N) { static_cast<Bytes*>(png_get_io_ptr(P))->insert(static_cast<Bytes*>(png_get_io_ptr(P))->end(), D, D + N); },
      nullptr);
  png_set_IHDR(p, info, W, H, 8, ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!Palette.empty()) png_set_PLTE(p, info, Palette.data(), int(Palette.size()));
  if (!Trns.empty()) png_set_tRNS(p, info, Trns.data(), int(Trns.size()), nullptr);
  png_set_filter(p, PNG_FILTER_TYPE_BASE, Filters);
  if (IdatBytes > 0) png_set_compression_buffer_size(p, IdatBytes);
  png_write_info(p, info);
  const size_t rowBytes = Rows.size() / H;
  for (uint32_t y = 0; y < H; ++y) png_write_row(p, Rows.data() + y * rowBytes);
  std::vector<png_text> texts;
  for (const auto& [key, value] : TextAfter) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char*>(key.c_str());
    t.text = const_cast<char*>(value.c_str());
    t.text_length = value.size();
    texts.push_back(t);
  }
  if (!texts.empty()) png_set_text(p, info, texts.data(), int(texts.size()));
  // Set only now, the EXIF block is written after the image data.
  if (!ExifAfter.empty()) png_set_eXIf_1(p, info, png_uint_32(ExifAfter.size()), const_cast<png_bytep>(ExifAfter.data()));
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

// Whether Bitmap holds the samples of Rows (red first; palette indices
// through Palette and Trns), alpha included.
::testing::AssertionResult HoldsSamples(TIEBitmap& Bitmap, uint32_t W, uint32_t H, int ColorType, const Bytes& Rows,
                                        const std::vector<png_color>& Palette = {}, const Bytes& Trns = {}) {
  const int spp = ColorType == PNG_COLOR_TYPE_RGB ? 3 : ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
  if (Bitmap.Width() != int32_t(W) || Bitmap.Height() != int32_t(H) || Bitmap.PixelFormat() != ie24RGB)
    return ::testing::AssertionFailure() << "a " << Bitmap.Width() << " x " << Bitmap.Height() << " image";
  const bool alpha = ColorType == PNG_COLOR_TYPE_RGB_ALPHA || !Trns.empty();
  if ((Bitmap.AlphaChannelOpt() != nullptr) != alpha) return ::testing::AssertionFailure() << "alpha channel differs";
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      const uint8_t* s = Rows.data() + (size_t(y) * W + x) * spp;
      uint8_t r = s[0], g = spp > 1 ? s[1] : 0, b = spp > 1 ? s[2] : 0, a = spp == 4 ? s[3] : 255;
      if (spp == 1) {
        r = Palette[s[0]].red, g = Palette[s[0]].green, b = Palette[s[0]].blue;
        a = s[0] < Trns.size() ? Trns[s[0]] : 255;
      }
      const TRGB got = Bitmap.GetPixels_ie24RGB(int32_t(x), int32_t(y));
      if (got.r != r || got.g != g || got.b != b || (alpha && Bitmap.Alpha(int32_t(x), int32_t(y)) != a))
        return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " differs";
    }
  return ::testing::AssertionSuccess();
}

// Loads Data from memory or, written to Path, from a file, which the reader
// takes in blocks and must go back in after looking ahead; Position: where
// the file stream stood after the load (left alone from memory).
TLoadResult LoadFromMemoryOrFile(bool FromFile, const QString& Path, const Bytes& Data, TIEBitmap& Bitmap,
                                 TIOParams& Params, int64_t* Position = nullptr) {
  if (!FromFile) return LoadBytes(kRead, Data, Bitmap, Params);
  outside_tools::WriteFileBytes(Path, QByteArray(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size())));
  TFileStream stream(Path, fmOpenRead);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  ProgressTakeFailure();
  LoadPNGStream(&stream, &Bitmap, &Params, progress, false);
  if (Position != nullptr) *Position = stream.Position();
  return {aborting, ProgressTakeFailure()};
}

}  // namespace

// The image data of a sound file are decoded in one piece: every row filter
// libpng writes, at pixel sizes of three, four and one byte (palette), for
// rows of one pixel up to many, from memory and from a file, gives the
// samples written.
TEST(PngReader, EveryRowFilterDecodesToTheSamplesWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::mt19937 gen(17);
  std::vector<png_color> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  const Bytes trns = {0, 40, 128, 255, 7};
  struct TFilter {
    const char* Name;
    int Flags;
  };
  const TFilter filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                             {"avg", PNG_FILTER_AVG},   {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
  struct TKind {
    const char* Name;
    int ColorType;
    bool Trns;
  };
  const TKind kinds[] = {{"rgb", PNG_COLOR_TYPE_RGB, false},
                         {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, false},
                         {"palette", PNG_COLOR_TYPE_PALETTE, false},
                         {"palette with tRNS", PNG_COLOR_TYPE_PALETTE, true}};
  for (const TKind& kind : kinds)
    for (const TFilter& filter : filters)
      for (uint32_t w : {1u, 2u, 5u, 33u}) {
        SCOPED_TRACE(std::string(kind.Name) + ", " + filter.Name + ", width " + std::to_string(w));
        const uint32_t h = 6;
        const int spp = kind.ColorType == PNG_COLOR_TYPE_RGB ? 3 : kind.ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
        // Smooth with noise, so that the filters' predictions both hit and miss.
        Bytes rows(size_t(w) * h * spp);
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 3 + gen() % 24);
        const Bytes png = LibpngWritten(w, h, kind.ColorType, filter.Flags, rows,
                                        spp == 1 ? palette : std::vector<png_color>{}, kind.Trns ? trns : Bytes{});
        TIEBitmap fromMemory;
        TIOParams params;
        const TLoadResult r = LoadBytes(kRead, png, fromMemory, params);
        ASSERT_FALSE(r.Aborted) << r.Reason;
        EXPECT_TRUE(HoldsSamples(fromMemory, w, h, kind.ColorType, rows, palette, kind.Trns ? trns : Bytes{}));

        const QString path = dir.filePath(QStringLiteral("f.png"));
        outside_tools::WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
        TFileStream stream(path, fmOpenRead);
        TIEBitmap fromFile;
        TIOParams fileParams;
        bool aborting = false;
        TProgressRec progress = ProgressInitAbortOnly(aborting, true);
        LoadPNGStream(&stream, &fromFile, &fileParams, progress, false);
        ASSERT_FALSE(aborting);
        EXPECT_EQ(stream.Position(), int64_t(png.size()));
        EXPECT_TRUE(HoldsSamples(fromFile, w, h, kind.ColorType, rows, palette, kind.Trns ? trns : Bytes{}));
      }
}

// What the one-piece decoding cannot vouch for is read row by row, as
// libpng reads it: text after the pixels is still collected, and a damaged
// chunk of image data still fails with libpng's reason.
TEST(PngReader, ImageDataNotSoundWholeIsReadRowByRow) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::mt19937 gen(5);
  // Large enough for reads past the reader's blocks: the image data in one
  // chunk of about 300 KB.
  const uint32_t w = 300, h = 250;
  Bytes rows(size_t(w) * h * 4);
  for (uint8_t& b : rows) b = uint8_t(gen());
  const Bytes plain = LibpngWritten(w, h, PNG_COLOR_TYPE_RGB_ALPHA, PNG_ALL_FILTERS, rows, {}, {}, {}, 1 << 20);
  const Bytes texted = LibpngWritten(w, h, PNG_COLOR_TYPE_RGB_ALPHA, PNG_ALL_FILTERS, rows, {}, {},
                                     {{"Comment", "written after the pixels"}}, 1 << 20);
  // The first IDAT's CRC, one bit wrong; and its data, the CRC made to fit.
  size_t idat = 8;
  while (std::memcmp(plain.data() + idat + 4, "IDAT", 4) != 0)
    idat += 12 + (size_t(plain[idat]) << 24 | size_t(plain[idat + 1]) << 16 | size_t(plain[idat + 2]) << 8 | plain[idat + 3]);
  const size_t idatLength = size_t(plain[idat]) << 24 | size_t(plain[idat + 1]) << 16 | size_t(plain[idat + 2]) << 8 | plain[idat + 3];
  Bytes badCrc = plain;
  badCrc[idat + 8 + idatLength] ^= 1;
  struct TCase {
    const char* Name;
    const Bytes* Data;
    const char* Reason;  // null: loads
  };
  // Hand-made files with sound chunks around unsound image data: a row
  // filter code that does not exist, and rows the data fall short of.
  Bytes badFilter = PngStart(2, 8, 2, 2);
  AddRow(badFilter, {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6});
  AddChunk(badFilter, "IEND", {});
  Bytes shortData = PngStart(2, 8, 2, 2);
  AddRow(shortData, {0, 1, 2, 3, 4, 5, 6});
  AddChunk(shortData, "IEND", {});
  for (const TCase& c : std::vector<TCase>{{"text after the pixels", &texted, nullptr},
                                          {"wrong CRC", &badCrc, "IDAT: CRC error"},
                                          {"unknown row filter", &badFilter, "bad adaptive filter value"},
                                          {"rows missing", &shortData, "Not enough image data"}}) {
    // From memory, and from a file, which the reader takes in blocks and
    // must go back in after looking ahead.
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (fromFile ? ", from a file" : ", from memory"));
      TIEBitmap bitmap;
      TIOParams params;
      const TLoadResult r =
          LoadFromMemoryOrFile(fromFile, dir.filePath(QStringLiteral("case.png")), *c.Data, bitmap, params);
      if (c.Reason != nullptr) {
        EXPECT_TRUE(r.Aborted);
        EXPECT_EQ(r.Reason, c.Reason);
        continue;
      }
      ASSERT_FALSE(r.Aborted) << r.Reason;
      EXPECT_TRUE(HoldsSamples(bitmap, w, h, PNG_COLOR_TYPE_RGB_ALPHA, rows));
      ASSERT_EQ(params.PNG_TextKeys()->Count(), 1);
      EXPECT_EQ(params.PNG_TextValues()->Get(0), QStringLiteral("written after the pixels"));
    }
  }
}

namespace {

// The chunks of a PNG file after its signature: type and data.
std::vector<std::pair<std::string, Bytes>> ChunksOf(const Bytes& Png) {
  std::vector<std::pair<std::string, Bytes>> out;
  for (size_t at = 8; at + 12 <= Png.size();) {
    const size_t length = size_t(Png[at]) << 24 | size_t(Png[at + 1]) << 16 | size_t(Png[at + 2]) << 8 | Png[at + 3];
    if (at + 12 + length > Png.size()) break;
    out.emplace_back(std::string(reinterpret_cast<const char*>(Png.data() + at + 4), 4),
                     Bytes(Png.begin() + std::ptrdiff_t(at + 8), Png.begin() + std::ptrdiff_t(at + 8 + length)));
    at += 12 + length;
  }
  return out;
}

// The types of the chunks after the first IDAT run, in order.
std::string ChunksAfterImageData(const Bytes& Png) {
  std::string after;
  bool seen = false;
  for (const auto& [type, data] : ChunksOf(Png)) {
    if (type == "IDAT") {
      seen = true;
    } else if (seen) {
      after += (after.empty() ? "" : " ") + type;
    }
  }
  return after;
}

// A little-endian EXIF block naming the camera's make.
Bytes ExifWithMake(const std::string& Make) {
  Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};  // header, IFD0 with one entry
  const uint32_t count = uint32_t(Make.size() + 1), at = 8 + 2 + 12 + 4;
  b.insert(b.end(), {0x0F, 0x01, 2, 0, uint8_t(count), uint8_t(count >> 8), 0, 0, uint8_t(at), 0, 0, 0});
  b.insert(b.end(), {0, 0, 0, 0});  // no next IFD
  b.insert(b.end(), Make.begin(), Make.end());
  b.push_back(0);
  return b;
}

}  // namespace

// Files as common writers make them carry their text and EXIF after the
// image data: the image data are still decoded in one piece, and what
// follows them is read into the parameters as before. Chunks that libpng
// passes over or refuses there cost the image nothing; image data cut in
// two by another chunk fails as libpng fails it.
TEST(PngReader, ChunksAfterTheImageDataAreRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::mt19937 gen(9);
  const uint32_t w = 300, h = 250;
  Bytes rows(size_t(w) * h * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i / 7 + gen() % 32);
  const Bytes written = LibpngWritten(w, h, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, rows, {}, {},
                                      {{"Comment", "after the pixels"}}, 8192, ExifWithMake("Bench"));
  ASSERT_EQ(ChunksAfterImageData(written), "tEXt eXIf IEND");
  // The same chunks made again, some changed on the way.
  const auto rebuilt = [&written](auto&& Change) {
    Bytes out(written.begin(), written.begin() + 8);
    for (auto [type, data] : ChunksOf(written)) Change(out, type, data);
    return out;
  };
  const auto keep = [](Bytes& Out, const std::string& Type, const Bytes& Data) { AddChunk(Out, Type.c_str(), Data); };
  // The text's CRC wrong: libpng drops the chunk with a warning.
  const Bytes badTextCrc = rebuilt([&](Bytes& Out, const std::string& Type, const Bytes& Data) {
    keep(Out, Type, Data);
    if (Type == "tEXt") Out[Out.size() - 1] ^= 1;
  });
  // An empty IDAT after the text: image data that libpng passes over.
  const Bytes idatAfterText = rebuilt([&](Bytes& Out, const std::string& Type, const Bytes& Data) {
    keep(Out, Type, Data);
    if (Type == "tEXt") AddChunk(Out, "IDAT", {});
  });
  // The text between two IDAT chunks: the first half alone is not the image.
  bool split = false;
  const Bytes textInsideData = rebuilt([&](Bytes& Out, const std::string& Type, const Bytes& Data) {
    if (Type == "tEXt") return;
    keep(Out, Type, Data);
    if (Type == "IDAT" && !split) {
      split = true;
      AddChunk(Out, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
    }
  });
  // A text chunk that claims more bytes than the file holds.
  const Bytes textTooLong = rebuilt([&](Bytes& Out, const std::string& Type, const Bytes& Data) {
    if (Type == "tEXt") AddChunk(Out, "tEXt", Data, uint32_t(Data.size() + (1 << 20)));
    else keep(Out, Type, Data);
  });
  struct TCase {
    const char* Name;
    const Bytes* Data;
    const char* Reason;  // null: loads
    int Texts;
    const char* Make;
  };
  for (const TCase& c : std::vector<TCase>{{"text and EXIF after the pixels", &written, nullptr, 1, "Bench"},
                                          {"text with a wrong CRC", &badTextCrc, nullptr, 0, "Bench"},
                                          {"image data after the text", &idatAfterText, nullptr, 1, "Bench"},
                                          {"text inside the image data", &textInsideData, "Not enough image data", 0, ""},
                                          {"text longer than the file", &textTooLong, nullptr, 0, ""}}) {
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (fromFile ? ", from a file" : ", from memory"));
      TIEBitmap bitmap;
      TIOParams params;
      int64_t position = 0;
      const TLoadResult r =
          LoadFromMemoryOrFile(fromFile, dir.filePath(QStringLiteral("case.png")), *c.Data, bitmap, params, &position);
      if (c.Reason != nullptr) {
        EXPECT_TRUE(r.Aborted);
        EXPECT_EQ(r.Reason, c.Reason);
        continue;
      }
      ASSERT_FALSE(r.Aborted) << r.Reason;
      EXPECT_TRUE(HoldsSamples(bitmap, w, h, PNG_COLOR_TYPE_RGB, rows));
      ASSERT_EQ(params.PNG_TextKeys()->Count(), c.Texts);
      if (c.Texts > 0) EXPECT_EQ(params.PNG_TextValues()->Get(0), QStringLiteral("after the pixels"));
      EXPECT_EQ(params.EXIF_Make, c.Make);
      // The stream stands after the IEND, where the file ends.
      if (fromFile && c.Data != &textTooLong) EXPECT_EQ(position, int64_t(c.Data->size()));
    }
  }
}

// ImageMagick writes the text it keeps of a photograph (dates, its EXIF
// fields) and the EXIF block after the image data: the pixels are
// ImageMagick's own, and the camera and the texts are read.
TEST_F(PngCodec, MagickMetadataAfterThePixelsIsRead) {
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  const QString src = Path(QStringLiteral("photo.pam"));
  outside_tools::WriteFileBytes(src, MakePAM(61, 43, false));
  const QString jpeg = Path(QStringLiteral("photo.jpg"));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), {src, jpeg}).Ok());
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("exiftool"),
                               {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Bench"), jpeg})
                  .Ok());
  for (const char* kind : {"PNG24", "PNG32", "PNG8"}) {
    SCOPED_TRACE(kind);
    const QString png = Path(QStringLiteral("photo_%1.png").arg(QLatin1String(kind)));
    ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), {jpeg, QLatin1String(kind) + QLatin1Char(':') + png}).Ok());
    const Bytes data = ToVector(outside_tools::ReadFileBytes(png));
    const std::string after = ChunksAfterImageData(data);
    ASSERT_NE(after.find("eXIf"), std::string::npos) << after;
    ASSERT_NE(after.find("tEXt"), std::string::npos) << after;
    TFileStream stream(png, fmOpenRead);
    TIEBitmap bitmap;
    TIOParams params;
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    ProgressTakeFailure();
    LoadPNGStream(&stream, &bitmap, &params, progress, false);
    ASSERT_FALSE(aborting) << ProgressTakeFailure();
    EXPECT_TRUE(SameRGBA(bitmap, MagickRGBA(png), 61, 43, 0));
    EXPECT_EQ(params.EXIF_Make, "Bench");
    int texts = 0;
    for (const auto& [type, body] : ChunksOf(data)) texts += type == "tEXt" || type == "zTXt" || type == "iTXt";
    EXPECT_EQ(params.PNG_TextKeys()->Count(), texts);
    EXPECT_TRUE(params.PNG_TextKeys()->IndexOf(QStringLiteral("date:create")) >= 0);
  }
}
