// The per-format loaders and savers of TVazuzAdMIO, judged where possible by
// outside tools: gifsicle for frame counts, sizes and delays of our GIFs,
// ImageMagick's coalesced frames for our GIF composition, tiffinfo and
// tiffsplit for our TIFF pages, identify for icons.
#include "imaging/mio/tests/mio_test_support.h"

#include "imaging/codecs/ico_reader.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/io_param_defaults.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/mio/vazuzad_mio.h"
#include "platform/rtl/streams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

using namespace miotest;
using namespace outside_tools;

bool SamePixels(TIEBitmap& A, TIEBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x) {
      const TRGB a = A.GetPixels(x, y), b = B.GetPixels(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
    }
  return true;
}

// ---- GIF ----

TEST(MioGif, RoundTripAgreesWithGifsicle) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("anim.gif"));
  TIEMultiBitmap frames;
  for (int i = 0; i < 3; ++i) AddFrame(frames, 20, 10, i + 1);
  frames.SetImageDelayTime(0, 100);
  frames.SetImageDelayTime(1, 200);
  frames.SetImageDelayTime(2, 50);
  for (int i = 0; i < 3; ++i) frames.GetParams(i)->GIF_DelayTime = int32_t(frames.GetImageDelayTime(i) / 10);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  mio->SaveToFile(file, false);
  ASSERT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  const QByteArray bytes = ReadFileBytes(file);
  EXPECT_TRUE(bytes.startsWith("GIF89a"));
  EXPECT_TRUE(bytes.contains("NETSCAPE2.0"));
  if (ToolAvailable(QStringLiteral("gifsicle"))) {
    EXPECT_EQ(GifsicleSizes(file), QStringList({"20x10", "20x10", "20x10"}));
    EXPECT_EQ(GifsicleDelays(file), std::vector<int>({10, 20, 5}));
    EXPECT_TRUE(RunInstalledTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), file})
                    .Out.contains("loop forever"));
  }
  TIEMultiBitmap back;
  auto reader = TVazuzAdMIO::CreateFromIEMBitmap(&back);
  ASSERT_TRUE(reader->LoadFromFile(file, false)) << reader->LastError().toStdString();
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(reader->LastFilename(), file);
  const double delays[] = {100, 200, 50};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(back.GetImageDelayTime(i), delays[i]) << i;
    EXPECT_EQ(back.GetParams(i)->FileType, ioGIF);
    EXPECT_EQ(back.GetParams(i)->ImageIndex(), i);
    EXPECT_EQ(back.GetParams(i)->Filename, file);
    TIEBitmap a, b;
    frames.CopyToIEBitmap(i, &a);
    back.CopyToIEBitmap(i, &b);
    EXPECT_TRUE(SamePixels(a, b)) << "frame " << i;
  }
  EXPECT_FALSE(back.Modified());
}

