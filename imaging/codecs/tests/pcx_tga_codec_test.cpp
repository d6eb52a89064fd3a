// PCX, DCX and Targa: netpbm and ImageMagick as the other reader and writer,
// hand-made files for the coding rules, hostile headers and the
// gdk-pixbuf sample files.
#include "imaging/codecs/pcx_codec.h"
#include "imaging/codecs/tga_codec.h"

#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_mask.h"
#include "platform/rtl/sysutils.h"

#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

using namespace codectest;

const TReader kReadPCX = ReaderOf<IEReadPCXStream>();
const TWriter kWritePCX = WriterOf<SavePCXStream>();
const TReader kReadDCX = ReaderOf<LoadDCXStream>();
const TReader kReadTGA = ReaderOf<IEReadTGAStream>();
const TWriter kWriteTGA = WriterOf<IEWriteTGAStream>();

uint16_t LE16(const Bytes& D, size_t At) { return uint16_t(D[At] | D[At + 1] << 8); }
uint32_t LE32(const Bytes& D, size_t At) { return uint32_t(LE16(D, At) | uint32_t(LE16(D, At + 2)) << 16); }
void Put16(Bytes& D, size_t At, uint32_t V) { D[At] = uint8_t(V), D[At + 1] = uint8_t(V >> 8); }

// A pattern of Colours distinct colours (all when Colours is 0).
outside_tools::TPnm Pattern(int W, int H, int Colours) {
  outside_tools::TPnm p;
  p.Width = W, p.Height = H, p.Channels = 3;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int k = Colours ? (x / 3 + y * 5) % Colours : x * 131 + y * 17;
      p.Data.push_back(uint8_t(k * 37 + 11));
      p.Data.push_back(uint8_t(Colours ? k * 91 : y * 255 / std::max(1, H - 1)));
      p.Data.push_back(uint8_t(k * 53 + (Colours ? 0 : x)));
    }
  return p;
}

std::unique_ptr<TIEBitmap> BitmapOf(const outside_tools::TPnm& P) {
  auto b = std::make_unique<TIEBitmap>(P.Width, P.Height, ie24RGB);
  for (int y = 0; y < P.Height; ++y)
    for (int x = 0; x < P.Width; ++x) {
      const uint8_t* q = P.Row(y) + x * 3;
      b->SetPixels(x, y, TRGB{q[2], q[1], q[0]});
    }
  return b;
}

::testing::AssertionResult SamePixels(TIEBitmap& B, const outside_tools::TPnm& P, int Tolerance = 0) {
  if (B.Width() != P.Width || B.Height() != P.Height)
    return ::testing::AssertionFailure() << "size " << B.Width() << "x" << B.Height();
  for (int y = 0; y < P.Height; ++y)
    for (int x = 0; x < P.Width; ++x) {
      const uint8_t* q = P.Row(y) + x * P.Channels;
      const TRGB c = B.GetPixels(x, y);
      const uint8_t ours[3] = {c.r, c.g, c.b};
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(ours[k]) - int(q[P.Channels == 1 ? 0 : k])) > Tolerance)
          return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") channel " << k << ": ours "
                                               << int(ours[k]) << ", reference " << int(q[P.Channels == 1 ? 0 : k]);
    }
  return ::testing::AssertionSuccess();
}

// ImageMagick 6 keeps a Targa file's row order as an orientation tag:
// applied here, so that its pixels are the file's in top-down order.
QByteArray MagickTgaRGBA(const QString& File) {
  const auto r = RunInstalledTool(QStringLiteral("convert"), {File, QStringLiteral("-auto-orient"), QStringLiteral("-depth"),
                                                               QStringLiteral("8"), QStringLiteral("rgba:-")});
  return r.Ok() ? r.Out : QByteArray();
}

QByteArray RunTool(const QString& Tool, const QStringList& Args, const QByteArray& In) {
  const auto r = RunInstalledTool(Tool, Args, In);
  EXPECT_TRUE(r.Ok()) << Tool.toStdString() << ": " << r.Err.constData();
  return r.Out;
}

class OracleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolAvailable(QStringLiteral("ppmtopcx")) || !ToolAvailable(QStringLiteral("convert")))
      GTEST_SKIP() << "netpbm or ImageMagick missing";
    ASSERT_TRUE(fDir.isValid());
  }
  QString Path(const QString& Name) const { return fDir.filePath(Name); }

  // A file made by an outside tool from a pattern: by netpbm's Tool, or by
  // ImageMagick's convert when Magick is set.
  struct TOutsideCase {
    const char* Name;
    int Colours;
    bool Magick;
    QStringList Args;
  };

  // Every case's file decodes by Read to the pattern it was made from.
  void ExpectOutsideFilesDecode(const std::vector<TOutsideCase>& Cases, const QString& Tool, const QString& Extension,
                                const TReader& Read) {
    for (const TOutsideCase& c : Cases) {
      SCOPED_TRACE(c.Name);
      const outside_tools::TPnm pattern = Pattern(37, 11, c.Colours);
      QByteArray file;
      if (c.Magick) {
        const QString in = Path(QStringLiteral("in.ppm")), out = Path(QStringLiteral("out.") + Extension);
        outside_tools::WriteFileBytes(in, outside_tools::EncodePnm(pattern));
        RunTool(QStringLiteral("convert"), QStringList{in} + c.Args + QStringList{out}, {});
        file = outside_tools::ReadFileBytes(out);
      } else {
        file = RunTool(Tool, c.Args, outside_tools::EncodePnm(pattern));
      }
      TIEBitmap b;
      TIOParams p;
      const TLoadResult r = LoadBytes(Read, ToVector(file), b, p);
      ASSERT_FALSE(r.Aborted) << r.Reason;
      EXPECT_TRUE(SamePixels(b, pattern));
    }
  }

  QTemporaryDir fDir;
};

// ---- PCX ----

TEST_F(OracleFiles, PcxFromNetpbmAndImageMagickDecodesToTheirPixels) {
  const std::vector<TOutsideCase> cases = {
      {"24-bit", 0, false, {QStringLiteral("-24bit")}},
      {"8-bit", 200, false, {QStringLiteral("-8bit")}},
      {"16 colours in 4 planes", 12, false, {}},
      {"16 colours packed", 12, false, {QStringLiteral("-packed")}},
      {"ImageMagick 24-bit", 0, true, {}},
      {"ImageMagick palette", 100, true, {QStringLiteral("-type"), QStringLiteral("Palette")}},
  };
  ExpectOutsideFilesDecode(cases, QStringLiteral("ppmtopcx"), QStringLiteral("pcx"), kReadPCX);
}

TEST_F(OracleFiles, OurPcxDecodesWithNetpbmAndImageMagick) {
  struct TCase {
    const char* Name;
    int Bits, Samples, Colours;
    TIOPCXCompression Compression;
  };
  const std::vector<TCase> cases = {
      {"24-bit RLE", 8, 3, 0, ioPCX_RLE},         {"24-bit raw", 8, 3, 0, ioPCX_UNCOMPRESSED},
      {"8-bit RLE", 8, 1, 250, ioPCX_RLE},        {"8-bit raw", 8, 1, 250, ioPCX_UNCOMPRESSED},
      {"4-bit RLE", 4, 1, 16, ioPCX_RLE},         {"1-bit RLE", 1, 1, 0, ioPCX_RLE},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    outside_tools::TPnm pattern = Pattern(33, 7, c.Colours);  // odd width: padded lines
    const std::unique_ptr<TIEBitmap> owned = BitmapOf(pattern);
    TIEBitmap& bitmap = *owned;
    if (c.Bits == 1) bitmap.SetPixelFormat(ie1g);
    TIOParams params;
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    params.PCX_Compression = c.Compression;
    bool aborted = false;
    const Bytes file = SaveBytes(kWritePCX, bitmap, params, &aborted);
    ASSERT_FALSE(aborted);
    EXPECT_EQ(LE16(file, 66) % 2, 0);
    TIEBitmap back;
    TIOParams bp;
    ASSERT_FALSE(LoadBytes(kReadPCX, file, back, bp).Aborted);
    if (c.Compression == ioPCX_RLE) {  // pcxtoppm reads coded files only
      const auto ppm = RunInstalledTool(QStringLiteral("pcxtoppm"), {}, outside_tools::ToByteArray(file));
      ASSERT_TRUE(ppm.Ok()) << ppm.Err.constData();
      outside_tools::TPnm img;
      ASSERT_TRUE(outside_tools::ParsePnm(ppm.Out, img));
      EXPECT_TRUE(SamePixels(back, img));
    }
    if (c.Bits == 1) {
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 33; ++x) ASSERT_EQ(back.GetPixels(x, y), bitmap.GetPixels(x, y));
    } else {
      EXPECT_TRUE(SamePixels(back, pattern));  // few enough colours to be exact
    }
    const QString path = Path(QStringLiteral("ours.pcx"));
    outside_tools::WriteFileBytes(path, outside_tools::ToByteArray(file));
    // ImageMagick draws one-plane 1-bit files without their palette.
    if (c.Bits != 1) {
      EXPECT_TRUE(SameRGBA(back, MagickRGBA(path), 33, 7));
    }
  }
}

