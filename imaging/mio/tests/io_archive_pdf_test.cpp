// The single-image component's archive and PDF members: which item or page
// is read, what the parameters say afterwards, the one-item cache, the
// extraction into a folder, and the messages of failures.
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/mio_format_handlers.h"
#include "imaging/mio/tests/pdf_test_support.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace outside_tools;

namespace {

// photos.zip: 0 red.png (8 x 6), 1 notes.txt, 2 sub/blue.bmp (5 x 4),
// 3 inner.zip.
struct TPhotoArchive {
  QTemporaryDir Dir;
  QString Zip;

  TPhotoArchive() {
    const QString src = Dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/sub"));
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    red.save(src + QStringLiteral("/red.png"));
    QImage blue(5, 4, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    blue.save(src + QStringLiteral("/sub/blue.bmp"));
    WriteFileBytes(src + QStringLiteral("/notes.txt"), QByteArray("not an image"));
    WriteFileBytes(src + QStringLiteral("/inner.zip"), QByteArray("PK\x05\x06") + QByteArray(18, '\0'));
    Zip = Dir.filePath(QStringLiteral("photos.zip"));
    RunInstalledTool(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"),
                                                Zip, QStringLiteral("-C"), src, QStringLiteral("red.png"),
                                                QStringLiteral("notes.txt"), QStringLiteral("sub/blue.bmp"),
                                                QStringLiteral("inner.zip")});
  }
  bool Ok() const { return QFile::exists(Zip); }
};

// The colour of the bitmap's first pixel as r, g, b.
std::array<int, 3> FirstPixel(TIEBitmap* B) {
  const auto* p = static_cast<const uint8_t*>(B->Scanline(0));
  return {p[2], p[1], p[0]};
}

}  // namespace

TEST(IOArchive, LoadsTheNamedItemOrTheIndexedOne) {
  TPhotoArchive a;
  if (!a.Ok()) GTEST_SKIP() << "bsdtar is not installed";
  TVazuzAdIO io;
  // The name runs into the archive: that item, whatever the index says.
  const QString named = a.Zip + QStringLiteral("/sub/blue.bmp");
  ASSERT_TRUE(io.LoadFromFileZIP(named, 0, AnsiString())) << io.LastError().toStdString();
  EXPECT_EQ(io.IEBitmap()->Width(), 5);
  EXPECT_EQ(io.IEBitmap()->Height(), 4);
  EXPECT_EQ(io.Params()->Filename, named);
  EXPECT_EQ(io.Params()->FileType, ioBMP);
  EXPECT_EQ(io.Params()->ImageCount(), 4);
  EXPECT_EQ(FirstPixel(io.IEBitmap()), (std::array<int, 3>{0, 0, 255}));

  // Index -1: the parameters' ImageIndex.
  io.Params()->SetImageIndex(0);
  ASSERT_TRUE(io.LoadFromFileZIP(a.Zip, -1, AnsiString())) << io.LastError().toStdString();
  EXPECT_EQ(io.IEBitmap()->Width(), 8);
  EXPECT_EQ(io.Params()->FileType, ioPNG);
  EXPECT_EQ(io.Params()->ImageIndex(), 0);
  EXPECT_EQ(FirstPixel(io.IEBitmap()), (std::array<int, 3>{255, 0, 0}));

  // Loaded again under the same name and index, the item comes from the
  // cache: it is not extracted again, even when the archive changed.
  const QString src = a.Dir.filePath(QStringLiteral("src2"));
  QDir().mkpath(src);
  QImage green(3, 3, QImage::Format_RGB32);
  green.fill(qRgb(0, 255, 0));
  green.save(src + QStringLiteral("/green.png"));
  QFile::remove(a.Zip);
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("zip"),
                                                          QStringLiteral("-cf"), a.Zip, QStringLiteral("-C"), src,
                                                          QStringLiteral("green.png")})
                  .Ok());
  EXPECT_TRUE(io.LoadFromFileZIP(a.Zip, -1, AnsiString()));
  EXPECT_EQ(io.IEBitmap()->Width(), 8);
  EXPECT_EQ(io.Params()->ImageCount(), 1);
  EXPECT_FALSE(io.LoadFromFileZIP(a.Zip, 2, AnsiString())) << "another item is extracted";
  EXPECT_TRUE(io.LastError().startsWith(QStringLiteral("Archive entry index out of range"))) << io.LastError().toStdString();
  EXPECT_TRUE(io.LoadFromFileZIP(a.Zip, 0, AnsiString()));
  EXPECT_EQ(io.IEBitmap()->Width(), 3);

  // A stream is always read afresh and leaves nothing cached: the file's
  // item is extracted again afterwards.
  TMemoryStream m;
  m.LoadFromFile(a.Zip);
  m.SetPosition(0);
  ASSERT_TRUE(io.LoadFromStreamZIP(&m, 0, AnsiString())) << io.LastError().toStdString();
  EXPECT_EQ(io.IEBitmap()->Width(), 3);
  EXPECT_TRUE(io.Params()->Filename.isEmpty());
  QFile::remove(a.Zip);
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("zip"),
                                                          QStringLiteral("-cf"), a.Zip, QStringLiteral("-C"),
                                                          a.Dir.filePath(QStringLiteral("src")), QStringLiteral("red.png")})
                  .Ok());
  ASSERT_TRUE(io.LoadFromFileZIP(a.Zip, 0, AnsiString()));
  EXPECT_EQ(io.IEBitmap()->Width(), 8);
}