// An animation with offsets and all three disposals: every frame we compose
// equals ImageMagick's coalesced frame, in colour where it is opaque and in
// transparency everywhere.
TEST(MioGif, CompositionEqualsImageMagickCoalesce) {
  const QString convert = FindTool(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir dir;
  auto ppm = [&dir](const char* Name, int W, int H, int Seed) {
    QByteArray b = QByteArray("P6\n") + QByteArray::number(W) + ' ' + QByteArray::number(H) + "\n255\n";
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) b += char(Seed * 50), b += char(x * 20), b += char(y * 20);
    const QString path = dir.filePath(QString::fromLatin1(Name));
    EXPECT_TRUE(WriteFileBytes(path, b));
    return path;
  };
  const QString gif = dir.filePath(QStringLiteral("disposals.gif"));
  const QStringList args = {
      QStringLiteral("-dispose"), QStringLiteral("none"),       QStringLiteral("-delay"), QStringLiteral("10"),
      ppm("a.ppm", 12, 10, 1),    QStringLiteral("-dispose"),   QStringLiteral("background"),
      QStringLiteral("-page"),    QStringLiteral("+2+3"),       ppm("b.ppm", 5, 4, 2),
      QStringLiteral("-dispose"), QStringLiteral("previous"),   QStringLiteral("-page"),
      QStringLiteral("+6+1"),     ppm("c.ppm", 4, 6, 3),        QStringLiteral("-dispose"),
      QStringLiteral("none"),     QStringLiteral("-page"),      QStringLiteral("+1+1"),
      ppm("d.ppm", 3, 3, 4),      QStringLiteral("-page"),      QStringLiteral("+0+6"),
      ppm("e.ppm", 4, 4, 5),      QStringLiteral("-loop"),      QStringLiteral("0"),
      gif};
  ASSERT_TRUE(RunTool(convert, args).Ok());
  const TToolResult coalesced =
      RunTool(convert, {gif, QStringLiteral("-coalesce"), QStringLiteral("-depth"), QStringLiteral("8"),
                        QStringLiteral("rgba:-")});
  ASSERT_TRUE(coalesced.Ok());
  const int w = 12, h = 10, frameBytes = w * h * 4;
  ASSERT_EQ(coalesced.Out.size(), 5 * frameBytes);

  TIEMultiBitmap frames;
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  ASSERT_TRUE(mio->LoadFromFileGIF(gif)) << mio->LastError().toStdString();
  ASSERT_EQ(frames.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    TIEBitmap f;
    frames.CopyToIEBitmap(i, &f);
    ASSERT_EQ(f.Width(), w);
    ASSERT_EQ(f.Height(), h);
    TIEBitmap* alpha = f.AlphaChannelOpt();
    int differ = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto* px = reinterpret_cast<const uint8_t*>(coalesced.Out.constData()) + i * frameBytes + (y * w + x) * 4;
        const uint8_t a = alpha ? static_cast<const uint8_t*>(alpha->Scanline(y))[x] : 255;
        const TRGB c = f.GetPixels(x, y);
        if (a != px[3] || (a == 255 && (c.r != px[0] || c.g != px[1] || c.b != px[2]))) {
          if (differ++ == 0)
            first = "(" + std::to_string(x) + "," + std::to_string(y) + "): ours " + std::to_string(c.r) + " " +
                    std::to_string(c.g) + " " + std::to_string(c.b) + " alpha " + std::to_string(a) +
                    ", ImageMagick " + std::to_string(px[0]) + " " + std::to_string(px[1]) + " " +
                    std::to_string(px[2]) + " alpha " + std::to_string(px[3]);
        }
      }
    EXPECT_EQ(differ, 0) << "frame " << i << ", first at " << first;
    // Each stored frame is a whole picture at the origin.
    EXPECT_EQ(frames.GetParams(i)->GIF_XPos, 0);
    EXPECT_EQ(frames.GetParams(i)->GIF_Action, ioGIF_DrawBackground);
  }
  // Frames 1 to 4 came with delay 10 as well, from the one -delay.
  EXPECT_DOUBLE_EQ(frames.GetImageDelayTime(4), 100);
}

// A frame without a delay takes the one before; the first one gets 100 ms.
TEST(MioGif, MissingDelaysTakeThePreviousOne) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("delays.gif"));
  TIEMultiBitmap frames;
  for (int i = 0; i < 3; ++i) AddFrame(frames, 8, 8, i);
  const int32_t delays[] = {0, 30, 0};  // hundredths
  for (int i = 0; i < 3; ++i) frames.GetParams(i)->GIF_DelayTime = delays[i];
  TVazuzAdMIO::CreateFromIEMBitmap(&frames)->SaveToFileGIF(file);
  TIEMultiBitmap back;
  ASSERT_TRUE(TVazuzAdMIO::CreateFromIEMBitmap(&back)->LoadFromFileGIF(file));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_DOUBLE_EQ(back.GetImageDelayTime(0), 100);
  EXPECT_DOUBLE_EQ(back.GetImageDelayTime(1), 300);
  EXPECT_DOUBLE_EQ(back.GetImageDelayTime(2), 300);
}

TEST(MioGif, SingleFrameIsStoredAsRead) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("one.gif"));
  TIEMultiBitmap frames;
  AddFrame(frames, 9, 7, 2);
  frames.GetParams(0)->GIF_Action = ioGIF_DontRemove;
  TVazuzAdMIO::CreateFromIEMBitmap(&frames)->SaveToFileGIF(file);
  TIEMultiBitmap back;
  ASSERT_TRUE(TVazuzAdMIO::CreateFromIEMBitmap(&back)->LoadFromFileGIF(file));
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetImageWidth(0), 9);
  EXPECT_EQ(back.GetParams(0)->GIF_Action, ioGIF_DontRemove);
}