TEST(PcxCodec, CodingRules) {
  // A lone 0xC5 is written as (0xC1, 0xC5); odd 24-bit lines get a 0 byte.
  TIEBitmap b(3, 1, ie24RGB);
  for (int x = 0; x < 3; ++x) b.SetPixels(x, 0, TRGB{uint8_t(x), 0x40, 0xC5});
  b.SetPixels(1, 0, TRGB{1, 0x40, 0x10});
  TIOParams p;
  p.BitsPerSample = 8, p.SamplesPerPixel = 3;
  const Bytes f = SaveBytes(kWritePCX, b, p);
  ASSERT_GE(f.size(), 128u);
  EXPECT_EQ(LE16(f, 66), 4);  // width + 1
  EXPECT_EQ(f[65], 3);
  EXPECT_EQ(LE16(f, 68), 0);
  const Bytes redPlane(f.begin() + 128, f.begin() + 133);
  EXPECT_EQ(redPlane, (Bytes{0xC1, 0xC5, 0x10, 0xC1, 0xC5}));
  EXPECT_EQ(f[133], 0);  // the pad byte of the odd line

  // An 8-bit file ends with 12 and the 768-byte palette.
  p.SamplesPerPixel = 1;
  const Bytes f8 = SaveBytes(kWritePCX, b, p);
  ASSERT_GT(f8.size(), 128u + 769u);
  EXPECT_EQ(f8[f8.size() - 769], 12);
}

Bytes PcxHeader(int W, int H, int Bits, int Planes, int Bpl, int Encoding = 1) {
  Bytes h(128, 0);
  h[0] = 10, h[1] = 5, h[2] = uint8_t(Encoding), h[3] = uint8_t(Bits);
  Put16(h, 8, uint32_t(W - 1)), Put16(h, 10, uint32_t(H - 1));
  Put16(h, 12, 300), Put16(h, 14, 300);
  h[65] = uint8_t(Planes);
  Put16(h, 66, uint32_t(Bpl));
  return h;
}

TEST(PcxCodec, RunAcrossPlanesAndResolution) {
  // 2 x 1, 24-bit, bytes per line 2: one run of 6 covers all three planes.
  Bytes f = PcxHeader(2, 1, 8, 3, 2);
  f.insert(f.end(), {0xC6, 0x80});
  TIEBitmap b;
  TIOParams p;
  ASSERT_FALSE(LoadBytes(kReadPCX, f, b, p).Aborted);
  EXPECT_EQ(b.GetPixels(1, 0), (TRGB{0x80, 0x80, 0x80}));
  EXPECT_EQ(p.DpiX(), 300);
  // Resolution fields equal to the size: the default resolution.
  Put16(f, 12, 2);
  TIOParams q;
  ASSERT_FALSE(LoadBytes(kReadPCX, f, b, q).Aborted);
  EXPECT_EQ(q.DpiX(), TIOParams().DpiX());
}

