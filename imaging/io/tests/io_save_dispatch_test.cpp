#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

using namespace iotest;

// A format added at run time with a writer: "TST!", width, height, pixel
// format. A width of 13 makes the writer fail half-way, 14 write nothing.
constexpr TIOFileType kWritable = 8302;
TIEPixelFormat gWrittenFormat = ieNull;

void WriteTestFormat(TStream* Stream, TIEBitmap* Bitmap, TIOParams*, TProgressRec& Progress) {
  gWrittenFormat = Bitmap->PixelFormat();
  if (Bitmap->Width() == 14) return;
  const uint8_t data[7] = {'T', 'S', 'T', '!', uint8_t(Bitmap->Width()), uint8_t(Bitmap->Height()),
                           uint8_t(Bitmap->PixelFormat())};
  Stream->WriteBuffer(data, Bitmap->Width() == 13 ? 3 : 7);
  if (Bitmap->Width() == 13) *Progress.Aborting = true;
}

class SaveDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fTemp.isValid());
    fDir = QDir(fTemp.path());
    TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
        kWritable, QStringLiteral("Writable test format"), QStringLiteral("TSTOUT"), TIEReadImageStream{},
        WriteTestFormat, TIETryImageStream{}, TIECountImageStream{}));
    fWIC = IEGetGlobalSettings()->WICFileTypes();
  }
  void TearDown() override {
    IERemoveFileFormat(kWritable);
    IEGetGlobalSettings()->SetWICFileTypes(fWIC);
  }
  QTemporaryDir fTemp;
  QDir fDir;
  String fWIC;
};

struct TNameCase {
  const char* Name;
  bool AllowAVI, UseRegistry;
  TIOFileType Expected;
};

TEST_F(SaveDispatch, FileNameToFileType) {
  const bool pdfSaving = IEGetGlobalSettings()->ActivePDFEngine(false) != ieenNone;
  const TNameCase cases[] = {
      {"a.JPG", false, true, ioJPEG},
      {"a.jfif", false, true, ioJPEG},
      {"a.tif", false, true, ioTIFF},
      {"a.j2c", false, true, ioJ2K},
      {"a.ppm", false, true, ioPXM},
      {"a.eps", false, true, ioPS},
      {"a.pdf", false, true, pdfSaving ? ioPDF : ioUnknown},
      {"a.nef", false, true, ioRAW},
      {"a.zip", false, true, ioZIPARCHIVE},
      {"a.svg", false, true, ioSVG},
      {"a.avi", false, true, ioUnknown},
      {"a.avi", true, true, ioAVI},
      {"a.tstout", false, true, kWritable},
      {"a.tstout", false, false, ioUnknown},
      {"noextension", false, true, ioUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IEFileNameToFileType(QString::fromLatin1(c.Name), c.AllowAVI, c.UseRegistry), c.Expected) << c.Name;
  // The system decoder's list comes first.
  IEGetGlobalSettings()->SetWICFileTypes(QStringLiteral("*.jpg;*.nef"));
  EXPECT_EQ(IEFileNameToFileType(QStringLiteral("a.jpg"), false, true), ioSYSTEM);
  EXPECT_EQ(IEFileNameToFileType(QStringLiteral("a.jpeg"), false, true), ioJPEG);
}

TEST_F(SaveDispatch, EmptyNameDoesNothing) {
  TVazuzAdIO io;
  io.SetAborting(false);
  int finished = 0;
  io.OnFinishWork = [&](TObject*) { ++finished; };
  io.SaveToFile(QString());
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(finished, 0);
}

TEST_F(SaveDispatch, JpegByExtensionDecodesWithDjpeg) {
  if (Tool("djpeg").isEmpty()) GTEST_SKIP() << "djpeg is not installed";
  TVazuzAdIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(24, 16, ie24RGB, double(0x00336699)));
  const QString path = fDir.filePath(QStringLiteral("out.jpeg"));
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting());
  const QByteArray ppm = DecodeWithDjpeg(path);
  EXPECT_TRUE(ppm.startsWith("P6\n24 16\n255\n"));
  // An extension no writer claims falls back to the record's type, then JPEG.
  const QString pdf = fDir.filePath(QStringLiteral("out.pdf"));
  if (IEGetGlobalSettings()->ActivePDFEngine(false) == ieenNone) {
    io.Params()->FileType = ioUnknown;
    io.SaveToFile(pdf);
    EXPECT_TRUE(ReadAll(pdf).startsWith("\xFF\xD8\xFF"));
  }
}

