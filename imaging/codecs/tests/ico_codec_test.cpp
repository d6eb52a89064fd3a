// Icons and cursors: what we write is listed by icotool and its images,
// extracted by icotool, are our pixels; ImageMagick's icons decode to its
// pixels; cursor hot spots, directory checks and hostile files.
#include "imaging/codecs/ico_reader.h"
#include "imaging/codecs/ico_writer.h"

#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_mask.h"

#include <QTemporaryDir>

namespace {

using namespace codectest;

const TReader kRead = ReaderOf<IEReadICOStream>();
const TReader kReadCur = ReaderOf<IEReadCURStream>();

TLoadResult LoadIndex(const TReader& Reader, const Bytes& Data, int32_t Index, TIEBitmap& B, TIOParams& P) {
  P.SetICO_ImageIndex(Index);
  return LoadBytes(Reader, Data, B, P);
}

// A 24x20 picture with an alpha channel: a transparent corner, a half
// transparent band, the rest opaque.
void MakePicture(TIEBitmap& B) {
  B.Allocate(24, 20, ie24RGB);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 24; ++x) {
      B.SetPixels(x, y, TRGB{uint8_t(x * 10), uint8_t(y * 12), uint8_t((x / 6) * 60)});
      B.SetAlpha(x, y, x < 5 && y < 5 ? 0 : (y == 10 ? 128 : 255));
    }
}

class IcoFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path(const QString& Name) const { return fDir.filePath(Name); }
  QTemporaryDir fDir;
};

TEST_F(IcoFiles, WrittenIconsListAndExtractWithIcotool) {
  if (!ToolAvailable(QStringLiteral("icotool"))) GTEST_SKIP() << "icoutils missing";
  TIEBitmap picture;
  MakePicture(picture);
  TIOParams params;
  const std::vector<TIOICOSize> sizes(5, TIOICOSize{24, 20});
  const std::vector<int32_t> bits = {32, 15, 8, 4, 1};
  const Bytes ico = SaveBytes([&](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) { SaveICOStream(S, B, P, R, sizes, bits); },
                              picture, params);
  const QString file = Path(QStringLiteral("ours.ico"));
  outside_tools::WriteFileBytes(file, outside_tools::ToByteArray(ico));
  const auto list = RunInstalledTool(QStringLiteral("icotool"), {QStringLiteral("-l"), file});
  ASSERT_TRUE(list.Ok()) << list.Err.constData();
  const QList<QByteArray> lines = list.Out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 5) << list.Out.constData();
  const char* depths[] = {"--bit-depth=32", "--bit-depth=24", "--bit-depth=8", "--bit-depth=4", "--bit-depth=1"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(lines[i].contains("--width=24 --height=20")) << lines[i].constData();
    EXPECT_TRUE(lines[i].contains(depths[i])) << lines[i].constData();
  }
  // icotool's extraction of each image is what our reader gives.
  const QString out = Path(QStringLiteral("x"));
  QDir().mkpath(out);
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("icotool"), {QStringLiteral("-x"), QStringLiteral("-o"), out, file}).Ok());
  const QStringList pngs = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  ASSERT_EQ(pngs.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(depths[i]);
    TIEBitmap ours;
    TIOParams p;
    const TLoadResult r = LoadIndex(kRead, ico, i, ours, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(p.ImageCount(), 5);
    // icotool names its files ..._<index+1>_<w>x<h>x<depth>.png
    QString png;
    for (const QString& n : pngs)
      if (n.contains(QStringLiteral("_%1_").arg(i + 1))) png = n;
    ASSERT_FALSE(png.isEmpty());
    TIEBitmap theirs;
    TIOParams tp;
    ASSERT_FALSE(LoadBytes([](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, bool O) { LoadPNGStream(S, B, P, R, O); },
                           ToVector(outside_tools::ReadFileBytes(QDir(out).filePath(png))), theirs, tp).Aborted);
    ASSERT_EQ(theirs.Width(), 24);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) {
        uint8_t a[4], b[4];
        PixelRGBA(ours, x, y, a);
        PixelRGBA(theirs, x, y, b);
        // Fully transparent pixels: only the alpha counts.
        if (a[3] == 0 && b[3] == 0) continue;
        // The bitmap depths keep binary transparency only.
        if (i > 0 && b[3] == 255 && a[3] == 255) a[3] = b[3];
        ASSERT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(b, b + 4)) << x << "," << y;
      }
    if (i == 0) {
      EXPECT_EQ(ours.Alpha(0, 10), 128);
    }
    if (i == 1) {
      EXPECT_EQ(ours.GetPixels(10, 10), picture.GetPixels(10, 10));
      EXPECT_EQ(ours.Alpha(0, 0), 0);
      EXPECT_EQ(ours.Alpha(10, 10), 0);  // half transparent is transparent in an AND mask
    }
  }
}