TEST(PcxCodec, HostileHeadersFailWithAReason) {
  struct TCase {
    const char* Name;
    Bytes File;
  };
  Bytes badMaker = PcxHeader(4, 4, 8, 3, 4);
  badMaker[0] = 9;
  Bytes raw = PcxHeader(4, 4, 8, 3, 4, 0);
  raw.resize(128 + 40);  // 48 bytes needed
  Bytes big = PcxHeader(65535, 65535, 8, 3, 65535);
  big.insert(big.end(), {0xFF, 0x00});
  const std::vector<TCase> cases = {
      {"manufacturer", badMaker},
      {"bits", PcxHeader(4, 4, 9, 1, 4)},
      {"encoding", PcxHeader(4, 4, 8, 3, 4, 2)},
      {"bytes per line below the width", PcxHeader(100, 4, 8, 3, 50)},
      {"raw data short", raw},
      {"coded data cannot fill the lines", big},
      {"no palette room", PcxHeader(4, 4, 8, 1, 4)},
      {"short header", Bytes(60, 10)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectFailsWithReason(kReadPCX, c.File);
  }
}

// ---- DCX ----

Bytes SaveDCX(const Bytes& Old, TIEBitmap& B, int Index, bool* Aborted = nullptr) {
  TMemoryStream s;
  if (!Old.empty()) s.WriteBuffer(Old.data(), int64_t(Old.size()));
  s.SetPosition(0);
  TIOParams p;
  p.SetImageIndex(Index);
  p.BitsPerSample = 8, p.SamplesPerPixel = 3;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  SaveDCXStream(&s, &B, &p, progress);
  ProgressTakeFailure();
  if (Aborted) *Aborted = aborting;
  return Bytes(s.Memory(), s.Memory() + s.Size());
}

TRGB PageColour(int K) { return TRGB{uint8_t(10 * K), uint8_t(20 + K), uint8_t(200 - K)}; }

TEST(DcxCodec, PagesAreInsertedReadAndClamped) {
  std::vector<std::unique_ptr<TIEBitmap>> owned;
  for (int k = 0; k < 4; ++k) {
    owned.push_back(std::make_unique<TIEBitmap>(5 + k, 3, ie24RGB));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5 + k; ++x) owned.back()->SetPixels(x, y, PageColour(k));
  }
  auto pages = [&](int K) -> TIEBitmap& { return *owned[size_t(K)]; };
  // Into an empty stream: magic, offsets 12 and 0, the page.
  Bytes dcx = SaveDCX({}, pages(0), 0);
  ASSERT_GE(dcx.size(), 12u + 128u);
  EXPECT_EQ(LE32(dcx, 0), kDCXMagic);
  EXPECT_EQ(LE32(dcx, 4), 12u);
  EXPECT_EQ(LE32(dcx, 8), 0u);
  EXPECT_EQ(dcx[12], 10);
  dcx = SaveDCX(dcx, pages(2), 1);  // appended: 0 2
  dcx = SaveDCX(dcx, pages(1), 1);  // between: 0 1 2
  bool aborted = false;
  const Bytes same = SaveDCX(dcx, pages(3), 9, &aborted);  // beyond the count: no page added
  EXPECT_FALSE(aborted);
  TReadOnlyMemoryStream ss(same.data(), int64_t(same.size()));
  EXPECT_EQ(DCXPageCount(&ss), 3);
  dcx = SaveDCX(dcx, pages(3), 0);  // first: 3 0 1 2
  TReadOnlyMemoryStream s(dcx.data(), int64_t(dcx.size()));
  EXPECT_TRUE(ProbeDCXStream(&s));
  EXPECT_EQ(DCXPageCount(&s), 4);
  EXPECT_EQ(s.Position(), 0);
  const int order[4] = {3, 0, 1, 2};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TIEBitmap b;
    TIOParams p;
    p.SetImageIndex(i == 4 ? 7 : i);
    ASSERT_FALSE(LoadBytes(kReadDCX, dcx, b, p).Aborted);
    const int k = order[std::min(i, 3)];
    EXPECT_EQ(p.ImageIndex(), std::min(i, 3));
    EXPECT_EQ(p.ImageCount(), 4);
    EXPECT_EQ(b.Width(), 5 + k);
    EXPECT_EQ(b.GetPixels(1, 1), PageColour(k));
  }
}

TEST(DcxCodec, ForeignAndHostileTablesFail) {
  TIEBitmap img(4, 4, ie24RGB);
  const Bytes foreign = {1, 2, 3, 4, 5, 6, 7, 8};
  bool aborted = false;
  EXPECT_EQ(SaveDCX(foreign, img, 0, &aborted), foreign);
  EXPECT_TRUE(aborted);
  Bytes outside(16, 0);
  Put16(outside, 0, kDCXMagic & 0xFFFF), Put16(outside, 2, kDCXMagic >> 16);
  Put16(outside, 4, 5000);  // past the end
  Bytes empty(8, 0);
  Put16(empty, 0, kDCXMagic & 0xFFFF), Put16(empty, 2, kDCXMagic >> 16);
  for (const Bytes& f : {foreign, outside, empty}) ExpectFailsWithReason(kReadDCX, f);
}

// ---- Targa ----