// A few bytes declaring a huge logical screen and tiny frames: the screens
// a load would compose (one for the single-image loader, one per frame for
// the multi-frame one) are weighed against what the file could hold and
// refused before they are allocated; up to 2^24 screen pixels always pass.
TEST(MioGif, ScreensBeyondTheFileAreRefused) {
  auto make = [](int W, int H, int Frames) {
    QByteArray gif = QByteArray("GIF89a") + char(W) + char(W >> 8) + char(H) + char(H >> 8) +
                     QByteArray("\x80\x00\x00", 3) + QByteArray(6, '\0');
    const char frame[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
    for (int k = 0; k < Frames; ++k) gif += QByteArray(frame, sizeof frame);
    return gif + ';';
  };
  const QString kRefused = QStringLiteral("GIF logical screen too large for the data of the file");
  struct TCase {
    int W, H, Frames;
    bool SingleLoads, AllLoad;
  };
  for (const TCase& c : {TCase{1121, 46080, 2, false, false}, TCase{8192, 8192, 5, false, false},
                         TCase{4096, 4096, 2, true, false}, TCase{2048, 2048, 4, true, true}}) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    const QByteArray gif = make(c.W, c.H, c.Frames);
    TReadOnlyMemoryStream s(gif.constData(), gif.size());
    TVazuzAdIO io;
    EXPECT_EQ(io.LoadFromStreamGIF(&s), c.SingleLoads ? c.Frames : -1);
    if (c.SingleLoads) {
      EXPECT_EQ(io.IEBitmap()->Width(), c.W);
    } else {
      EXPECT_EQ(io.LastError(), kRefused);
    }
    s.SetPosition(0);
    TIEMultiBitmap frames;
    auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
    EXPECT_EQ(mio->LoadFromStreamGIF(&s), c.AllLoad);
    if (c.AllLoad) {
      EXPECT_EQ(frames.Count(), c.Frames);
    } else {
      EXPECT_EQ(mio->LastError(), kRefused);
      EXPECT_EQ(frames.Count(), 0);
    }
  }
}

// A damaged animation: the frames read before the damage stay, the load
// fails and says why.
TEST(MioGif, DamagedFrameKeepsTheFramesBeforeIt) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("anim.gif"));
  TIEMultiBitmap frames;
  for (int i = 0; i < 3; ++i) AddFrame(frames, 20, 10, i + 1);
  TVazuzAdMIO::CreateFromIEMBitmap(&frames)->SaveToFileGIF(file);
  QByteArray bytes = ReadFileBytes(file);
  // The third frame's descriptor claims 65535 x 65535 pixels.
  const QByteArray descriptor("\x2c\0\0\0\0\x14\0\x0a\0", 9);
  int at = -1;
  for (int k = 0; k < 3; ++k) at = bytes.indexOf(descriptor, at + 1);
  ASSERT_GT(at, 0);
  bytes[at + 5] = bytes[at + 6] = bytes[at + 7] = bytes[at + 8] = char(0xFF);
  TReadOnlyMemoryStream s(bytes.constData(), bytes.size());
  TIEMultiBitmap back;
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&back);
  EXPECT_FALSE(mio->LoadFromStreamGIF(&s));
  EXPECT_TRUE(mio->Aborting());
  EXPECT_EQ(mio->LastError(), QStringLiteral("GIF frame larger than its data could hold"));
  EXPECT_EQ(back.Count(), 2);

  TReadOnlyMemoryStream text("not a gif", 9);
  EXPECT_FALSE(mio->LoadFromStreamGIF(&text));
  EXPECT_EQ(mio->LastError(), QStringLiteral("Not a GIF file"));
  EXPECT_EQ(back.Count(), 2);
}

// ---- TIFF ----