TEST_F(IcoFiles, PngEntries) {
  TIEBitmap picture;
  MakePicture(picture);
  TIOParams params;
  params.ICO_Format = ieifPNG;
  const Bytes ico = SaveBytes([](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
    SaveICOStream(S, B, P, R, {TIOICOSize{24, 20}}, {32});
  }, picture, params);
  ASSERT_GT(ico.size(), 22u + 8u);
  EXPECT_EQ(ico[6 + 2], 16);  // colour count 16 for a 4-byte-per-pixel PNG entry
  EXPECT_EQ(ico[22], 0x89);
  TIEBitmap back;
  TIOParams p;
  const TLoadResult r = LoadIndex(kRead, ico, 0, back, p);
  ASSERT_FALSE(r.Aborted) << r.Reason;
  EXPECT_EQ(p.ICO_Format, ieifPNG);
  EXPECT_EQ(back.Alpha(0, 10), 128);
  if (ToolAvailable(QStringLiteral("icotool"))) {
    const QString file = Path(QStringLiteral("png.ico"));
    outside_tools::WriteFileBytes(file, outside_tools::ToByteArray(ico));
    const auto list = RunInstalledTool(QStringLiteral("icotool"), {QStringLiteral("-l"), file});
    EXPECT_TRUE(list.Out.contains("--width=24 --height=20")) << list.Out.constData() << list.Err.constData();
  }
}

TEST_F(IcoFiles, MagickIconsDecodeToMagickPixels) {
  if (!ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick missing";
  const QString a = Path(QStringLiteral("a.pam")), b = Path(QStringLiteral("b.pam"));
  outside_tools::WriteFileBytes(a, MakePAM(16, 16, true));
  outside_tools::WriteFileBytes(b, MakePAM(48, 48, false));
  const QString ico = Path(QStringLiteral("magick.ico"));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), {a, b, ico}).Ok());
  const Bytes data = ToVector(outside_tools::ReadFileBytes(ico));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TIEBitmap bm;
    TIOParams p;
    const TLoadResult r = LoadIndex(kRead, data, i, bm, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(p.ImageCount(), 2);
    EXPECT_EQ(p.ICO_Sizes[1].Width, 48);
    const QByteArray ref = MagickRGBA(ico + QStringLiteral("[%1]").arg(i));
    QByteArray cmp = ref;
    for (qsizetype k = 0; k + 3 < cmp.size(); k += 4)
      if (cmp[k + 3] == 0) {
        uint8_t px[4];
        PixelRGBA(bm, int((k / 4) % bm.Width()), int((k / 4) / bm.Width()), px);
        cmp[k] = char(px[0]), cmp[k + 1] = char(px[1]), cmp[k + 2] = char(px[2]);
      }
    EXPECT_TRUE(SameRGBA(bm, cmp, i ? 48 : 16, i ? 48 : 16));
  }
}

void Put16(Bytes& B, uint32_t V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }
void Put32(Bytes& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}

// A 4-bit 2 x 2 cursor with hot spot (1, 0); pixel (0, 0) transparent.
Bytes MakeCursor() {
  Bytes c;
  Put16(c, 0), Put16(c, 2), Put16(c, 1);
  c.insert(c.end(), {2, 2, 16, 0});
  Put16(c, 1), Put16(c, 0);
  const uint32_t size = 40 + 64 + 2 * 4 + 2 * 4;
  Put32(c, size), Put32(c, 22);
  Put32(c, 40), Put32(c, 2), Put32(c, 4), Put16(c, 1), Put16(c, 4);
  for (int i = 0; i < 6; ++i) Put32(c, 0);
  for (int i = 0; i < 16; ++i) c.insert(c.end(), {uint8_t(i * 16), uint8_t(i * 8), uint8_t(i), 0});
  c.insert(c.end(), {0x12, 0, 0, 0});  // bottom row: indices 1, 2
  c.insert(c.end(), {0x34, 0, 0, 0});  // top row: indices 3, 4
  c.insert(c.end(), {0, 0, 0, 0});     // bottom mask row
  c.insert(c.end(), {0x80, 0, 0, 0});  // top mask row: pixel 0 transparent
  return c;
}