TEST_F(OracleFiles, TgaFromNetpbmAndImageMagickDecodesToTheirPixels) {
  const std::vector<TOutsideCase> cases = {
      {"rgb", 0, false, {QStringLiteral("-rgb"), QStringLiteral("-norle")}},
      {"rgb rle", 0, false, {QStringLiteral("-rgb")}},
      {"cmap", 100, false, {QStringLiteral("-cmap"), QStringLiteral("-norle")}},
      {"cmap rle", 100, false, {QStringLiteral("-cmap")}},
      // ImageMagick 6 marks rows as bottom-up unless told the orientation.
      {"ImageMagick rgb", 0, true, {QStringLiteral("-orient"), QStringLiteral("TopLeft")}},
      {"ImageMagick rle", 0, true, {QStringLiteral("-orient"), QStringLiteral("TopLeft"), QStringLiteral("-compress"), QStringLiteral("RLE")}},
      {"ImageMagick palette", 60, true, {QStringLiteral("-orient"), QStringLiteral("TopLeft"), QStringLiteral("-type"), QStringLiteral("Palette")}},
  };
  ExpectOutsideFilesDecode(cases, QStringLiteral("pamtotga"), QStringLiteral("tga"), kReadTGA);
  if (HasFatalFailure()) return;
  // With alpha, from ImageMagick: colours and alpha as it decodes them.
  const QString in = Path(QStringLiteral("a.pam")), out = Path(QStringLiteral("a.tga"));
  outside_tools::WriteFileBytes(in, MakePAM(23, 9, true));
  const QStringList topLeft = {QStringLiteral("-orient"), QStringLiteral("TopLeft")};
  for (const QStringList& extra : {topLeft, topLeft + QStringList{QStringLiteral("-compress"), QStringLiteral("RLE")}}) {
    RunTool(QStringLiteral("convert"), QStringList{in} + extra + QStringList{out}, {});
    TIEBitmap b;
    TIOParams p;
    ASSERT_FALSE(LoadBytes(kReadTGA, ToVector(outside_tools::ReadFileBytes(out)), b, p).Aborted);
    ASSERT_NE(b.AlphaChannelOpt(), nullptr);
    EXPECT_TRUE(SameRGBA(b, MagickTgaRGBA(out), 23, 9));
  }
}

TEST_F(OracleFiles, OurTgaDecodesWithNetpbmAndImageMagick) {
  struct TCase {
    const char* Name;
    int Bits, Samples, Colours;
    bool Compressed, Grey, Alpha;
    int Type;  // the header's image type
  };
  const std::vector<TCase> cases = {
      {"24-bit RLE", 8, 3, 0, true, false, false, 10},   {"24-bit raw", 8, 3, 0, false, false, false, 2},
      {"8-bit cmap RLE", 8, 1, 200, true, false, false, 9}, {"8-bit cmap raw", 8, 1, 200, false, false, false, 1},
      {"8-bit grey RLE", 8, 1, 0, true, true, false, 11},  {"32-bit alpha", 8, 3, 0, true, false, true, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    outside_tools::TPnm pattern = Pattern(29, 8, c.Colours);
    const std::unique_ptr<TIEBitmap> owned = BitmapOf(pattern);
    TIEBitmap& bitmap = *owned;
    if (c.Grey) {
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 29; ++x) bitmap.SetPixels(x, y, TRGB{uint8_t(x * 8), uint8_t(x * 8), uint8_t(x * 8)});
    }
    if (c.Alpha) {
      TIEBitmap* a = bitmap.EnsureAlphaChannel();
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 29; ++x) static_cast<uint8_t*>(a->Scanline(y))[x] = uint8_t((x * 9 + y * 31) & 0xFF);
    }
    TIOParams params;
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    params.TGA_Compressed = c.Compressed;
    params.TGA_GrayLevel = c.Grey;
    bool aborted = false;
    const Bytes file = SaveBytes(kWriteTGA, bitmap, params, &aborted);
    ASSERT_FALSE(aborted);
    ASSERT_GT(file.size(), 18u);
    EXPECT_EQ(file[2], c.Type);
    TIEBitmap back;
    TIOParams bp;
    ASSERT_FALSE(LoadBytes(kReadTGA, file, back, bp).Aborted);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 29; ++x) ASSERT_EQ(back.GetPixels(x, y), bitmap.GetPixels(x, y)) << x << "," << y;
    const QString path = Path(QStringLiteral("ours.tga"));
    outside_tools::WriteFileBytes(path, outside_tools::ToByteArray(file));
    EXPECT_TRUE(SameRGBA(back, MagickTgaRGBA(path), 29, 8));
    if (c.Alpha) {
      ASSERT_NE(back.AlphaChannelOpt(), nullptr);
      EXPECT_EQ(static_cast<const uint8_t*>(back.AlphaChannelOpt()->Scanline(3))[5], uint8_t((5 * 9 + 3 * 31) & 0xFF));
      continue;  // tgatoppm gives the colours only; ImageMagick checked the alpha
    }
    const auto ppm = RunInstalledTool(QStringLiteral("tgatoppm"), {path});
    ASSERT_TRUE(ppm.Ok()) << ppm.Err.constData();
    outside_tools::TPnm img;
    ASSERT_TRUE(outside_tools::ParsePnm(ppm.Out, img));
    EXPECT_TRUE(SamePixels(back, img));
  }
}

