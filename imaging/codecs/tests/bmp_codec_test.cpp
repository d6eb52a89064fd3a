// BMP reader and writer: hand-built files for the header, mask, palette and
// run-length rules; ImageMagick-made files decode to ImageMagick's pixels;
// what we write is read back by netpbm's bmptopnm; hostile files fail with
// a reason.
#include "imaging/codecs/bmp_reader.h"
#include "imaging/codecs/bmp_writer.h"

#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_mask.h"

#include <QTemporaryDir>

#include <cstring>

namespace {

using namespace codectest;

const TReader kRead = ReaderOf<IEReadBMPStream>();

void Put16(Bytes& B, uint32_t V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }
void Put32(Bytes& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}

// A BMP with a 14-byte file header, an info header of HeaderSize bytes (the
// masks in it for 56 and more, after it when MasksAfter), a palette and Data.
struct TBmpSpec {
  uint32_t HeaderSize = 40;
  int32_t W = 4, H = 2;
  uint16_t Bits = 24;
  uint32_t Compression = 0, ColorsUsed = 0;
  std::vector<uint32_t> Masks;  // R, G, B (, A)
  bool MasksAfter = false;
  std::vector<TRGB> Palette;
  Bytes Data;
};

Bytes MakeBmp(const TBmpSpec& S) {
  Bytes h;
  Put32(h, S.HeaderSize);
  Put32(h, uint32_t(S.W));
  Put32(h, uint32_t(S.H));
  Put16(h, 1);
  Put16(h, S.Bits);
  Put32(h, S.Compression);
  Put32(h, uint32_t(S.Data.size()));
  Put32(h, 2835);
  Put32(h, 2835);
  Put32(h, S.ColorsUsed);
  Put32(h, 0);
  if (S.HeaderSize >= 56 && !S.MasksAfter)
    for (size_t i = 0; i < 4; ++i) Put32(h, i < S.Masks.size() ? S.Masks[i] : 0);
  h.resize(S.HeaderSize, 0);
  if (S.MasksAfter)
    for (size_t i = 0; i < 3; ++i) Put32(h, S.Masks[i]);
  for (const TRGB& c : S.Palette) h.push_back(c.b), h.push_back(c.g), h.push_back(c.r), h.push_back(0);
  Bytes f{'B', 'M'};
  Put32(f, uint32_t(14 + h.size() + S.Data.size()));
  Put32(f, 0);
  Put32(f, uint32_t(14 + h.size()));
  f.insert(f.end(), h.begin(), h.end());
  f.insert(f.end(), S.Data.begin(), S.Data.end());
  return f;
}

TRGB Px(TIEBitmap& B, int x, int y) { return B.GetPixels(x, y); }

TEST(BmpReader, NegativeHeightIsTopDown) {
  // Two rows of 4 pixels, 24-bit (12 bytes a row, no padding).
  Bytes rows;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) rows.push_back(uint8_t(10 * x)), rows.push_back(uint8_t(100 * y)), rows.push_back(7);
  TBmpSpec up;
  up.Data = rows;
  TBmpSpec down = up;
  down.H = -2;
  TIEBitmap a, b;
  TIOParams pa, pb;
  ASSERT_FALSE(LoadBytes(kRead, MakeBmp(up), a, pa).Aborted);
  ASSERT_FALSE(LoadBytes(kRead, MakeBmp(down), b, pb).Aborted);
  EXPECT_EQ(pb.Height(), 2);
  // Bottom-up: the first stored row is the bottom one.
  EXPECT_EQ(Px(a, 0, 1).g, 0);
  EXPECT_EQ(Px(a, 0, 0).g, 100);
  EXPECT_EQ(Px(b, 0, 0).g, 0);
  EXPECT_EQ(Px(b, 3, 1).g, 100);
  EXPECT_EQ(Px(b, 3, 1).b, 30);
  EXPECT_EQ(pa.DpiX(), 72);
}

