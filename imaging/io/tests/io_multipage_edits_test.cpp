// Page edits of GIF and TIFF files through TVazuzAdIO: insertion, and
// replacement done in one rewrite, judged by tiffinfo and gifsicle where
// they are installed. A failed edit leaves the file byte for byte as it was.
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/tiff/tiff_page_handler.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace outside_tools;

void Paint(TIEBitmap* B, int W, int H, uint8_t Seed) {
  ASSERT_TRUE(B->Allocate(W, H, ie24RGB));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) B->SetPixels(x, y, TRGB{uint8_t(Seed), uint8_t(x * 9), uint8_t(y * 7)});
}

// "W x H" of every page as tiffinfo lists them; empty without the tool.
QStringList TiffSizes(const QString& File) {
  const TToolResult r = RunInstalledTool(QStringLiteral("tiffinfo"), {File});
  QStringList sizes;
  const QRegularExpression re(QStringLiteral("Image Width: (\\d+) Image Length: (\\d+)"));
  for (auto it = re.globalMatch(QString::fromLatin1(r.Out)); it.hasNext();) {
    const auto m = it.next();
    sizes << m.captured(1) + QLatin1Char('x') + m.captured(2);
  }
  return sizes;
}

// "WxH" of every frame as gifsicle --info lists them.
QStringList GifSizes(const QString& File) {
  const TToolResult r = RunInstalledTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), File});
  QStringList sizes;
  const QRegularExpression re(QStringLiteral("\\+ image #\\d+ (\\d+)x(\\d+)"));
  for (auto it = re.globalMatch(QString::fromLatin1(r.Out)); it.hasNext();) {
    const auto m = it.next();
    sizes << m.captured(1) + QLatin1Char('x') + m.captured(2);
  }
  return sizes;
}

// A TIFF file of pages of the given widths (height 5), built by saving and
// inserting.
// A file of one page per width, each painted apart: the first page saved,
// the others inserted behind it with the format's own member.
void MakePages(const QString& File, std::initializer_list<int> Widths, void (TIOParams::*SetIndex)(int32_t),
               int32_t (TVazuzAdIO::*Insert)(const String&)) {
  TVazuzAdIO io;
  int k = 0;
  for (int w : Widths) {
    Paint(io.IEBitmap(), w, 5, uint8_t(40 * (k + 1)));
    if (k == 0) {
      io.SaveToFile(File);
    } else {
      (io.GetParams()->*SetIndex)(k);
      ASSERT_EQ((io.*Insert)(File), k + 1);
    }
    ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
    ++k;
  }
}

void MakeTiff(const QString& File, std::initializer_list<int> Widths) {
  MakePages(File, Widths, &TIOParams::SetTIFF_ImageIndex, &TVazuzAdIO::InsertToFileTIFF);
}

void MakeGif(const QString& File, std::initializer_list<int> Widths) {
  MakePages(File, Widths, &TIOParams::SetGIF_ImageIndex, &TVazuzAdIO::InsertToFileGIF);
}

TEST(MultipageEdits, TiffInsertionPlacesThePageAtItsIndex) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pages.tif"));
  MakeTiff(file, {6, 7});
  struct Case {
    int Index;
    QStringList Expected;
  };
  // Front, middle, behind the last, and far beyond it (appended).
  const Case cases[] = {{0, {"9x5", "6x5", "7x5"}}, {1, {"6x5", "9x5", "7x5"}},
                        {2, {"6x5", "7x5", "9x5"}}, {40, {"6x5", "7x5", "9x5"}}};
  for (const Case& c : cases) {
    const QString copy = dir.filePath(QStringLiteral("copy%1.tif").arg(c.Index));
    ASSERT_TRUE(QFile::copy(file, copy));
    TVazuzAdIO io;
    Paint(io.IEBitmap(), 9, 5, 200);
    io.GetParams()->SetTIFF_ImageIndex(c.Index);
    EXPECT_EQ(io.InsertToFileTIFF(copy), 3) << c.Index;
    EXPECT_FALSE(io.Aborting());
    if (ToolAvailable(QStringLiteral("tiffinfo"))) {
      EXPECT_EQ(TiffSizes(copy), c.Expected) << c.Index;
    }
  }
}