Bytes TgaHeader(int Type, int Depth, int W, int H, int Descriptor = 0x20, int MapLength = 0, int EntryBits = 0) {
  Bytes h(18, 0);
  h[1] = MapLength ? 1 : 0, h[2] = uint8_t(Type);
  Put16(h, 5, uint32_t(MapLength));
  h[7] = uint8_t(EntryBits);
  Put16(h, 12, uint32_t(W)), Put16(h, 14, uint32_t(H));
  h[16] = uint8_t(Depth), h[17] = uint8_t(Descriptor);
  return h;
}

TEST(TgaCodec, ReadingRules) {
  // A run crossing the row end, bottom-up rows, no footer: the defaults.
  Bytes f = TgaHeader(10, 24, 2, 2, 0);
  f.insert(f.end(), {0x82, 1, 2, 3, 0x00, 7, 8, 9});
  TIEBitmap b;
  TIOParams p;
  p.TGA_Gamma = 1, p.TGA_AspectRatio = 3;
  ASSERT_FALSE(LoadBytes(kReadTGA, f, b, p).Aborted);
  EXPECT_EQ(b.GetPixels(0, 1), (TRGB{1, 2, 3}));
  EXPECT_EQ(b.GetPixels(1, 1), (TRGB{1, 2, 3}));
  EXPECT_EQ(b.GetPixels(0, 0), (TRGB{1, 2, 3}));
  EXPECT_EQ(b.GetPixels(1, 0), (TRGB{7, 8, 9}));
  EXPECT_DOUBLE_EQ(p.TGA_Gamma, 2.2);
  EXPECT_DOUBLE_EQ(p.TGA_AspectRatio, 1.0);
  EXPECT_TRUE(p.TGA_Compressed);

  // Bit 4 without bit 5: bottom-up and mirrored.
  Bytes m = TgaHeader(2, 24, 2, 1, 0x10);
  m.insert(m.end(), {1, 2, 3, 7, 8, 9});
  ASSERT_FALSE(LoadBytes(kReadTGA, m, b, p).Aborted);
  EXPECT_EQ(b.GetPixels(0, 0), (TRGB{7, 8, 9}));

  // All alpha 0: no alpha channel.
  Bytes a = TgaHeader(2, 32, 1, 1);
  a.insert(a.end(), {1, 2, 3, 0});
  TIEBitmap ba;
  ASSERT_FALSE(LoadBytes(kReadTGA, a, ba, p).Aborted);
  EXPECT_FALSE(ba.HasAlphaChannel(false));

  // A 100-entry map keeps the colour cube for index 200; the ID loses its 0.
  Bytes c = TgaHeader(1, 8, 2, 1, 0x20, 100, 24);
  c[0] = 3;
  c.insert(c.end(), {'a', 'b', 0});
  for (int i = 0; i < 100; ++i) c.insert(c.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  c.insert(c.end(), {5, 200});
  TIOParams pc;
  ASSERT_FALSE(LoadBytes(kReadTGA, c, b, pc).Aborted);
  EXPECT_EQ(pc.TGA_Descriptor, "ab");
  EXPECT_EQ(b.GetPixels(0, 0), (TRGB{5, 5, 5}));
  EXPECT_EQ(b.GetPixels(1, 0), (TRGB{uint8_t(64 * 0 + 60), uint8_t(32 * 2 + 28), uint8_t(32 * 6 + 28)}));
  EXPECT_EQ(pc.ColorMapCount(), 100);
}

// A footer and extension area whose attributes type is Attributes.
void AppendExtension(Bytes& F, uint8_t Attributes) {
  const size_t at = F.size();
  F.resize(at + 495, 0);
  Put16(F, at, 495);
  F[at + 494] = Attributes;
  Bytes footer(26, 0);
  footer[0] = uint8_t(at), footer[1] = uint8_t(at >> 8), footer[2] = uint8_t(at >> 16);
  std::memcpy(footer.data() + 8, "TRUEVISION-XFILE.", 18);
  F.insert(F.end(), footer.begin(), footer.end());
}

// 16-bit pixels (grey with alpha, or 5-5-5 colour with an attribute bit) and
// the alpha rules of the attribute bits and of the extension area.
TEST(TgaCodec, SixteenBitPixelsAndWhenAlphaIsReal) {
  struct TCase {
    const char* Name;
    int Type, Depth, Descriptor;
    Bytes Pixels;
    int Attributes;  // extension area's attributes type, -1 for none
    std::vector<TRGB> Colours;
    std::vector<int> Alpha;  // empty: no alpha channel
    int Samples;
  };
  const TRGB white{255, 255, 255}, black{0, 0, 0};
  const std::vector<TCase> cases = {
      {"grey alpha raw", 3, 16, 0x28, {200, 10, 7, 255, 0, 0}, -1, {{200, 200, 200}, {7, 7, 7}, black}, {10, 255, 0}, 2},
      // A run of two, then one raw pixel; the run crosses into nothing.
      {"grey alpha rle", 11, 16, 0x28, {0x81, 90, 128, 0x00, 3, 4}, -1, {{90, 90, 90}, {90, 90, 90}, {3, 3, 3}}, {128, 128, 4}, 2},
      // Attribute bits 0: the second byte is not alpha.
      {"grey without alpha bits", 3, 16, 0x20, {50, 0, 60, 1, 70, 2}, -1, {{50, 50, 50}, {60, 60, 60}, {70, 70, 70}}, {}, 1},
      // 31 widens to 255, 16 to 132, 1 to 8: the high bits repeat below.
      {"colour widened", 2, 16, 0x20, {0xFF, 0x7F, 0x10, 0x42, 0x21, 0x04}, -1, {white, {132, 132, 132}, {8, 8, 8}}, {}, 3},
      {"colour with attribute bit", 2, 16, 0x21, {0xFF, 0xFF, 0x00, 0x7C, 0x1F, 0x80}, -1,
       {white, {0, 0, 255}, {255, 0, 0}}, {255, 0, 255}, 3},
      {"attribute bit named by the extension", 2, 16, 0x20, {0xFF, 0xFF, 0x00, 0x7C, 0x1F, 0x80}, 3,
       {white, {0, 0, 255}, {255, 0, 0}}, {255, 0, 255}, 3},
      {"32-bit alpha called undefined", 2, 32, 0x28, {1, 2, 3, 0, 4, 5, 6, 9, 7, 8, 9, 255}, 2,
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}, 4},
      {"32-bit alpha called real, all transparent", 2, 32, 0x28, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, 3,
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 0, 0}, 4},
      {"32-bit alpha, type 0 as most writers leave it", 2, 32, 0x28, {1, 2, 3, 0, 4, 5, 6, 9, 7, 8, 9, 255}, 0,
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 9, 255}, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes f = TgaHeader(c.Type, c.Depth, 3, 1, c.Descriptor);
    f.insert(f.end(), c.Pixels.begin(), c.Pixels.end());
    if (c.Attributes >= 0) AppendExtension(f, uint8_t(c.Attributes));
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(kReadTGA, f, b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixels(x, 0), c.Colours[size_t(x)]) << x;
    ASSERT_EQ(b.HasAlphaChannel(false), !c.Alpha.empty());
    for (int32_t x = 0; x < int32_t(c.Alpha.size()); ++x)
      EXPECT_EQ(static_cast<const uint8_t*>(b.AlphaChannelOpt()->Scanline(0))[x], c.Alpha[size_t(x)]) << x;
    EXPECT_EQ(p.SamplesPerPixel, c.Samples);
    if (c.Type == 3 || c.Type == 11) {
      EXPECT_EQ(p.BitsPerSample, 8);
      EXPECT_TRUE(p.TGA_GrayLevel);
    }
  }
}

