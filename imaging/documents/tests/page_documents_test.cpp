// PDF and PostScript documents through the front ends: one-page PDFs of the
// single-image component, documents built page by page from successive
// images, multi-page documents of the multi-image component. pdfinfo,
// pdfimages and qpdf judge the PDFs; Ghostscript counts the PostScript
// pages. The image saved is never changed, and nothing reaches the target
// before the document is complete.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/documents/tests/pdf_test_support.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

void Paint(TIEBitmap& B, int32_t W, int32_t H, TIEPixelFormat Format, int Seed) {
  B.Allocate(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      B.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 9 + Seed), uint8_t(y * 11), uint8_t((x + y) * 5 + Seed * 3)});
  if (Format != ie24RGB) B.SetPixelFormat(Format);
}

QString PdfInfoText(const QString& Path) { return pdf_test::PdfInfo(Path); }

bool HasLine(const QString& Info, const QString& Key, const QString& Value) {
  for (const QString& line : Info.split(QLatin1Char('\n')))
    if (line.startsWith(Key + QLatin1Char(':')) && line.mid(Key.size() + 1).trimmed() == Value) return true;
  return false;
}

TEST(PdfFrontEnd, OnePageFileOfAnyPixelFormatLeavesTheImageAlone) {
  for (const TIEPixelFormat format : {ie24RGB, ie8g, ie1g, ie32RGB}) {
    TIEBitmap bitmap;
    Paint(bitmap, 30, 20, format, 1);
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    io->GetParams()->PDF_Compression = ioPDF_LZW;
    io->GetParams()->PDF_Title = QStringLiteral("Page (one)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.pdf"));
    io->SaveToFilePDF(path);
    EXPECT_FALSE(io->Aborting()) << io->LastError().toStdString();
    EXPECT_EQ(bitmap.PixelFormat(), format);
    EXPECT_EQ(io->GetParams()->FileType, ioPDF);
    EXPECT_QPDF_OK(path);
    if (!outside_tools::ToolAvailable(QStringLiteral("pdfinfo"))) continue;
    const QString info = PdfInfoText(path);
    EXPECT_TRUE(HasLine(info, QStringLiteral("Pages"), QStringLiteral("1"))) << info.toStdString();
    EXPECT_TRUE(HasLine(info, QStringLiteral("Title"), QStringLiteral("Page (one)"))) << info.toStdString();
  }
}