TEST(BmpReader, SixteenBitMasks) {
  struct TCase {
    const char* Name;
    uint32_t Compression;
    std::vector<uint32_t> Masks;
    uint16_t Value;
    TRGB Expected;
  };
  const std::vector<TCase> cases = {
      {"555 default", 0, {}, uint16_t(0x7C00 | (0x10 << 5) | 0x01), TRGB{8, 132, 255}},
      {"565 masks", 3, {0xF800, 0x07E0, 0x001F}, uint16_t(0xF800 | (0x20 << 5)), TRGB{0, 130, 255}},
      {"bgr order masks", 3, {0x001F, 0x07E0, 0xF800}, uint16_t(0x001F), TRGB{0, 0, 255}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBmpSpec s;
    s.W = 2, s.H = 1, s.Bits = 16, s.Compression = c.Compression, s.Masks = c.Masks, s.MasksAfter = !c.Masks.empty();
    Put16(s.Data, c.Value);
    Put16(s.Data, 0);
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kRead, MakeBmp(s), b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(Px(b, 0, 0), c.Expected);
    EXPECT_EQ(p.BitsPerSample, 5);
  }
}

TEST(BmpReader, ThirtyTwoBitAlpha) {
  auto make = [](uint32_t HeaderSize, uint32_t Compression, std::vector<uint8_t> Alphas) {
    TBmpSpec s;
    s.HeaderSize = HeaderSize, s.W = int32_t(Alphas.size()), s.H = 1, s.Bits = 32, s.Compression = Compression;
    if (Compression == 3) s.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, s.MasksAfter = HeaderSize == 40;
    for (uint8_t a : Alphas) s.Data.push_back(10), s.Data.push_back(20), s.Data.push_back(30), s.Data.push_back(a);
    return MakeBmp(s);
  };
  {
    // All fourth bytes 0: opaque, no alpha channel.
    TIEBitmap b;
    TIOParams p;
    ASSERT_FALSE(LoadBytes(kRead, make(40, 0, {0, 0, 0}), b, p).Aborted);
    EXPECT_FALSE(b.HasAlphaChannel(false));
    EXPECT_EQ(Px(b, 1, 0), (TRGB{10, 20, 30}));
  }
  {
    TIEBitmap b;
    TIOParams p;
    ASSERT_FALSE(LoadBytes(kRead, make(40, 0, {0, 128, 255}), b, p).Aborted);
    ASSERT_TRUE(b.HasAlphaChannel(false));
    EXPECT_EQ(b.Alpha(0, 0), 0);
    EXPECT_EQ(b.Alpha(1, 0), 128);
    EXPECT_EQ(b.Alpha(2, 0), 255);
  }
  {
    // Masks after a 40-byte header never give alpha.
    TIEBitmap b;
    TIOParams p;
    ASSERT_FALSE(LoadBytes(kRead, make(40, 3, {0, 128, 255}), b, p).Aborted);
    EXPECT_FALSE(b.HasAlphaChannel(false));
  }
  {
    // A V5 header's own alpha mask, and the native form.
    TIEBitmap b;
    TIOParams p;
    p.NativePixelFormat = true;
    ASSERT_FALSE(LoadBytes(kRead, make(124, 3, {0, 128, 255}), b, p).Aborted);
    EXPECT_EQ(b.PixelFormat(), ie32RGB);
    EXPECT_EQ(p.BMP_Version, ioBMP_V5);
    EXPECT_EQ(b.Pixels_ie32RGB(1, 0).a, 128);
  }
}

TEST(BmpReader, OneBitPalettes) {
  struct TCase {
    const char* Name;
    std::vector<TRGB> Palette;
    TIEPixelFormat Format;
    TRGB First;
  };
  const std::vector<TCase> cases = {
      {"black white", {TRGB{0, 0, 0}, TRGB{255, 255, 255}}, ie1g, TRGB{255, 255, 255}},
      {"white black", {TRGB{255, 255, 255}, TRGB{0, 0, 0}}, ie1g, TRGB{0, 0, 0}},
      {"red blue", {TRGB{0, 0, 255}, TRGB{255, 0, 0}}, ie24RGB, TRGB{255, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBmpSpec s;
    s.W = 9, s.H = 1, s.Bits = 1, s.Palette = c.Palette;
    s.Data = {0x80, 0x80, 0, 0};  // pixels 0 and 8 are index 1
    TIEBitmap b;
    TIOParams p;
    ASSERT_FALSE(LoadBytes(kRead, MakeBmp(s), b, p).Aborted);
    EXPECT_EQ(b.PixelFormat(), c.Format);
    EXPECT_EQ(Px(b, 0, 0), c.First);
    EXPECT_EQ(Px(b, 8, 0), c.First);
    EXPECT_NE(Px(b, 1, 0), c.First);
  }
}

TEST(BmpReader, RunLengthData) {
  const std::vector<TRGB> pal = {TRGB{0, 0, 0}, TRGB{0, 0, 255}, TRGB{0, 255, 0}, TRGB{255, 0, 0}};
  struct TCase {
    const char* Name;
    uint16_t Bits;
    Bytes Data;
    int32_t W, H;
    // Expected pixels of the top row, as palette indices (-1: untouched black).
    std::vector<int> Top, Bottom;
  };
  const std::vector<TCase> cases = {
      // Bottom row: run of 3 of index 1, end of line; top row: absolute 2,3,1 then end of bitmap.
      {"rle8 runs", 8, {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}, 3, 2, {2, 3, 1}, {1, 1, 1}},
      // A run past the row is cut at its edge; then the end-of-bitmap
      // escape stops even though bytes follow.
      {"rle8 overlong", 8, {9, 2, 0, 1, 5, 3}, 3, 2, {-1, -1, -1}, {2, 2, 2}},
      // Delta: right 1, up 1, then one pixel.
      {"rle8 delta", 8, {0, 2, 1, 1, 1, 3, 0, 1}, 3, 2, {-1, 3, -1}, {-1, -1, -1}},
      // A delta above the top row ends the decoding.
      {"rle8 delta out", 8, {1, 1, 0, 2, 0, 9, 1, 2}, 3, 2, {-1, -1, -1}, {1, -1, -1}},
      // RLE4: a run alternating nibbles, then an absolute run of 3.
      {"rle4", 4, {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1}, 4, 2, {3, 1, 2, -1}, {1, 2, 1, 2}},
      // Data that simply stops: what is decoded stays.
      {"rle8 cut", 8, {2, 3}, 3, 2, {-1, -1, -1}, {3, 3, -1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBmpSpec s;
    s.W = c.W, s.H = c.H, s.Bits = c.Bits, s.Compression = c.Bits == 8 ? 1 : 2, s.Palette = pal, s.ColorsUsed = 4;
    s.Data = c.Data;
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kRead, MakeBmp(s), b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(p.BMP_Compression, ioBMP_RLE);
    for (int x = 0; x < c.W; ++x) {
      EXPECT_EQ(Px(b, x, 0), c.Top[size_t(x)] < 0 ? TRGB{} : pal[size_t(c.Top[size_t(x)])]) << "top " << x;
      EXPECT_EQ(Px(b, x, 1), c.Bottom[size_t(x)] < 0 ? TRGB{} : pal[size_t(c.Bottom[size_t(x)])]) << "bottom " << x;
    }
  }
}

TEST(BmpReader, HostileHeadersFailWithAReason) {
  struct TCase {
    const char* Name;
    Bytes File;
    const char* Reason;
  };
  TBmpSpec big;
  big.W = 40000, big.H = 40000;
  big.Data = {1, 2, 3};
  TBmpSpec huge;
  huge.W = 0x7FFFFFFF;
  TBmpSpec deep;
  deep.Bits = 48;
  TBmpSpec cut;
  cut.Data = Bytes(10, 0);  // 4 x 2 x 24 bits needs 24 bytes
  Bytes longHeader = MakeBmp(TBmpSpec{});
  longHeader[14] = 0xFF, longHeader[15] = 0xFF, longHeader[16] = 0xFF;
  const std::vector<TCase> cases = {
      {"not bmp", Bytes{'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, "Not a BMP file"},
      {"short", Bytes{'B', 'M'}, "Not a BMP file"},
      {"pixels beyond the data", MakeBmp(big), "BMP pixel data ends early"},
      {"side out of range", MakeBmp(huge), "BMP image size out of range"},
      {"48 bits", MakeBmp(deep), "BMP bit count not supported"},
      {"truncated rows", MakeBmp(cut), "BMP pixel data ends early"},
      {"header larger than file", longHeader, "BMP header larger than the file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kRead, c.File, b, p);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.Reason, c.Reason);
  }
}

TEST(BmpWriter, RunLengthRows) {
  uint8_t out[600];
  const uint8_t ten[10] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  ASSERT_EQ(EncodeRLE8Row(ten, 10, out), 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{10, 7, 0, 0}));
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(EncodeRLE8Row(five, 5, out), 10);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0, 5, 1, 2, 3}));
  EXPECT_EQ(Bytes(out + 8, out + 10), (Bytes{0, 0}));
  const uint8_t three[3] = {1, 2, 3};
  ASSERT_EQ(EncodeRLE4Row(three, 3, out), 6);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0, 3, 0x12, 0x30, 0, 0}));
  std::vector<uint8_t> many(300, 9);
  ASSERT_EQ(EncodeRLE8Row(many.data(), 300, out), 6);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{255, 9, 45, 9, 0, 0}));
}

class BmpFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path(const QString& Name) const { return fDir.filePath(Name); }
  QTemporaryDir fDir;
};

// Every depth and compression we write reads back through netpbm to the
// pixels the file's palette gives, and through our own reader the same.
TEST_F(BmpFiles, WrittenFilesReadBackWithNetpbm) {
  if (!ToolAvailable(QStringLiteral("bmptopnm"))) GTEST_SKIP() << "netpbm missing";
  struct TCase {
    const char* Name;
    int Bits, Samples;
    TIOBMPVersion Version;
    TIOBMPCompression Compression;
    bool Alpha;
  };
  const std::vector<TCase> cases = {
      {"24", 8, 3, ioBMP_BM3, ioBMP_UNCOMPRESSED, false}, {"32", 8, 4, ioBMP_BM3, ioBMP_UNCOMPRESSED, true},
      {"8", 8, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, false},  {"8rle", 8, 1, ioBMP_BM3, ioBMP_RLE, false},
      {"4", 4, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, false},  {"4rle", 4, 1, ioBMP_BM3, ioBMP_RLE, false},
      {"1", 1, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, false},  {"os2v1", 8, 3, ioBMP_BMOS2V1, ioBMP_UNCOMPRESSED, false},
      {"os2v2 8", 8, 1, ioBMP_BMOS2V2, ioBMP_UNCOMPRESSED, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap bitmap(33, 17, ie24RGB);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 33; ++x) bitmap.SetPixels(x, y, TRGB{uint8_t(x * 7), uint8_t((x / 4) * 40), uint8_t(y * 15)});
    if (c.Alpha)
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) bitmap.SetAlpha(x, y, uint8_t(x * 7 + y));
    TIOParams params;
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    params.BMP_Version = c.Version;
    params.BMP_Compression = c.Compression;
    bool aborted = false;
    const Bytes bmp = SaveBytes([&](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
      SaveBMPStream(S, B, P, R, c.Alpha);
    }, bitmap, params, &aborted);
    ASSERT_FALSE(aborted);
    EXPECT_TRUE(bitmap.HasAlphaChannel(false) == c.Alpha);
    // Our reader first.
    TIEBitmap back;
    TIOParams bp;
    const TLoadResult r = LoadBytes(kRead, bmp, back, bp);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    ASSERT_EQ(back.Width(), 33);
    if (c.Bits == 8 && c.Samples == 3) {
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) ASSERT_EQ(back.GetPixels(x, y), bitmap.GetPixels(x, y));
    }
    if (c.Alpha) {
      ASSERT_TRUE(back.HasAlphaChannel(false));
      EXPECT_EQ(back.Alpha(5, 3), bitmap.Alpha(5, 3));
    }
    // netpbm sees the pixels our reader sees.
    const QString file = Path(QString::fromLatin1(c.Name) + QStringLiteral(".bmp"));
    outside_tools::WriteFileBytes(file, outside_tools::ToByteArray(bmp));
    // The outside readers take the 64-byte OS/2 header for another layout;
    // that form is checked by our own reader only.
    if (c.Version == ioBMP_BMOS2V2) continue;
    auto pnm = RunInstalledTool(QStringLiteral("bmptopnm"), {file});
    ASSERT_TRUE(pnm.Ok()) << pnm.Err.constData();
    if (pnm.Out.startsWith("P4")) pnm = RunInstalledTool(QStringLiteral("ppmtoppm"), {}, pnm.Out);
    outside_tools::TPnm img;
    ASSERT_TRUE(outside_tools::ParsePnm(pnm.Out, img));
    ASSERT_EQ(img.Width, 33);
    ASSERT_EQ(img.Height, 17);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 33; ++x) {
        const TRGB ours = back.GetPixels(x, y);
        const uint8_t* p = img.Row(y) + x * img.Channels;
        const TRGB theirs = img.Channels == 1 ? TRGB{p[0], p[0], p[0]} : TRGB{p[2], p[1], p[0]};
        ASSERT_EQ(ours, theirs) << x << "," << y;
      }
  }
}