TEST_F(SaveDispatch, RegistryWriterGetsAConvertedBitmap) {
  TVazuzAdIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(6, 4, ie48RGB, 0.0));
  int finished = 0;
  io.OnFinishWork = [&](TObject*) { ++finished; };
  const QString path = fDir.filePath(QStringLiteral("picture.tstout"));
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(ReadAll(path), QByteArray("TST!\x06\x04\x05", 7));
  EXPECT_EQ(gWrittenFormat, ie24RGB);
  EXPECT_EQ(io.IEBitmap()->PixelFormat(), ie24RGB);  // the bound bitmap stays converted
  EXPECT_EQ(io.Params()->FileType, kWritable);
  EXPECT_EQ(io.Params()->Filename, path);
  EXPECT_EQ(finished, 1);

  TMemoryStream stream;
  stream.WriteBuffer("ab", 2);
  io.SaveToStream(&stream, kWritable);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stream.Memory()), int(stream.Size())),
            QByteArray("abTST!\x06\x04\x05", 9));
}

TEST_F(SaveDispatch, FailedWritesKeepTheOldFile) {
  const QString path = fDir.filePath(QStringLiteral("keep.tstout"));
  const QByteArray old = QByteArrayLiteral("the previous content");
  ASSERT_TRUE(WriteAll(path, old));
  for (int width : {13, 14}) {  // a writer that fails, one that writes nothing
    TVazuzAdIO io;
    ASSERT_TRUE(io.IEBitmap()->Allocate(width, 2, ie24RGB, 0.0));
    int finished = 0;
    io.OnFinishWork = [&](TObject*) { ++finished; };
    io.SaveToFile(path);
    EXPECT_TRUE(io.Aborting()) << width;
    EXPECT_EQ(ReadAll(path), old) << width;
    EXPECT_EQ(finished, 1) << width;
  }
  EXPECT_EQ(fDir.entryList(QDir::Files), QStringList{QStringLiteral("keep.tstout")});
}

// Where the ImageMagick library is installed, a .webp name goes to the
// plug-in's WebP codec only once that codec is registered; until then the
// library's own WebP writer saves the file.
TEST_F(SaveDispatch, WebPNameSavesWithTheOwnCodecUntilThePlugInsIsRegistered) {
  TVazuzAdIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(6, 4, ie24RGB, double(0x00336699)));
  const QString path = fDir.filePath(QStringLiteral("photo.webp"));
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  const QByteArray webp = ReadAll(path);
  EXPECT_TRUE(webp.startsWith("RIFF") && webp.mid(8, 4) == "WEBP");
  TVazuzAdIO back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.IEBitmap()->Width(), 6);
  EXPECT_EQ(back.IEBitmap()->Height(), 4);

  if (!IEGetGlobalSettings()->PlugInAvailable(TIEPlugIns{iepiImageMagick})) return;
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      ioIMAGEMAGICK_WEBP, QStringLiteral("WebP"), QStringLiteral("WEBP"), TIEReadImageStream{}, WriteTestFormat,
      TIETryImageStream{}, TIECountImageStream{}));
  io.SaveToFile(path);
  IERemoveFileFormat(ioIMAGEMAGICK_WEBP);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(ReadAll(path), QByteArray("TST!\x06\x04\x05", 7));
}

TEST_F(SaveDispatch, NoWriterAndNoImage) {
  TVazuzAdIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(2, 2, ie24RGB, 0.0));
  int finished = 0;
  io.OnFinishWork = [&](TObject*) { ++finished; };
  const QString path = fDir.filePath(QStringLiteral("x.out"));
  io.SaveToFile(path, 9999);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(QFile::exists(path));
  TMemoryStream stream;
  io.SaveToStream(&stream, 9999);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(stream.Size(), 0);

  TVazuzAdIO empty;
  EXPECT_THROW(empty.SaveToFile(fDir.filePath(QStringLiteral("e.tstout"))), EIEException);
}

// A PDF is read by its handler and written by the document writer's: by
// name and by stream, the dispatch reaches it.
TEST_F(SaveDispatch, PdfSavedThroughItsHandler) {
  TVazuzAdIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(2, 2, ie24RGB, 0.0));
  const QString path = fDir.filePath(QStringLiteral("page.pdf"));
  io.SaveToFile(path);
  EXPECT_FALSE(io.Aborting()) << io.LastError().toStdString();
  EXPECT_TRUE(outside_tools::ReadFileBytes(path).startsWith("%PDF-1.4\n"));
  if (outside_tools::ToolAvailable(QStringLiteral("qpdf"))) {
    const auto check = outside_tools::RunInstalledTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_TRUE(check.Ok()) << check.Out.toStdString() << check.Err.toStdString();
  }
  TMemoryStream stream;
  io.SaveToStream(&stream, ioPDF);
  EXPECT_FALSE(io.Aborting());
  ASSERT_GT(stream.Size(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 8), "%PDF-1.4");
}

TEST_F(SaveDispatch, PreviewsHandledByTheEvent) {
  TVazuzAdIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(2, 2, ie24RGB, 0.0));
  io.OnDoPreviews = [](TObject*, bool& Handled) { Handled = true; };
  EXPECT_TRUE(io.DoPreviews());
}

}  // namespace