// The page handler takes an I/O component for its image: the page is the
// component's bitmap.
TEST(MultipageEdits, TiffPageFromAnIOComponent) {
  TIEBitmap bitmap;
  Paint(&bitmap, 7, 3, 90);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  TIETIFFHandler handler;
  ASSERT_TRUE(handler.InsertPageAsImage(io.get(), 0));
  TIEBitmap back;
  handler.GetPageBitmap(&back, 0);
  ASSERT_EQ(back.Width(), 7);
  ASSERT_EQ(back.Height(), 3);
  EXPECT_EQ(back.GetPixels(6, 2), (TRGB{90, 54, 14}));
}

TEST(MultipageEdits, TiffReplacementRewritesOnce) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pages.tif"));
  MakeTiff(file, {6, 7, 8});
  TVazuzAdIO io;
  Paint(io.IEBitmap(), 11, 5, 90);
  io.GetParams()->SetTIFF_ImageIndex(1);
  EXPECT_EQ(io.ReplaceFileTIFF(file), 3);
  EXPECT_FALSE(io.Aborting()) << io.LastError().toStdString();
  if (ToolAvailable(QStringLiteral("tiffinfo"))) {
    EXPECT_EQ(TiffSizes(file), QStringList({"6x5", "11x5", "8x5"}));
  }
  TVazuzAdIO back;
  back.GetParams()->SetTIFF_ImageIndex(1);
  back.LoadFromFile(file);
  EXPECT_EQ(back.IEBitmap()->Width(), 11);
  EXPECT_EQ(back.IEBitmap()->GetPixels(3, 2).b, 90);  // the seed went into the first field

  // The only page of a file replaced.
  const QString single = dir.filePath(QStringLiteral("single.tif"));
  MakeTiff(single, {6});
  io.GetParams()->SetTIFF_ImageIndex(0);
  EXPECT_EQ(io.ReplaceFileTIFF(single), 1);
  if (ToolAvailable(QStringLiteral("tiffinfo"))) {
    EXPECT_EQ(TiffSizes(single), QStringList({"11x5"}));
  }
}

TEST(MultipageEdits, TiffStreamReplacement) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pages.tif"));
  MakeTiff(file, {6, 7});
  TMemoryStream s;
  s.LoadFromFile(file);
  s.SetPosition(5);  // the stream forms work from its start
  TVazuzAdIO io;
  Paint(io.IEBitmap(), 13, 5, 70);
  io.GetParams()->SetTIFF_ImageIndex(1);
  EXPECT_EQ(io.ReplaceStreamTIFF(&s), 2);
  const QString out = dir.filePath(QStringLiteral("out.tif"));
  s.SaveToFile(out);
  if (ToolAvailable(QStringLiteral("tiffinfo"))) {
    EXPECT_EQ(TiffSizes(out), QStringList({"6x5", "13x5"}));
  }
  io.GetParams()->SetTIFF_ImageIndex(0);
  EXPECT_EQ(io.InsertToStreamTIFF(&s), 3);
}

// Every refusal says why and leaves the file as it was.
TEST(MultipageEdits, RefusedTiffEditsLeaveTheFile) {
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("text.tif"));
  ASSERT_TRUE(WriteFileBytes(text, "plain text, no TIFF"));
  TVazuzAdIO io;
  Paint(io.IEBitmap(), 4, 4, 10);
  EXPECT_EQ(io.InsertToFileTIFF(text), 0);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastError(), QStringLiteral("Pages can be inserted only into little-endian TIFF files"));
  EXPECT_EQ(ReadFileBytes(text), QByteArray("plain text, no TIFF"));

  // A big-endian file: insertion refuses it, replacement refuses the record.
  const QString pages = dir.filePath(QStringLiteral("pages.tif"));
  MakeTiff(pages, {6, 7});
  if (ToolAvailable(QStringLiteral("tiffcp"))) {
    const QString big = dir.filePath(QStringLiteral("big.tif"));
    ASSERT_TRUE(RunInstalledTool(QStringLiteral("tiffcp"), {QStringLiteral("-B"), pages, big}).Ok());
    const QByteArray before = ReadFileBytes(big);
    EXPECT_EQ(io.InsertToFileTIFF(big), 0);
    EXPECT_EQ(io.LastError(), QStringLiteral("Pages can be inserted only into little-endian TIFF files"));
    EXPECT_EQ(ReadFileBytes(big), before);
  }
  const QByteArray before = ReadFileBytes(pages);
  io.GetParams()->TIFF_ByteOrder = ioBigEndian;
  EXPECT_EQ(io.ReplaceFileTIFF(pages), -1);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastError(), QStringLiteral("Pages can be replaced only in little-endian TIFF files"));
  EXPECT_EQ(ReadFileBytes(pages), before);

  EXPECT_THROW(io.InsertToFileTIFF(dir.filePath(QStringLiteral("missing.tif"))), EFOpenError);
  EXPECT_TRUE(io.Aborting());
}

