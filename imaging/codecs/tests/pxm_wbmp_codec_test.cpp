// Portable pixmap and WBMP: header and sample rules on hand-made files,
// netpbm as the other reader and writer, hostile headers.
#include "imaging/codecs/pxm_codec.h"
#include "imaging/codecs/wbmp_codec.h"

#include "imaging/codecs/tests/codec_test_support.h"
#include "platform/rtl/string_list.h"

#include <QTemporaryDir>

#include <cstring>

namespace {

using namespace codectest;

const TReader kReadPXM = ReaderOf<LoadPXMStream>();
const TWriter kWritePXM = WriterOf<SavePXMStream>();
const TReader kReadWBMP = ReaderOf<LoadWBMPStream>();
const TWriter kWriteWBMP = WriterOf<SaveWBMPStream>();

Bytes B(const std::string& S) { return Bytes(S.begin(), S.end()); }

TEST(PxmReader, HeaderAndSampleRules) {
  struct TCase {
    const char* Name;
    std::string File;
    bool Native;
    TIEPixelFormat Format;
    int32_t W, H;
    TRGB First;  // pixel (0, 0) as RGB
  };
  const std::vector<TCase> cases = {
      {"P1 run together", "P1\n3 2\n010101", false, ie1g, 3, 2, TRGB{255, 255, 255}},
      {"P1 spread", "P1 3 2\n0\n1 0\n1 0 1", false, ie1g, 3, 2, TRGB{255, 255, 255}},
      {"P2 scaled", "P2 2 1 15 15 0", false, ie24RGB, 2, 1, TRGB{255, 255, 255}},
      {"P3", "P3 1 1 255 10 20 30", false, ie24RGB, 1, 1, TRGB{30, 20, 10}},
      {"P5 max 15", std::string("P5 1 1 15\n") + char(15), false, ie24RGB, 1, 1, TRGB{255, 255, 255}},
      {"P6 max 255", std::string("P6 1 1 255\n") + "\x0a\x14\x1e", false, ie24RGB, 1, 1, TRGB{30, 20, 10}},
      {"P5 16 native", std::string("P5 1 1 1000\n") + "\x03\xe8", true, ie16g, 1, 1, TRGB{255, 255, 255}},
      {"P6 16 not native", std::string("P6 1 1 65535\n") + std::string("\x80\x00\x40\x00\xff\xff", 6), false, ie24RGB, 1, 1, TRGB{255, 63, 127}},
      {"zero width skipped", std::string("P5 0 5 4 255\n") + std::string(20, '\x10'), false, ie24RGB, 5, 4, TRGB{16, 16, 16}},
      {"comments", std::string("P5\n# first\n2 # second \n1\n255\n") + "\x01\x02", false, ie24RGB, 2, 1, TRGB{1, 1, 1}},
      {"P4 inverted", std::string("P4 9 1\n") + "\x80\x80", false, ie1g, 9, 1, TRGB{0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap b;
    TIOParams p;
    p.NativePixelFormat = c.Native;
    const TLoadResult r = LoadBytes(kReadPXM, B(c.File), b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(b.PixelFormat(), c.Format);
    EXPECT_EQ(b.Width(), c.W);
    EXPECT_EQ(b.Height(), c.H);
    if (c.Format == ie16g) {
      EXPECT_EQ(b.Pixels_ie16g(0, 0), 65535);
    }
    else EXPECT_EQ(b.GetPixels(0, 0), c.First);
  }
  TIEBitmap b;
  TIOParams p;
  ASSERT_FALSE(LoadBytes(kReadPXM, B(std::string("P5\n# first\n2 # second \n1\n255\n") + "\x01\x02"), b, p).Aborted);
  ASSERT_EQ(p.PXM_Comments()->Count(), 2);
  EXPECT_EQ(p.PXM_Comments()->Strings(1), QStringLiteral("second"));
  EXPECT_EQ(b.GetPixels(1, 0), (TRGB{2, 2, 2}));
  ASSERT_FALSE(LoadBytes(kReadPXM, B(std::string("P4 9 1\n") + "\x80\x80"), b, p).Aborted);
  EXPECT_EQ(b.GetPixels(8, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(b.GetPixels(1, 0), (TRGB{255, 255, 255}));
}

TEST(PxmReader, HostileHeadersFailWithAReason) {
  struct TCase {
    const char* Name;
    std::string File;
    const char* Reason;
  };
  const std::vector<TCase> cases = {
      {"P7", "P7 1 1 255\n\x01", "Not a portable bitmap, graymap or pixmap"},
      {"negative width", "P6 -1 -1 255\n\x01", "Portable pixmap without a width and height"},
      {"no size", "P2\n", "Portable pixmap without a width and height"},
      {"huge", "P6 100000 100000 255\n\x01\x02", "Portable pixmap data ends early"},
      {"beyond limits", "P6 9999999 9999999 255\n", "Portable pixmap size out of range"},
      {"max 0", "P5 1 1 0\n\x01", "Portable pixmap maximum value out of range"},
      {"max too big", "P5 1 1 70000\n\x01\x01", "Portable pixmap maximum value out of range"},
      {"rows cut", "P5 4 4 255\n\x01\x02\x03", "Portable pixmap data ends early"},
      {"plain cut", "P3 2 2 255 1 2 3 4 5 6 7 8 9 10 11", "Portable pixmap data ends early"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kReadPXM, B(c.File), b, p);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.Reason, c.Reason);
  }
}

TEST(PxmProbe, MagicAndSize) {
  for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{
           {"P6 2 2 255\n", true}, {"P1\n# c\n5 5\n", true}, {"P7 2 2", false}, {"P2\n", false}, {"P3 x 2", false}}) {
    TReadOnlyMemoryStream s(text.data(), int64_t(text.size()));
    EXPECT_EQ(ProbePXMStream(&s, true), expected) << text;
    EXPECT_EQ(s.Position(), 0);
  }
}

class PxmFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolAvailable(QStringLiteral("pamfile"))) GTEST_SKIP() << "netpbm missing";
    ASSERT_TRUE(fDir.isValid());
  }
  QString Path(const QString& Name) const { return fDir.filePath(Name); }
  QTemporaryDir fDir;
};

// Our files as netpbm describes and decodes them.
TEST_F(PxmFiles, WrittenFilesReadBackWithNetpbm) {
  struct TCase {
    const char* Name;
    TIEPixelFormat Format;
    int Bits, Samples;
    const char* Pamfile;  // what pamfile says
  };
  const std::vector<TCase> cases = {
      {"p4", ie1g, 1, 1, "PBM raw, 21 by 9"},
      {"p5", ie24RGB, 8, 1, "PGM raw, 21 by 9  maxval 255"},
      {"p6", ie24RGB, 8, 3, "PPM raw, 21 by 9  maxval 255"},
      {"p6-16", ie24RGB, 16, 3, "PPM raw, 21 by 9  maxval 65535"},
      {"p6-48", ie48RGB, 16, 3, "PPM raw, 21 by 9  maxval 65535"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap bitmap(21, 9, ie24RGB);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 21; ++x) bitmap.SetPixels(x, y, TRGB{uint8_t(x * 12), uint8_t(y * 28), uint8_t((x + y) % 2 ? 250 : 3)});
    bitmap.SetPixelFormat(c.Format);
    TIOParams params;
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    params.PXM_Comments()->Add(QStringLiteral("made by a test"));
    bool aborted = false;
    const Bytes file = SaveBytes(kWritePXM, bitmap, params, &aborted);
    ASSERT_FALSE(aborted);
    const QString path = Path(QString::fromLatin1(c.Name) + QStringLiteral(".pnm"));
    outside_tools::WriteFileBytes(path, outside_tools::ToByteArray(file));
    const auto info = RunInstalledTool(QStringLiteral("pamfile"), {path});
    ASSERT_TRUE(info.Ok()) << info.Err.constData();
    EXPECT_TRUE(info.Out.contains(c.Pamfile)) << info.Out.constData();
    // Decoded by netpbm to 8 bits: our pixels (grey for P5, black/white for P4).
    auto ppm = RunInstalledTool(QStringLiteral("ppmtoppm"), {}, outside_tools::ToByteArray(file));
    if (c.Bits == 16) ppm = RunInstalledTool(QStringLiteral("pnmdepth"), {QStringLiteral("255")}, ppm.Out);
    ASSERT_TRUE(ppm.Ok()) << ppm.Err.constData();
    outside_tools::TPnm img;
    ASSERT_TRUE(outside_tools::ParsePnm(ppm.Out, img));
    TIEBitmap back;
    TIOParams bp;
    ASSERT_FALSE(LoadBytes(kReadPXM, file, back, bp).Aborted);
    ASSERT_EQ(bp.PXM_Comments()->Count(), 1);
    EXPECT_EQ(bp.PXM_Comments()->Strings(0), QStringLiteral("made by a test"));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 21; ++x) {
        const uint8_t* p = img.Row(y) + x * img.Channels;
        ASSERT_EQ(back.GetPixels(x, y), (TRGB{p[2], p[1], p[0]})) << x << "," << y;
        if (c.Samples == 3) {
          ASSERT_EQ(back.GetPixels(x, y), bitmap.GetPixels(x, y));
        }
      }
  }
}