TEST(MioTiff, RoundTripAgreesWithTiffinfoAndTiffsplit) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pages.tif"));
  TIEMultiBitmap frames;
  AddFrame(frames, 30, 20, 1);
  AddFrame(frames, 12, 40, 2);
  AddFrame(frames, 7, 5, 3);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  mio->SaveToFile(file, false);
  ASSERT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  EXPECT_EQ(frames.Filename(), file);
  if (ToolAvailable(QStringLiteral("tiffinfo"))) {
    EXPECT_EQ(TiffInfoSizes(file), QStringList({"30x20", "12x40", "7x5"}));
  }
  if (ToolAvailable(QStringLiteral("tiffsplit"))) {
    ASSERT_TRUE(RunInstalledTool(QStringLiteral("tiffsplit"), {file, dir.filePath(QStringLiteral("part"))}).Ok());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("part*.tif")}).size(), 3);
  }
  TIEMultiBitmap back;
  auto reader = TVazuzAdMIO::CreateFromIEMBitmap(&back);
  ASSERT_TRUE(reader->LoadFromFile(file, false)) << reader->LastError().toStdString();
  ASSERT_EQ(FrameSizes(back), QStringList({"30x20", "12x40", "7x5"}));
  for (int i = 0; i < 3; ++i) {
    TIEBitmap a, b;
    frames.CopyToIEBitmap(i, &a);
    back.CopyToIEBitmap(i, &b);
    EXPECT_TRUE(SamePixels(a, b)) << i;
    EXPECT_EQ(back.GetParams(i)->FileType, ioTIFF);
  }
}

// Sets the compression of page Page of a little-endian TIFF to an unknown code.
void SpoilCompression(QByteArray& Tiff, int Page) {
  auto u16 = [&Tiff](int at) { return uint8_t(Tiff[at]) | uint8_t(Tiff[at + 1]) << 8; };
  auto u32 = [&Tiff](int at) {
    return uint32_t(uint8_t(Tiff[at])) | uint32_t(uint8_t(Tiff[at + 1])) << 8 | uint32_t(uint8_t(Tiff[at + 2])) << 16 |
           uint32_t(uint8_t(Tiff[at + 3])) << 24;
  };
  uint32_t ifd = u32(4);
  for (int p = 0; p < Page; ++p) ifd = u32(int(ifd) + 2 + u16(int(ifd)) * 12);
  const int n = u16(int(ifd));
  for (int e = 0; e < n; ++e) {
    const int at = int(ifd) + 2 + e * 12;
    if (u16(at) == 259) Tiff[at + 8] = char(0x61), Tiff[at + 9] = char(0x1E);  // 7777
  }
}

TEST(MioTiff, PageWithUnknownCompression) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pages.tif"));
  TIEMultiBitmap frames;
  for (int i = 0; i < 3; ++i) AddFrame(frames, 10, 6, i);
  TVazuzAdMIO::CreateFromIEMBitmap(&frames)->SaveToFileTIFF(file);
  QByteArray bytes = ReadFileBytes(file);
  SpoilCompression(bytes, 1);
  struct Case {
    bool Allow;
    bool Result;
    int Frames;
  };
  for (const Case c : {Case{false, false, 1}, Case{true, true, 3}}) {
    TReadOnlyMemoryStream s(bytes.constData(), bytes.size());
    TIEMultiBitmap back;
    auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&back);
    mio->SetAllowMalformedPages(c.Allow);
    EXPECT_EQ(mio->LoadFromStreamTIFF(&s), c.Result) << c.Allow;
    EXPECT_EQ(back.Count(), c.Frames) << c.Allow;
    if (!c.Result) {
      EXPECT_FALSE(mio->LastError().isEmpty());
    }
  }
}

TEST(MioTiff, EmptyContainerLeavesAnEmptyFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("empty.tif"));
  TIEMultiBitmap frames;
  TVazuzAdMIO::CreateFromIEMBitmap(&frames)->SaveToFileTIFF(file);
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(QFile(file).size(), 0);
}

// ---- Icons, cursors, DCX ----

TEST(MioIcons, SeveralSizesRoundTrip) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("app.ico"));
  TIEMultiBitmap frames;
  AddFrame(frames, 16, 16, 1);
  AddFrame(frames, 32, 32, 2);
  AddFrame(frames, 48, 48, 3);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  mio->SaveToFile(file, false);
  ASSERT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  if (ToolAvailable(QStringLiteral("identify"))) {
    const TToolResult r = RunInstalledTool(QStringLiteral("identify"), {QStringLiteral("-format"),
                                                                        QStringLiteral("%wx%h;"), file});
    EXPECT_EQ(r.Out, QByteArray("16x16;32x32;48x48;"));
  }
  TIEMultiBitmap back;
  ASSERT_TRUE(TVazuzAdMIO::CreateFromIEMBitmap(&back)->LoadFromFile(file, false));
  EXPECT_EQ(FrameSizes(back), QStringList({"16x16", "32x32", "48x48"}));
  EXPECT_EQ(back.GetParams(1)->FileType, ioICO);
}