TEST(MultipageEdits, GifReplacementKeepsTheOtherFrames) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("anim.gif"));
  MakeGif(file, {6, 7, 8});
  TVazuzAdIO io;
  Paint(io.IEBitmap(), 12, 5, 160);
  io.GetParams()->SetGIF_ImageIndex(1);
  EXPECT_EQ(io.ReplaceFileGIF(file), 3);
  EXPECT_FALSE(io.Aborting()) << io.LastError().toStdString();
  EXPECT_TRUE(ReadFileBytes(file).startsWith("GIF89a"));
  EXPECT_TRUE(ReadFileBytes(file).contains("NETSCAPE2.0"));
  if (ToolAvailable(QStringLiteral("gifsicle"))) {
    EXPECT_EQ(GifSizes(file), QStringList({"6x5", "12x5", "8x5"}));
  }
  TVazuzAdIO back;
  back.GetParams()->GIF_RAWLoad = true;
  back.GetParams()->SetGIF_ImageIndex(1);
  EXPECT_EQ(back.LoadFromFileGIF(file), 3);
  EXPECT_EQ(back.IEBitmap()->Width(), 12);

  // The only frame replaced.
  const QString single = dir.filePath(QStringLiteral("single.gif"));
  MakeGif(single, {6});
  io.GetParams()->SetGIF_ImageIndex(0);
  EXPECT_EQ(io.ReplaceFileGIF(single), 1);
  if (ToolAvailable(QStringLiteral("gifsicle"))) {
    EXPECT_EQ(GifSizes(single), QStringList({"12x5"}));
  }
}

// A replacement that cannot be written loses nothing: the frame it was to
// replace is still in the file.
TEST(MultipageEdits, FailedReplacementKeepsTheOldFrame) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("anim.gif"));
  MakeGif(file, {6, 7});
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
  const QByteArray before = ReadFileBytes(file);
  TVazuzAdIO io;
  Paint(io.IEBitmap(), 12, 5, 160);
  io.GetParams()->SetGIF_ImageIndex(1);
  EXPECT_EQ(io.ReplaceFileGIF(file), 0);
  EXPECT_TRUE(io.Aborting());
  EXPECT_TRUE(io.LastError().contains(QStringLiteral("read-only"))) << io.LastError().toStdString();
  EXPECT_EQ(ReadFileBytes(file), before);

  const QString tiff = dir.filePath(QStringLiteral("pages.tif"));
  MakeTiff(tiff, {6, 7});
  ASSERT_EQ(::chmod(QFile::encodeName(tiff).constData(), 0444), 0);
  const QByteArray tiffBefore = ReadFileBytes(tiff);
  io.GetParams()->SetTIFF_ImageIndex(1);
  EXPECT_EQ(io.ReplaceFileTIFF(tiff), 0);
  EXPECT_TRUE(io.LastError().contains(QStringLiteral("read-only"))) << io.LastError().toStdString();
  EXPECT_EQ(ReadFileBytes(tiff), tiffBefore);
}

TEST(MultipageEdits, GifEditOfAFileThatIsNoGif) {
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("text.gif"));
  ASSERT_TRUE(WriteFileBytes(text, "not a gif"));
  TVazuzAdIO io;
  Paint(io.IEBitmap(), 4, 4, 10);
  EXPECT_EQ(io.ReplaceFileGIF(text), 0);
  EXPECT_EQ(io.LastError(), QStringLiteral("Not a GIF file"));
  EXPECT_EQ(ReadFileBytes(text), QByteArray("not a gif"));
}

}  // namespace