// netpbm's plain and raw files decode to netpbm's pixels.
TEST_F(PxmFiles, NetpbmFilesDecodeToNetpbmPixels) {
  const QByteArray src = outside_tools::ReadFileBytes(Path(QString()));
  (void)src;
  outside_tools::TPnm pattern;
  pattern.Width = 17, pattern.Height = 5, pattern.Channels = 3;
  for (int i = 0; i < 17 * 5 * 3; ++i) pattern.Data.push_back(uint8_t(i * 37));
  const QByteArray ppm = outside_tools::EncodePnm(pattern);
  struct TCase {
    const char* Name;
    QStringList Chain;  // netpbm programs applied in turn
  };
  const std::vector<TCase> cases = {
      {"ppm raw", {}},
      {"ppm plain", {QStringLiteral("pnmtoplainpnm")}},
      {"pgm plain", {QStringLiteral("ppmtopgm"), QStringLiteral("pnmtoplainpnm")}},
      {"pbm plain", {QStringLiteral("ppmtopgm"), QStringLiteral("pgmtopbm"), QStringLiteral("pnmtoplainpnm")}},
      {"pbm raw", {QStringLiteral("ppmtopgm"), QStringLiteral("pgmtopbm")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray data = ppm;
    for (const QString& tool : c.Chain) {
      const auto r = RunInstalledTool(tool, {}, data);
      ASSERT_TRUE(r.Ok()) << tool.toStdString();
      data = r.Out;
    }
    const auto ref = RunInstalledTool(QStringLiteral("ppmtoppm"), {}, data);
    ASSERT_TRUE(ref.Ok());
    outside_tools::TPnm img;
    ASSERT_TRUE(outside_tools::ParsePnm(ref.Out, img));
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kReadPXM, ToVector(data), b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 17; ++x) {
        const uint8_t* q = img.Row(y) + x * 3;
        ASSERT_EQ(b.GetPixels(x, y), (TRGB{q[2], q[1], q[0]})) << x << "," << y;
      }
  }
}

TEST(PxmSamples, GdkPixbufFilesLoadOrFailCleanly) {
  const QStringList files = SampleFiles({QStringLiteral("ppm"), QStringLiteral("pgm"), QStringLiteral("pbm"), QStringLiteral("pnm")});
  if (files.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kReadPXM, ToVector(outside_tools::ReadFileBytes(f)), b, p);
    if (r.Aborted) {
      EXPECT_FALSE(r.Reason.empty());
    } else {
      EXPECT_EQ(b.Width(), p.Width());
    }
    // Negative sides and maximum values are refused.
    if (f.endsWith(QStringLiteral("fail/invalid.6.ppm")) || f.endsWith(QStringLiteral("fail/invalid.7.ppm"))) {
      EXPECT_TRUE(r.Aborted);
    }
  }
}

