// The everyday raster formats through TVazuzAdIO: a save by extension and a
// load by content give back the image; ImageMagick identifies what we
// saved; a failed save leaves the old file as it was.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/io/format_detection.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace iotest;

struct TFormatCase {
  const char* Ext;
  TIOFileType Code;
  const char* MagickName;  // what identify calls it
  bool Exact;              // colours come back unchanged
};

class RasterFormats : public ::testing::TestWithParam<TFormatCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QTemporaryDir fDir;
};

TEST_P(RasterFormats, SaveByExtensionLoadByContent) {
  const TFormatCase& c = GetParam();
  TVazuzAdIO io;
  TIEBitmap* b = io.IEBitmap();
  ASSERT_TRUE(b->Allocate(31, 17, ie24RGB));
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x)
      b->SetPixels(x, y, (x / 4 + y / 3) % 2 ? TRGB{255, 255, 255} : TRGB{0, 0, 0});  // survives 1-bit forms
  io.GetParams()->SetGIF_ImageIndex(0);
  const QString file = fDir.filePath(QStringLiteral("image.") + QString::fromLatin1(c.Ext));
  io.SaveToFile(file);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  EXPECT_EQ(IEDetectFileType(file, iedmContent), c.Code == ioWBMP ? ioUnknown : c.Code);
  TVazuzAdIO back;
  ASSERT_TRUE(back.LoadFromFile(file, c.Code == ioWBMP ? ioWBMP : TIOFileType(0))) << back.LastError().toStdString();
  EXPECT_EQ(back.GetParams()->FileType, c.Code);
  TIEBitmap* r = back.IEBitmap();
  ASSERT_EQ(r->Width(), 31);
  ASSERT_EQ(r->Height(), 17);
  if (c.Exact) {
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 31; ++x) ASSERT_EQ(r->GetPixels(x, y), b->GetPixels(x, y)) << x << "," << y;
  }
  // The parameters alone, without the pixels.
  TVazuzAdIO params;
  EXPECT_TRUE(params.ParamsFromFile(file, c.Code == ioWBMP ? ioWBMP : TIOFileType(0))) << params.LastError().toStdString();
  EXPECT_EQ(params.GetParams()->Width(), 31);
  EXPECT_EQ(params.GetParams()->Height(), 17);
  const QString identify = Tool("identify");
  if (identify.isEmpty()) return;
  const TToolResult id = iotest::Run(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h\\n"), file});
  ASSERT_TRUE(id.Ran && id.ExitCode == 0) << id.Err.constData();
  EXPECT_TRUE(id.Out.startsWith(QByteArray(c.MagickName) + " 31 17")) << id.Out.constData();
}

INSTANTIATE_TEST_SUITE_P(Formats, RasterFormats,
                         ::testing::Values(TFormatCase{"png", ioPNG, "PNG", true}, TFormatCase{"bmp", ioBMP, "BMP3", true},
                                           TFormatCase{"gif", ioGIF, "GIF", true}, TFormatCase{"ppm", ioPXM, "PPM", true},
                                           TFormatCase{"wbmp", ioWBMP, "WBMP", true}, TFormatCase{"ico", ioICO, "ICO", true}),
                         [](const ::testing::TestParamInfo<TFormatCase>& info) { return std::string(info.param.Ext); });