TEST(IOArchive, ItemsThatAreNoImagesFailWithTheirReason) {
  TPhotoArchive a;
  if (!a.Ok()) GTEST_SKIP() << "bsdtar is not installed";
  struct Case {
    QString Name;
    int32_t Index;
    const char* Message;
  } cases[] = {
      {a.Zip, 1, "The archive item is not an image that can be read: notes.txt"},
      {a.Zip, 3, "An archive inside an archive is not read: inner.zip"},
      {a.Zip, 9, "Archive entry index out of range: 9 (the archive has 4 entries)"},
      {a.Zip + QStringLiteral("/missing.png"), 0, "No item \"missing.png\" in the archive"},
      {a.Dir.filePath(QStringLiteral("src/red.png")), 0, "Not a readable archive"},
  };
  for (const Case& c : cases) {
    TVazuzAdIO io;
    EXPECT_FALSE(io.LoadFromFileZIP(c.Name, c.Index, AnsiString())) << c.Message;
    EXPECT_TRUE(io.Aborting());
    EXPECT_TRUE(io.LastError().startsWith(QString::fromUtf8(c.Message))) << io.LastError().toStdString();
  }
}

TEST(IOArchive, ExtractsAllItemsOrTheNamedOne) {
  TPhotoArchive a;
  if (!a.Ok()) GTEST_SKIP() << "bsdtar is not installed";
  TVazuzAdIO io;
  const QString all = a.Dir.filePath(QStringLiteral("all"));
  ASSERT_TRUE(io.ExtractFromFileZIP(a.Zip, -1, all, true, AnsiString())) << io.LastError().toStdString();
  EXPECT_EQ(ReadFileBytes(all + QStringLiteral("/sub/blue.bmp")),
            ReadFileBytes(a.Dir.filePath(QStringLiteral("src/sub/blue.bmp"))));
  EXPECT_TRUE(QFile::exists(all + QStringLiteral("/notes.txt")));

  // One index with a name that runs into the archive: the named item.
  const QString one = a.Dir.filePath(QStringLiteral("one"));
  ASSERT_TRUE(io.ExtractFromFileZIP(a.Zip + QStringLiteral("/notes.txt"), 2, one, false, AnsiString()));
  EXPECT_EQ(QDir(one).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});

  // A list of indexes, flat.
  TCardinalArray list{};
  list[0] = 2;
  list[1] = 0;
  const QString two = a.Dir.filePath(QStringLiteral("two"));
  TMemoryStream m;
  m.LoadFromFile(a.Zip);
  m.SetPosition(0);
  int last = -1;
  io.OnProgress = [&](TObject*, int32_t per) { last = per; };
  ASSERT_TRUE(io.ExtractFromStreamZIP(&m, list, 2, two, false, AnsiString())) << io.LastError().toStdString();
  EXPECT_EQ(QDir(two).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("blue.bmp"), QStringLiteral("red.png")}));
  EXPECT_EQ(last, 100);

  list[0] = 77;
  EXPECT_FALSE(io.ExtractFromFileZIP(a.Zip, list, 1, two, false, AnsiString()));
  EXPECT_TRUE(io.LastError().startsWith(QStringLiteral("Archive entry index out of range")));
}

TEST(IOArchive, ParametersOnlyCountTheItems) {
  TPhotoArchive a;
  if (!a.Ok()) GTEST_SKIP() << "bsdtar is not installed";
  TVazuzAdIO io;
  ASSERT_TRUE(io.ParamsFromFile(a.Zip, ioZIPARCHIVE)) << io.LastError().toStdString();
  EXPECT_EQ(io.Params()->ImageCount(), 4);
  EXPECT_EQ(io.IEBitmap()->Width(), 0) << "nothing was extracted";
  EXPECT_EQ(IEGetFileImageCount(a.Zip), 4);
  EXPECT_EQ(IEArchiveFileItemCount(a.Zip + QStringLiteral("/red.png")), 4);
  EXPECT_EQ(IEArchiveFileItemCount(a.Dir.filePath(QStringLiteral("src/notes.txt"))), 0);
}