// ---- WBMP ----

TEST(WbmpCodec, HeaderRulesAndLimits) {
  struct TCase {
    const char* Name;
    Bytes File;
    const char* Reason;  // empty: loads
  };
  const std::vector<TCase> cases = {
      {"9 wide", {0, 0, 9, 1, 0xFF, 0x80}, ""},
      {"type 1", {1, 0, 9, 1, 0xFF, 0x80}, "Not a WBMP image of type 0"},
      {"zero side", {0, 0, 0, 1}, "WBMP image size out of range"},
      {"huge", {0, 0, 0x8F, 0xFF, 0xFF, 0x7F, 0x8F, 0xFF, 0xFF, 0x7F}, "WBMP image size out of range"},
      {"rows beyond data", {0, 0, 0x87, 0x68, 0x87, 0x68, 1, 2, 3}, "WBMP data ends early"},
      {"empty", {}, "Not a WBMP image of type 0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kReadWBMP, c.File, b, p);
    EXPECT_EQ(r.Aborted, c.Reason[0] != 0);
    EXPECT_EQ(r.Reason, c.Reason);
    if (!r.Aborted) {
      EXPECT_EQ(b.Width(), 9);
      EXPECT_EQ(b.PixelFormat(), ie1g);
      EXPECT_TRUE(b.Pixels_ie1g(8, 0));
    }
  }
}

TEST(WbmpCodec, WritingCutsACopyAndNetpbmReadsIt) {
  struct TCase {
    int32_t W, H, OutW, OutH;
    Bytes Head;
  };
  const std::vector<TCase> cases = {
      {200, 50, 200, 50, {0, 0, 0x81, 0x48, 50}},
      {300, 100, 255, 85, {0, 0, 0x81, 0x7F, 85}},
      {1000, 1000, 255, 255, {0, 0, 0x81, 0x7F, 0x81, 0x7F}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.W);
    TIEBitmap bitmap(c.W, c.H, ie24RGB);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) bitmap.SetPixels(x, y, (x / 3 + y / 5) % 2 ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
    TIOParams params;
    const Bytes file = SaveBytes(kWriteWBMP, bitmap, params);
    EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);  // the caller's image is untouched
    EXPECT_EQ(bitmap.Width(), c.W);
    ASSERT_GE(file.size(), c.Head.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + std::ptrdiff_t(c.Head.size())), c.Head);
    TIEBitmap back;
    TIOParams bp;
    ASSERT_FALSE(LoadBytes(kReadWBMP, file, back, bp).Aborted);
    ASSERT_EQ(back.Width(), c.OutW);
    ASSERT_EQ(back.Height(), c.OutH);
    for (int y = 0; y < c.OutH; ++y)
      for (int x = 0; x < c.OutW; ++x) ASSERT_EQ(back.GetPixels(x, y), bitmap.GetPixels(x, y));
    if (!ToolAvailable(QStringLiteral("wbmptopbm"))) continue;
    const auto pbm = RunInstalledTool(QStringLiteral("wbmptopbm"), {}, outside_tools::ToByteArray(file));
    ASSERT_TRUE(pbm.Ok()) << pbm.Err.constData();
    const auto ppm = RunInstalledTool(QStringLiteral("ppmtoppm"), {}, pbm.Out);
    outside_tools::TPnm img;
    ASSERT_TRUE(outside_tools::ParsePnm(ppm.Out, img));
    ASSERT_EQ(img.Width, c.OutW);
    for (int y = 0; y < c.OutH; ++y)
      for (int x = 0; x < c.OutW; ++x) ASSERT_EQ(img.Row(y)[3 * x], back.GetPixels(x, y).r);
  }
}

}  // namespace