// A V5 request writes a 40-byte header; DPI 300 gives 11811 pixels per metre.
TEST(BmpWriter, HeaderFields) {
  TIEBitmap bitmap(100, 2, ie24RGB);
  TIOParams params;
  params.BMP_Version = ioBMP_V5;
  params.SetDpi(300);
  const Bytes bmp = SaveBytes([](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) { SaveBMPStream(S, B, P, R, false); },
                              bitmap, params);
  ASSERT_EQ(bmp.size(), 14u + 40u + 2 * 300u);
  EXPECT_EQ(bmp[14], 40);
  EXPECT_EQ(uint32_t(bmp[38] | bmp[39] << 8), 11811u);
  EXPECT_EQ(uint32_t(bmp[2] | bmp[3] << 8), bmp.size());
}

// ImageMagick's own BMP flavours decode to its pixels.
TEST_F(BmpFiles, MagickFilesDecodeToMagickPixels) {
  if (!ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick missing";
  const std::vector<QStringList> flavours = {
      {QStringLiteral("BMP3:")}, {QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("BMP3:")},
      {QStringLiteral("-colors"), QStringLiteral("16"), QStringLiteral("-compress"), QStringLiteral("RLE"), QStringLiteral("BMP3:")},
      {QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("-compress"), QStringLiteral("RLE"), QStringLiteral("BMP3:")},
      {QStringLiteral("BMP2:")}, {QStringLiteral("-alpha"), QStringLiteral("on"), QStringLiteral("BMP:")},
      {QStringLiteral("-define"), QStringLiteral("bmp:subtype=RGB565"), QStringLiteral("BMP:")},
  };
  const QString src = Path(QStringLiteral("src.pam"));
  outside_tools::WriteFileBytes(src, MakePAM(29, 13, false));
  int n = 0;
  for (const QStringList& flavour : flavours) {
    SCOPED_TRACE(flavour.join(QLatin1Char(' ')).toStdString());
    QStringList args{src};
    args << flavour.mid(0, flavour.size() - 1);
    const QString out = Path(QStringLiteral("m%1.bmp").arg(n++));
    args << flavour.last() + out;
    ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), args).Ok());
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(out)), b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_TRUE(SameRGBA(b, MagickRGBA(out), 29, 13));
  }
}

TEST(BmpSamples, GdkPixbufFilesLoadOrFailCleanly) {
  const QStringList files = SampleFiles({QStringLiteral("bmp")});
  if (files.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    for (bool native : {false, true}) {
      TIEBitmap b;
      TIOParams p;
      p.NativePixelFormat = native;
      const TLoadResult r = LoadBytes(kRead, ToVector(outside_tools::ReadFileBytes(f)), b, p);
      if (r.Aborted) {
        EXPECT_FALSE(r.Reason.empty());
        EXPECT_FALSE(f.contains(QStringLiteral("/reftests/"))) << r.Reason;
      } else {
        EXPECT_EQ(b.Width(), p.Width());
        EXPECT_EQ(b.Height(), p.Height());
      }
    }
  }
}

}  // namespace