TEST(IOPdf, RendersThePageOfImageIndexAtTheAskedSize) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
  ASSERT_TRUE(WriteFileBytes(pdf, pdf_test::MakePdf({{200, 100, 1, 0, 0}, {144, 72, 0, 0, 1}, {50, 50, 0, 1, 0}})));
  TVazuzAdIO io;
  io.Params()->SetImageIndex(1);
  ASSERT_TRUE(io.LoadFromFilePDF(pdf, -1, -1, AnsiString())) << io.LastError().toStdString();
  TIOParams* p = io.Params();
  EXPECT_EQ(io.IEBitmap()->Width(), 300);  // 2 inches at 150 dpi
  EXPECT_EQ(io.IEBitmap()->Height(), 150);
  EXPECT_EQ(p->Width(), 300);
  EXPECT_EQ(p->OriginalHeight, 150);
  EXPECT_EQ(p->DpiX(), 150);
  EXPECT_EQ(p->ImageCount(), 3);
  EXPECT_EQ(p->PDF_PaperWidth, 144);
  EXPECT_EQ(p->PDF_PaperHeight, 72);
  EXPECT_EQ(p->PDF_Title, QStringLiteral("Test title"));
  EXPECT_EQ(p->FileType, ioPDF);
  EXPECT_EQ(p->Filename, pdf);
  // The field's blue, inside the page's margin.
  const auto* row = static_cast<const uint8_t*>(io.IEBitmap()->Scanline(75));
  EXPECT_EQ(row[150 * 3], 255);
  EXPECT_EQ(row[150 * 3 + 2], 0);

  TMemoryStream m;
  m.LoadFromFile(pdf);
  m.SetPosition(0);
  io.Params()->SetImageIndex(2);
  ASSERT_TRUE(io.LoadFromStreamPDF(&m, 40, 20, AnsiString()));
  EXPECT_EQ(io.IEBitmap()->Width(), 40);
  EXPECT_EQ(io.IEBitmap()->Height(), 20);
  EXPECT_TRUE(io.Params()->Filename.isEmpty());

  TVazuzAdIO params;
  ASSERT_TRUE(params.ParamsFromFile(pdf, ioPDF)) << params.LastError().toStdString();
  EXPECT_EQ(params.Params()->ImageCount(), 3);
  EXPECT_EQ(params.Params()->Width(), 417);
  EXPECT_EQ(params.Params()->PDF_Title, QStringLiteral("Test title"));
  EXPECT_EQ(params.IEBitmap()->Width(), 0) << "nothing was drawn";
  EXPECT_EQ(IEGetFileImageCount(pdf), 3);
}

TEST(IOPdf, ThePDFLibraryCountsPagesWhenItIsTheEngineAndTheScanOtherwise) {
  const QByteArray three = pdf_test::MakePdf({{100, 100}, {100, 100}, {100, 100}});
  // The page tree root with no blank after its count: the library reads it,
  // the scan of the dictionaries cannot (same length, so the offsets hold).
  QByteArray tight = three;
  ASSERT_TRUE(tight.contains("/Count 3 /Kids ["));
  tight.replace("/Count 3 /Kids [", "/Count 3/Kids  [");
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEImagingEngine configured = settings->PDFEngine();
  const struct {
    const char* What;
    TIEImagingEngine Engine;
    const QByteArray* Bytes;
    int32_t Pages;
  } cases[] = {
      {"library, plain root", ieenDLL, &three, 3},
      {"library, tight root", ieenDLL, &tight, 3},
      {"scan, plain root", ieenNone, &three, 3},
      {"scan, tight root", ieenNone, &tight, 0},
  };
  for (const auto& c : cases) {
    settings->SetPDFEngine(c.Engine);
    TMemoryStream m;
    m.WriteBuffer("xyz", 3);
    m.WriteBuffer(c.Bytes->constData(), c.Bytes->size());
    m.SetPosition(3);
    EXPECT_EQ(IEGetPDFPageCount(&m, String()), c.Pages) << c.What;
    EXPECT_EQ(m.Position(), 3) << c.What;
  }
  settings->SetPDFEngine(configured);
}

TEST(IOPdf, BadDocumentsAndPagesFailWithAMessage) {
  const QByteArray good = pdf_test::MakePdf({{100, 100}});
  struct Case {
    const char* What;
    QByteArray Bytes;
    int32_t Page;
    const char* Message;
  } cases[] = {
      {"no pdf", QByteArray("hello"), 0, "Not a PDF document"},
      {"header only", QByteArray("%PDF-1.4\n"), 0, "The PDF document is damaged and cannot be read"},
      {"page outside", good, 3, "PDF page 3 does not exist (the document has 1 pages)"},
  };
  for (const Case& c : cases) {
    TVazuzAdIO io;
    TMemoryStream m;
    m.WriteBuffer(c.Bytes.constData(), c.Bytes.size());
    m.SetPosition(0);
    io.Params()->SetImageIndex(c.Page);
    EXPECT_FALSE(io.LoadFromStreamPDF(&m, -1, -1, AnsiString())) << c.What;
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastError(), QString::fromUtf8(c.Message)) << c.What << ": " << io.LastError().toStdString();
  }
  TVazuzAdIO io;
  EXPECT_ANY_THROW(io.LoadFromFilePDF(QStringLiteral("/nonexistent/x.pdf"), -1, -1, AnsiString()));
  EXPECT_TRUE(io.Aborting());
}