// Wireless bitmaps carry no signature: loading with the format left to
// detection reads them by their extension. Sides of 128 pixels or more take
// two header bytes, as in the files ImageMagick writes.
TEST(RasterFormatsWbmp, FilesLoadByTheirExtension) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("hand.wbmp"));
  // 130 x 2: width 0x81 0x02, a row of 17 bytes; row 0 white from x = 8 on.
  QByteArray hand("\x00\x00\x81\x02\x02", 5);
  hand += QByteArray(1, '\x00') + QByteArray(16, '\xFF') + QByteArray(17, '\x00');
  ASSERT_TRUE(WriteAll(file, hand));
  for (int road = 0; road < 2; ++road) {
    SCOPED_TRACE(road);
    TVazuzAdIO io;
    ASSERT_TRUE(road == 0 ? io.LoadFromFile(file) : io.LoadFromFile(file, true)) << io.LastError().toStdString();
    EXPECT_EQ(io.GetParams()->FileType, ioWBMP);
    TIEBitmap* b = io.IEBitmap();
    ASSERT_EQ(b->Width(), 130);
    ASSERT_EQ(b->Height(), 2);
    EXPECT_EQ(b->GetPixels(7, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(b->GetPixels(8, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(b->GetPixels(129, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(b->GetPixels(129, 1), (TRGB{0, 0, 0}));
  }
  // Something else under the name: the reader's own reason.
  const QString other = dir.filePath(QStringLiteral("other.wbmp"));
  ASSERT_TRUE(WriteAll(other, QByteArray("\x01\x00\x02\x02\x00\x00", 6)));
  TVazuzAdIO io;
  EXPECT_FALSE(io.LoadFromFile(other));
  EXPECT_EQ(io.LastError(), QStringLiteral("Not a WBMP image of type 0"));

  const QString convert = Tool("convert");
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick missing";
  for (const char* size : {"300x200", "20x10", "129x1"}) {
    SCOPED_TRACE(size);
    const QString made = dir.filePath(QStringLiteral("checks.wbmp"));
    const TToolResult r = iotest::Run(convert, {QStringLiteral("-size"), QString::fromLatin1(size),
                                                QStringLiteral("pattern:checkerboard"), made});
    ASSERT_TRUE(r.Ran && r.ExitCode == 0) << r.Err.constData();
    const TToolResult grey = iotest::Run(convert, {made, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("gray:-")});
    ASSERT_TRUE(grey.Ran && grey.ExitCode == 0) << grey.Err.constData();
    TVazuzAdIO io2;
    ASSERT_TRUE(io2.LoadFromFile(made)) << io2.LastError().toStdString();
    TIEBitmap* b = io2.IEBitmap();
    ASSERT_EQ(qsizetype(b->Width()) * b->Height(), grey.Out.size());
    for (int32_t y = 0; y < b->Height(); ++y)
      for (int32_t x = 0; x < b->Width(); ++x)
        ASSERT_EQ(b->GetPixels(x, y).r, uint8_t(grey.Out[qsizetype(y) * b->Width() + x])) << x << "," << y;
  }
}

// A save that cannot complete leaves the old file byte for byte.
TEST(RasterFormatsFailure, FailedSaveKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("keep.png"));
  const QByteArray old("the old content");
  ASSERT_TRUE(WriteAll(file, old));
  TVazuzAdIO io;
  io.OnProgress = [&io](TObject*, int32_t) { io.SetAborting(true); };  // stop at the first report
  ASSERT_TRUE(io.IEBitmap()->Allocate(64, 64, ie24RGB));
  io.SaveToFile(file);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(ReadAll(file), old);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// A TIFF with an alpha sample keeps its colours, the alpha going into the
// alpha channel.
TEST(RasterFormatsAlpha, TiffAlphaGoesIntoTheAlphaChannel) {
  const QString convert = Tool("convert");
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("rgba.tif"));
  const TToolResult made = iotest::Run(convert, {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"), QStringLiteral("-alpha"),
                                                 QStringLiteral("set"), QStringLiteral("-channel"), QStringLiteral("A"), QStringLiteral("-fx"),
                                                 QStringLiteral("i/8"), QStringLiteral("+channel"), QStringLiteral("-depth"), QStringLiteral("8"), file});
  ASSERT_TRUE(made.Ran && made.ExitCode == 0) << made.Err.constData();
  TVazuzAdIO io;
  ASSERT_TRUE(io.LoadFromFile(file, TIOFileType(0))) << io.LastError().toStdString();
  TIEBitmap* b = io.IEBitmap();
  EXPECT_EQ(b->PixelFormat(), ie24RGB);
  EXPECT_EQ(b->GetPixels(3, 3), (TRGB{0, 0, 255}));
  ASSERT_TRUE(b->HasAlphaChannel(false));
  EXPECT_EQ(b->Alpha(0, 0), 0);
  EXPECT_GT(b->Alpha(7, 0), 200);
}

}  // namespace