TEST(PdfFrontEnd, DocumentBuiltPageByPage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pages.pdf"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(path, "old contents"));
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->GetParams()->PDF_Compression = ioPDF_LZW;
  io->GetParams()->PDF_Author = QStringLiteral("Writer");
  io->CreatePDFFile(path);
  const int32_t sizes[][2] = {{20, 10}, {40, 30}, {15, 50}};
  for (int i = 0; i < 3; ++i) {
    Paint(bitmap, sizes[i][0], sizes[i][1], i == 1 ? ie8g : ie24RGB, i);
    io->SaveToPDF();
    EXPECT_FALSE(io->Aborting()) << io->LastError().toStdString();
  }
  // Nothing reaches the target before the document is closed.
  EXPECT_EQ(outside_tools::ReadFileBytes(path), QByteArray("old contents"));
  io->ClosePDFFile();
  EXPECT_QPDF_OK(path);
  io->ClosePDFFile();  // nothing in progress: nothing happens
  try {
    io->SaveToPDF();
    ADD_FAILURE() << "a page without a document was accepted";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No PDF document in progress"));
  }
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfinfo"))) GTEST_SKIP() << "pdfinfo not installed";
  const QString info = PdfInfoText(path);
  EXPECT_TRUE(HasLine(info, QStringLiteral("Pages"), QStringLiteral("3"))) << info.toStdString();
  EXPECT_TRUE(HasLine(info, QStringLiteral("Author"), QStringLiteral("Writer"))) << info.toStdString();
  const auto images = pdf_test::ExtractImages(dir, path);
  ASSERT_EQ(images.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(images[size_t(i)].size(), QSize(sizes[i][0], sizes[i][1])) << i;
}

TEST(PdfFrontEnd, DocumentWithoutPagesAndOneLeftOpen) {
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
  const QString open = dir.filePath(QStringLiteral("open.pdf"));
  {
    TIEBitmap bitmap;
    Paint(bitmap, 8, 8, ie24RGB, 0);
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    io->CreatePDFFile(empty);
    io->ClosePDFFile();
    io->CreatePDFFile(open);
    io->SaveToPDF();
  }  // freeing the component completes the open document
  EXPECT_QPDF_OK(empty);
  EXPECT_QPDF_OK(open);
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfinfo"))) GTEST_SKIP() << "pdfinfo not installed";
  // Poppler refuses a document of no pages ("Invalid page count 0"), qpdf
  // checks it above.
  EXPECT_TRUE(HasLine(PdfInfoText(open), QStringLiteral("Pages"), QStringLiteral("1")));
}

TEST(PdfFrontEnd, TargetThatCannotBeWrittenFailsAtCreate) {
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  EXPECT_THROW(io->CreatePDFFile(QStringLiteral("/nonexistent-folder/x.pdf")), Exception);
  EXPECT_THROW(io->CreatePSFile(QStringLiteral("/nonexistent-folder/x.ps")), Exception);
  EXPECT_THROW(io->SaveToPS(), EIEException);
}

// The page count of a PostScript file by Ghostscript; -1 when it is absent.
int GhostscriptPages(const QString& Path) {
  if (!outside_tools::ToolAvailable(QStringLiteral("gs"))) return -1;
  const auto r = outside_tools::RunInstalledTool(
      QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=bbox"), Path});
  return int(QString::fromUtf8(r.Err).count(QStringLiteral("%%BoundingBox")));
}

TEST(PsFrontEnd, DocumentBuiltPageByPage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pages.ps"));
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->CreatePSFile(path);
  for (int i = 0; i < 3; ++i) {
    Paint(bitmap, 16 + i * 4, 12, i == 2 ? ie8g : ie24RGB, i);
    io->SaveToPS();
    EXPECT_FALSE(io->Aborting()) << io->LastError().toStdString();
  }
  EXPECT_EQ(bitmap.PixelFormat(), ie8g);  // converted for the writer on a copy only
  io->ClosePSFile();
  const QByteArray ps = outside_tools::ReadFileBytes(path);
  EXPECT_TRUE(ps.contains("%%Pages: 3")) << ps.left(400).toStdString();
  EXPECT_TRUE(ps.contains("%%Trailer"));
  EXPECT_TRUE(ps.trimmed().endsWith("%%EOF"));
  const int pages = GhostscriptPages(path);
  if (pages < 0) GTEST_SKIP() << "Ghostscript not installed";
  EXPECT_EQ(pages, 3);
}

void AddFrames(TIEMultiBitmap& Frames, int Count) {
  for (int i = 0; i < Count; ++i) {
    TIEBitmap b;
    Paint(b, 10 + i, 8, i % 2 ? ie8g : ie24RGB, i);
    Frames.AppendImage(&b);
  }
}

TEST(MultiPageDocuments, EveryFrameBecomesAPage) {
  TIEMultiBitmap frames;
  AddFrames(frames, 4);
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("frames.pdf"));
  const QString ps = dir.filePath(QStringLiteral("frames.ps"));
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  for (int i = 0; i < 4; ++i) mio->Params(i)->PDF_Compression = ioPDF_LZW;
  mio->Params(0)->PDF_Title = QStringLiteral("Frames");
  mio->SaveToFilePDF(pdf);
  EXPECT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  mio->SaveToFilePS(ps);
  EXPECT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  EXPECT_EQ(frames.GetTIEBitmap(1)->PixelFormat(), ie8g);
  frames.ReleaseBitmap(1, false);
  EXPECT_QPDF_OK(pdf);
  EXPECT_TRUE(outside_tools::ReadFileBytes(ps).contains("%%Pages: 4"));
  // Through the dispatch by file type, into a stream.
  TMemoryStream stream;
  mio->SaveToStream(&stream, ioPDF);
  EXPECT_FALSE(mio->Aborting());
  EXPECT_GT(stream.Size(), 100);
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfinfo"))) GTEST_SKIP() << "pdfinfo not installed";
  const QString info = PdfInfoText(pdf);
  EXPECT_TRUE(HasLine(info, QStringLiteral("Pages"), QStringLiteral("4"))) << info.toStdString();
  EXPECT_TRUE(HasLine(info, QStringLiteral("Title"), QStringLiteral("Frames"))) << info.toStdString();
}

}  // namespace