TEST(MioIcons, AtMost32FramesAreWritten) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("many.ico"));
  TIEMultiBitmap frames;
  for (int i = 0; i < 40; ++i) AddFrame(frames, 8, 8, i);
  TVazuzAdMIO::CreateFromIEMBitmap(&frames)->SaveToFileICO(file);
  TIEMultiBitmap back;
  ASSERT_TRUE(TVazuzAdMIO::CreateFromIEMBitmap(&back)->LoadFromFileICO(file));
  EXPECT_EQ(back.Count(), 32);
}

TEST(MioIcons, OversizedFrameIsRefused) {
  TIEMultiBitmap frames;
  AddFrame(frames, 300, 20, 1);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  TMemoryStream s;
  mio->SaveToStreamICO(&s);
  EXPECT_TRUE(mio->Aborting());
  EXPECT_EQ(mio->LastError(), QStringLiteral("Icon images can be at most 256 x 256 pixels"));
  EXPECT_EQ(s.Size(), 0);
}

// An icon directory of Entries entries that all point at one 1 x 1 32-bit image.
std::vector<uint8_t> IconSharingOneImage(int Entries) {
  std::vector<uint8_t> b{0, 0, 1, 0, uint8_t(Entries), uint8_t(Entries >> 8)};
  auto put16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  const uint32_t image = uint32_t(6 + 16 * Entries), imageSize = 40 + 4 + 4;
  for (int i = 0; i < Entries; ++i) {
    b.insert(b.end(), {1, 1, 0, 0}), put16(1), put16(32), put32(imageSize), put32(image);
  }
  put32(40), put32(1), put32(2), put16(1), put16(32), put32(0), put32(8), put32(0), put32(0), put32(0), put32(0);
  b.insert(b.end(), {10, 20, 30, 255, 0, 0, 0, 0});
  return b;
}

TEST(MioIcons, ADirectoryNamingOneImageManyTimesIsRefused) {
  struct TCase {
    int Entries;
    bool Loads;
  };
  for (const TCase c : {TCase{kICOMaxEntriesPerImage, true}, TCase{kICOMaxEntriesPerImage + 1, false},
                        TCase{2000, false}}) {
    SCOPED_TRACE(c.Entries);
    const std::vector<uint8_t> file = IconSharingOneImage(c.Entries);
    TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
    TIEMultiBitmap frames;
    auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
    EXPECT_EQ(mio->LoadFromStreamICO(&s), c.Loads) << mio->LastError().toStdString();
    EXPECT_EQ(frames.Count(), c.Loads ? c.Entries : 0);
    EXPECT_EQ(mio->LastError(), c.Loads ? QString() : QStringLiteral("Icon directory names one image too many times"));
  }
}

TEST(MioIcons, CursorFromImageMagick) {
  const QString convert = FindTool(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir dir;
  const QString cur = dir.filePath(QStringLiteral("arrow.cur"));
  ASSERT_TRUE(RunTool(convert, {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:red"), cur}).Ok());
  // ImageMagick writes an icon directory; type 2 with a hot spot makes it a cursor.
  QByteArray bytes = ReadFileBytes(cur);
  ASSERT_GE(bytes.size(), 22);
  bytes[2] = 2;
  bytes[10] = 3, bytes[12] = 4;
  ASSERT_TRUE(WriteFileBytes(cur, bytes));
  TIEMultiBitmap back;
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&back);
  ASSERT_TRUE(mio->LoadFromFile(cur, false)) << mio->LastError().toStdString();
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetImageWidth(0), 32);
  EXPECT_EQ(back.GetParams(0)->FileType, ioCUR);
}

TEST(MioDcx, PagesRoundTripAndRefusals) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("fax.dcx"));
  TIEMultiBitmap frames;
  AddFrame(frames, 12, 9, 1);
  AddFrame(frames, 7, 13, 2);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  mio->SaveToFile(file, false);
  ASSERT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  TIEMultiBitmap back;
  auto reader = TVazuzAdMIO::CreateFromIEMBitmap(&back);
  ASSERT_TRUE(reader->LoadFromFile(file, false)) << reader->LastError().toStdString();
  EXPECT_EQ(FrameSizes(back), QStringList({"12x9", "7x13"}));
  TIEBitmap a, b;
  frames.CopyToIEBitmap(1, &a);
  back.CopyToIEBitmap(1, &b);
  EXPECT_TRUE(SamePixels(a, b));

  TReadOnlyMemoryStream text("not a dcx file at all", 21);
  EXPECT_FALSE(reader->LoadFromStreamDCX(&text));
  EXPECT_EQ(reader->LastError(), QStringLiteral("Not a DCX file"));
  TReadOnlyMemoryStream text2("not an icon file at all", 23);
  EXPECT_FALSE(reader->LoadFromStreamICO(&text2));
  EXPECT_EQ(reader->LastError(), QStringLiteral("Not an icon file"));
  EXPECT_EQ(back.Count(), 2);
}