TEST(CurReader, HotSpotBackgroundAndMask) {
  const Bytes cur = MakeCursor();
  TReadOnlyMemoryStream s(cur.data(), int64_t(cur.size()));
  EXPECT_TRUE(ProbeCURStream(&s));
  EXPECT_FALSE(ProbeICOStream(&s));
  EXPECT_EQ(CURImageCount(&s), 1);
  TIEBitmap b;
  TIOParams p;
  p.CUR_Background = TRGB{1, 2, 3};
  p.SetCUR_ImageIndex(0);
  const TLoadResult r = LoadBytes(kReadCur, cur, b, p);
  ASSERT_FALSE(r.Aborted) << r.Reason;
  EXPECT_EQ(p.CUR_XHotSpot, 1);
  EXPECT_EQ(p.CUR_YHotSpot, 0);
  EXPECT_EQ(b.GetPixels(0, 0), (TRGB{1, 2, 3}));
  EXPECT_EQ(b.GetPixels(1, 0), (TRGB{64, 32, 4}));
  EXPECT_EQ(b.GetPixels(0, 1), (TRGB{16, 8, 1}));
  EXPECT_EQ(b.Alpha(0, 0), 0);
  EXPECT_EQ(b.Alpha(1, 1), 255);
}

// 32 x 32 cursors with an AND mask, made by icotool at each depth: opaque
// pixels and the mask as ImageMagick decodes them; transparent pixels carry
// CUR_Background. A two-colour cursor stays 1-bit (ie1g) and every cursor
// keeps its mask as the alpha channel.
TEST(CurReader, IcotoolCursorsDecodeAsImageMagickDoes) {
  if (!ToolAvailable(QStringLiteral("icotool")) || !ToolAvailable(QStringLiteral("convert")))
    GTEST_SKIP() << "icoutils or ImageMagick missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString png = dir.filePath(QStringLiteral("c.png"));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"),
                               {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:none"),
                                QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                                QStringLiteral("rectangle 4,4 20,20"), QStringLiteral("-fill"), QStringLiteral("white"),
                                QStringLiteral("-draw"), QStringLiteral("rectangle 10,10 14,14"), png})
                  .Ok());
  for (int bits : {1, 4, 8, 32}) {
    SCOPED_TRACE(bits);
    const QString cur = dir.filePath(QStringLiteral("c%1.cur").arg(bits));
    const auto made = RunInstalledTool(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("--cursor"),
                                                                   QStringLiteral("-X"), QStringLiteral("3"),
                                                                   QStringLiteral("-Y"), QStringLiteral("5"),
                                                                   QStringLiteral("-b"), QString::number(bits),
                                                                   QStringLiteral("-o"), cur, png});
    ASSERT_TRUE(made.Ok()) << made.Err.constData();
    const QByteArray ref = MagickRGBA(cur);
    ASSERT_EQ(ref.size(), 32 * 32 * 4);
    TIEBitmap b;
    TIOParams p;
    p.CUR_Background = TRGB{10, 20, 30};
    const TLoadResult r = LoadBytes(kReadCur, ToVector(outside_tools::ReadFileBytes(cur)), b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(b.PixelFormat(), bits == 1 ? ie1g : ie24RGB);
    EXPECT_EQ(p.CUR_XHotSpot, 3);
    EXPECT_EQ(p.CUR_YHotSpot, 5);
    ASSERT_TRUE(b.HasAlphaChannel(false));
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        uint8_t ours[4];
        PixelRGBA(b, x, y, ours);
        const auto* theirs = reinterpret_cast<const uint8_t*>(ref.constData()) + (y * 32 + x) * 4;
        ASSERT_EQ(ours[3], theirs[3]) << x << "," << y;
        if (theirs[3] == 255) {
          for (int k = 0; k < 3; ++k) ASSERT_EQ(ours[k], theirs[k]) << x << "," << y << " " << k;
        } else if (bits == 4 || bits == 8) {
          ASSERT_EQ(b.GetPixels(x, y), (TRGB{10, 20, 30})) << x << "," << y;
        }
      }
  }
}