// Grey-and-alpha files written by PIL decode to PIL's own pixels (ImageMagick
// 6 reads these as 5-5-5 colour, so it cannot be the reference here).
TEST(TgaCodec, GreyAlphaFilesFromPilDecodeToItsPixels) {
  const QString python = PythonWithPil();
  if (python.isEmpty()) GTEST_SKIP() << "python3 with PIL is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* compression : {"None", "'tga_rle'"}) {
    SCOPED_TRACE(compression);
    const QString tga = dir.filePath(QStringLiteral("la.tga"));
    // Saves an LA pattern, then prints PIL's reading of the file as RGBA.
    const QString script = QStringLiteral(
                               "import sys\nfrom PIL import Image\n"
                               "im = Image.new('LA', (13, 5))\n"
                               "im.putdata([((x * 19 + y * 7) % 256, (x * 41 + y * 90) % 256) for y in range(5) for x in range(13)])\n"
                               "im.save(sys.argv[1], compression=%1)\n"
                               "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\n")
                               .arg(QString::fromLatin1(compression));
    const auto r = outside_tools::RunTool(python, {QStringLiteral("-c"), script, tga});
    ASSERT_TRUE(r.Ok()) << r.Err.constData();
    TIEBitmap b;
    TIOParams p;
    const TLoadResult l = LoadBytes(kReadTGA, ToVector(outside_tools::ReadFileBytes(tga)), b, p);
    ASSERT_FALSE(l.Aborted) << l.Reason;
    EXPECT_TRUE(SameRGBA(b, r.Out, 13, 5));
  }
}