// ---- Saving safely ----

// A save that cannot be completed leaves the old file as it was.
TEST(MioSave, FailedSaveLeavesTheOldFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("keep.gif"));
  ASSERT_TRUE(WriteFileBytes(file, "old content"));
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
  TIEMultiBitmap frames;
  AddFrame(frames, 8, 8, 1);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  EXPECT_ANY_THROW(mio->SaveToFileGIF(file));
  EXPECT_EQ(ReadFileBytes(file), QByteArray("old content"));

  // DICOM frames of different sizes cannot share a file.
  const QString dicom = dir.filePath(QStringLiteral("keep.dcm"));
  ASSERT_TRUE(WriteFileBytes(dicom, "old dicom"));
  AddFrame(frames, 9, 8, 2);
  try {
    mio->SaveToFile(dicom, false);
    ADD_FAILURE() << "frames of two sizes were saved";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "The frames of a DICOM file must share their size and pixel format");
  }
  EXPECT_EQ(ReadFileBytes(dicom), QByteArray("old dicom"));
}

// The DICOM-named save writes every frame into one data set.
TEST(MioSave, DicomSaveHoldsEveryFrame) {
  QTemporaryDir dir;
  TIEMultiBitmap frames;
  for (int i = 0; i < 3; ++i) AddFrame(frames, 10, 7, i + 1);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  const QString file = dir.filePath(QStringLiteral("series.dcm"));
  mio->SaveToFileDICOM(file);
  ASSERT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  // Read back as stored, not stretched for display.
  TIOParamDefaults saved;
  saved.Assign(IEGlobalIOParamDefaults());
  IEGlobalIOParamDefaults().DICOM_Range = iedrSetBlackWhite;
  TIEMultiBitmap back;
  auto reader = TVazuzAdMIO::CreateFromIEMBitmap(&back);
  const bool loaded = reader->LoadFromFileDICOM(file);
  IEGlobalIOParamDefaults().Assign(saved);
  ASSERT_TRUE(loaded) << reader->LastError().toStdString();
  ASSERT_EQ(back.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    TIEBitmap a, b;
    frames.CopyToIEBitmap(i, &a);
    back.CopyToIEBitmap(i, &b);
    EXPECT_TRUE(SamePixels(a, b)) << i;
  }
  if (outside_tools::ToolAvailable(QStringLiteral("dcmdump"))) {
    const auto dump = outside_tools::RunInstalledTool(QStringLiteral("dcmdump"), {QStringLiteral("-ll"), QStringLiteral("warn"), file});
    EXPECT_TRUE(dump.Ok() && dump.Err.isEmpty()) << dump.Err.toStdString();
    EXPECT_TRUE(dump.Out.contains("(0028,0008) IS [3]")) << dump.Out.toStdString();
  }
  // The stream form writes the same data set.
  TMemoryStream stream;
  mio->SaveToStreamDICOM(&stream);
  ASSERT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  stream.SetPosition(0);
  TIEMultiBitmap again;
  auto streamReader = TVazuzAdMIO::CreateFromIEMBitmap(&again);
  ASSERT_TRUE(streamReader->LoadFromStreamDICOM(&stream)) << streamReader->LastError().toStdString();
  EXPECT_EQ(again.Count(), 3);
}

}  // namespace