TEST(IcoReader, DirectoryChecksAndHostileEntries) {
  TIEBitmap picture;
  MakePicture(picture);
  TIOParams params;
  const Bytes ico = SaveBytes([](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
    SaveICOStream(S, B, P, R, {TIOICOSize{24, 20}}, {24});
  }, picture, params);
  TReadOnlyMemoryStream s(ico.data(), int64_t(ico.size()));
  EXPECT_TRUE(ProbeICOStream(&s));
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(ICOImageCount(&s), 1);

  Bytes farOffset = ico;
  farOffset[18] = 0xFF, farOffset[19] = 0xFF, farOffset[20] = 0xFF;
  Bytes hugeHeader = ico;
  hugeHeader[22 + 4] = 0xFF, hugeHeader[22 + 5] = 0xFF, hugeHeader[22 + 6] = 0xFF;  // width 16M
  hugeHeader[6] = 0;
  Bytes noBits = ico;
  noBits[6 + 6] = 0, noBits[22 + 14] = 0, noBits[6 + 2] = 0;
  struct TCase {
    const char* Name;
    Bytes File;
    int32_t Index;
    const char* Reason;
  };
  const std::vector<TCase> cases = {
      {"index", ico, 1, "Icon image index out of range"},
      {"negative index", ico, -1, "Icon image index out of range"},
      {"offset", farOffset, 0, "Icon image data lies beyond the file"},
      {"huge header", hugeHeader, 0, "Icon image size out of range"},
      {"no bits", noBits, 0, "Icon image has no bit count"},
      {"not icon", Bytes{0, 0, 3, 0, 1, 0}, 0, "Not an icon file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadIndex(kRead, c.File, c.Index, b, p);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.Reason, c.Reason);
  }
  // A bit count the native layouts do not know.
  {
    Bytes sixteen = ico;
    sixteen[22 + 14] = 16;
    TIEBitmap b;
    TIOParams p;
    p.NativePixelFormat = true;
    const TLoadResult r = LoadIndex(kRead, sixteen, 0, b, p);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.Reason, "Unsupported pixel format");
  }
  // Cut anywhere: a clean end.
  for (size_t keep = 0; keep < ico.size(); keep += 7) {
    TIEBitmap b;
    TIOParams p;
    LoadIndex(kRead, Bytes(ico.begin(), ico.begin() + std::ptrdiff_t(keep)), 0, b, p);
  }
}

TEST(IcoSamples, GdkPixbufFilesLoadOrFailCleanly) {
  const QStringList files = SampleFiles({QStringLiteral("ico"), QStringLiteral("cur")});
  if (files.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    const Bytes data = ToVector(outside_tools::ReadFileBytes(f));
    for (bool native : {false, true}) {
      TIEBitmap b;
      TIOParams p;
      p.NativePixelFormat = native;
      const TLoadResult r = LoadIndex(f.endsWith(QStringLiteral(".cur")) ? kReadCur : kRead, data, 0, b, p);
      if (r.Aborted) {
        EXPECT_FALSE(r.Reason.empty());
      }
    }
  }
}

// Several frames, each at its own size and depth; 256 wide is stored as 0.
TEST_F(IcoFiles, FramesAtTheirOwnSizes) {
  TIEBitmap soft;
  MakePicture(soft);  // 24 x 20 with half transparent pixels: 32 bits
  TIEBitmap small(16, 16, ie24RGB);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) small.SetPixels(x, y, TRGB{uint8_t(x * 16), uint8_t(y * 16), 0});
  TIEBitmap big(256, 256, ie24RGB);
  big.Fill(TRGBA{10, 20, 30, 255});
  TIOParams ps, pm, pb;
  pm.BitsPerSample = 4, pm.SamplesPerPixel = 1;
  const std::vector<TIEIconFrame> frames = {{&soft, &ps}, {&small, &pm}, {&big, &pb}};
  TMemoryStream m;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  SaveICOFramesStream(&m, frames, progress);
  ASSERT_FALSE(aborting);
  Bytes ico(size_t(m.Size()));
  m.SetPosition(0);
  m.ReadBuffer(ico.data(), m.Size());
  EXPECT_EQ(ps.SamplesPerPixel, 4);
  EXPECT_EQ(ico[6 + 2 * 16], 0);  // the 256-wide frame
  const int sizes[3][2] = {{24, 20}, {16, 16}, {256, 256}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadIndex(kRead, ico, i, b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(b.Width(), sizes[i][0]);
    EXPECT_EQ(b.Height(), sizes[i][1]);
  }
  TIEBitmap b;
  TIOParams p;
  ASSERT_FALSE(LoadIndex(kRead, ico, 0, b, p).Aborted);
  EXPECT_EQ(b.Alpha(0, 10), 128);
  if (!ToolAvailable(QStringLiteral("icotool"))) return;
  const QString file = Path(QStringLiteral("frames.ico"));
  outside_tools::WriteFileBytes(file, outside_tools::ToByteArray(ico));
  const auto list = RunInstalledTool(QStringLiteral("icotool"), {QStringLiteral("-l"), file});
  ASSERT_TRUE(list.Ok()) << list.Err.constData();
  EXPECT_TRUE(list.Out.contains("--width=24 --height=20 --bit-depth=32")) << list.Out.constData();
  EXPECT_TRUE(list.Out.contains("--width=16 --height=16 --bit-depth=4")) << list.Out.constData();
  EXPECT_TRUE(list.Out.contains("--width=256 --height=256 --bit-depth=24")) << list.Out.constData();
}

}  // namespace