TEST(TgaCodec, WritingRules) {
  TIEBitmap b(3, 2, ie24RGB);
  TIOParams p;
  p.TGA_Descriptor = "id";
  p.TGA_Author = "someone";
  p.TGA_Date = EncodeDateTime(2024, 2, 29, 13, 14, 15, 0);
  const Bytes f = SaveBytes(kWriteTGA, b, p);
  ASSERT_GT(f.size(), 18u + 26u + 495u);
  EXPECT_EQ(f[2], 10);
  EXPECT_EQ(f[0], 3);
  EXPECT_EQ(f[17], 0x20);
  const size_t ext = LE32(f, f.size() - 26);
  EXPECT_EQ(ext, f.size() - 26 - 495);
  EXPECT_EQ(LE16(f, ext), 495);
  EXPECT_EQ(LE16(f, ext + 478), 22000);
  EXPECT_EQ(LE16(f, ext + 480), 10000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()) + f.size() - 18), "TRUEVISION-XFILE.");
  TIEBitmap back;
  TIOParams bp;
  ASSERT_FALSE(LoadBytes(kReadTGA, f, back, bp).Aborted);
  EXPECT_EQ(bp.TGA_Author, "someone");
  EXPECT_EQ(bp.TGA_Descriptor, "id");
  EXPECT_DOUBLE_EQ(bp.TGA_Date, p.TGA_Date);
  EXPECT_DOUBLE_EQ(bp.TGA_Gamma, 2.2);

  // A pixel format the writer cannot hold fails with a reason.
  TIEBitmap grey(3, 2, ie8g);
  bool aborted = false;
  ProgressTakeFailure();
  const Bytes none = SaveBytes([](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) { SaveTGAStream(S, B, P, R, nullptr); },
                               grey, p, &aborted);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(ProgressTakeFailure().empty());
}

TEST(TgaCodec, HostileHeadersFailWithAReason) {
  Bytes shortMap = TgaHeader(1, 8, 4, 4, 0x20, 256, 24);
  shortMap.resize(18 + 100);
  Bytes shortData = TgaHeader(2, 24, 100, 100);
  shortData.resize(18 + 3000);
  Bytes shortRle = TgaHeader(10, 24, 60000, 60000);
  shortRle.insert(shortRle.end(), {0xFF, 1, 2, 3});
  // A 4-bit colour-mapped header claiming 65535 x 65535 pixels with no data
  // (a fuzzer find: it asked for 12 GB).
  Bytes hugeFourBit = TgaHeader(1, 4, 65535, 65535, 0, 1, 24);
  hugeFourBit.insert(hugeFourBit.end(), {0, 0, 0, 1, 2, 3});
  const std::vector<Bytes> cases = {TgaHeader(5, 24, 4, 4), TgaHeader(2, 12, 4, 4), TgaHeader(2, 24, 0, 4), shortMap,
                                    shortData, shortRle, Bytes(5, 0), hugeFourBit};
  for (const Bytes& f : cases) ExpectFailsWithReason(kReadTGA, f);
}

// gdk-pixbuf's Targa files: the hostile ones fail or load; the reference
// files of the kinds we read decode to their reference rendering.
TEST(TgaSamples, GdkPixbufFilesLoadOrFailCleanly) {
  const QStringList files = SampleFiles({QStringLiteral("tga"), QStringLiteral("pcx")});
  if (files.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  int compared = 0;
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    TIEBitmap b;
    TIOParams p;
    const TReader& reader = f.endsWith(QStringLiteral(".pcx")) ? kReadPCX : kReadTGA;
    const TLoadResult r = LoadBytes(reader, ToVector(outside_tools::ReadFileBytes(f)), b, p);
    if (r.Aborted) {
      EXPECT_FALSE(r.Reason.empty());
    }
    const QString name = QFileInfo(f).fileName();
    const bool kind = name.startsWith(QStringLiteral("gtk-logo-"));
    const QString ref = f + QStringLiteral(".ref.png");
    if (!kind || !QFileInfo::exists(ref) || !ToolAvailable(QStringLiteral("convert"))) continue;
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_TRUE(SameRGBA(b, MagickRGBA(ref), b.Width(), b.Height()));
    ++compared;
  }
  if (ToolAvailable(QStringLiteral("convert"))) {
    EXPECT_GT(compared, 0);
  }
}

}  // namespace
