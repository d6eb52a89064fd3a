// The I/O component of a view with layers saves SVG and PDF documents, and
// pages of a PDF document in progress, of the layers themselves, not of the
// merged picture: xmllint, rsvg-convert, qpdf, pdfinfo, pdfimages and
// pdftoppm judge what is written, and the view's image is left as it was.
#include "imaging/view/layer_file.h"

#include "imaging/documents/tests/pdf_test_support.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include "imaging/view/tests/layer_test_picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

namespace {

constexpr int32_t kW = 64, kH = 48;

// A background, a picture layer and a flat blue ellipse.
std::unique_ptr<TVazuzAdView> View(bool WithLayers) {
  auto v = std::make_unique<TVazuzAdView>();
  v->resize(kW, kH);
  v->IEBitmap()->Assign(LayerTestPicture(kW, kH, 10).get());
  v->Update();
  if (WithLayers) {
    v->LayersAddEx(ielkImage, 4, 3, 0, 0, LayerTestPicture(20, 12, 90).release(), false, false, false);
    const int32_t s = v->LayersAdd(ielkShape, 30, 20, 26, 20);
    v->GetLayer(s)->SetFillColor(TColor(0xCC6633));
    v->GetLayer(s)->SetBorderColor(clNone);
  }
  // One point a pixel: the page has the image's own size.
  v->IO()->Params()->PDF_PaperWidth = kW, v->IO()->Params()->PDF_PaperHeight = kH;
  v->IO()->Params()->PDF_Compression = ioPDF_LZW;
  return v;
}

QByteArray Bytes(TIEBitmap& B) {
  QByteArray out;
  for (int32_t y = 0; y < B.Height(); ++y)
    out.append(static_cast<const char*>(B.Scanline(y)), qsizetype(B.RowLen()));
  return out;
}

// A render of what was saved against the view's own merge of its layers:
// flat fills and unscaled pictures, so only antialiased edges may differ.
void ExpectLooksLikeTheMerge(const QImage& Render, TVazuzAdView& V) {
  TIEBitmap merged;
  V.LayersSaveMergedTo(merged);
  ASSERT_EQ(Render.size(), QSize(merged.Width(), merged.Height()));
  int32_t far = 0;
  for (int y = 0; y < Render.height(); ++y)
    for (int x = 0; x < Render.width(); ++x) {
      const TRGB s = merged.GetPixels_ie24RGB(x, y);
      const QRgb d = Render.pixel(x, y);
      if (std::abs(qRed(d) - s.r) + std::abs(qGreen(d) - s.g) + std::abs(qBlue(d) - s.b) > 60) ++far;
    }
  EXPECT_LT(far, merged.Width() * merged.Height() / 20);
}

// Drawings and layer files load through a step of their own,
// without a stream reader; they count as readable all the same (the
// programs offer and preview only what counts).
TEST(ViewDocumentSaves, FormatsLoadedByTheirOwnStepCountAsReadable) {
  for (const char* name : {"a.svg", "a.lyr", "a.ien"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IECanReadFile(QString::fromLatin1(name), false));
  }
}

TEST(ViewDocumentSaves, SvgHoldsTheLayers) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layers.svg"));
  auto v = View(true);
  const QByteArray before = Bytes(*v->IEBitmap());
  v->IO()->SaveToFileSVG(path);
  ASSERT_FALSE(v->IO()->Aborting()) << v->IO()->LastError().toStdString();
  EXPECT_EQ(Bytes(*v->IEBitmap()), before);
  EXPECT_EQ(v->LayersCount(), 3);
  const QByteArray svg = outside_tools::ReadFileBytes(path);
  // Two pictures and a shape, where the merged picture would be one image.
  EXPECT_EQ(svg.count("<image"), 2) << svg.left(400).toStdString();
  EXPECT_TRUE(svg.contains("<ellipse")) << svg.toStdString();

  // The stream form writes the same layers.
  TMemoryStream stream;
  v->IO()->SaveToStreamSVG(&stream);
  ASSERT_FALSE(v->IO()->Aborting()) << v->IO()->LastError().toStdString();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stream.Memory()), qsizetype(stream.Size())).count("<image"), 2);

  if (outside_tools::ToolAvailable(QStringLiteral("xmllint"))) {
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
  } else {
    std::cout << "xmllint not installed: the XML check is skipped\n";
  }
  if (!outside_tools::ToolAvailable(QStringLiteral("rsvg-convert"))) GTEST_SKIP() << "rsvg-convert not installed";
  const QString png = dir.filePath(QStringLiteral("render.png"));
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, path});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  ExpectLooksLikeTheMerge(QImage(png).convertToFormat(QImage::Format_RGB888), *v);
}

TEST(ViewDocumentSaves, PdfHoldsTheLayersAndOneLayerIsTheImagePage) {
  struct TCase {
    const char* What;
    bool WithLayers;
    size_t Images;  // image objects in the document
  };
  const TCase cases[] = {{"three layers", true, 2}, {"the image alone", false, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layers.pdf"));
    auto v = View(c.WithLayers);
    const QByteArray before = Bytes(*v->IEBitmap());
    v->IO()->SaveToFilePDF(path);
    ASSERT_FALSE(v->IO()->Aborting()) << v->IO()->LastError().toStdString();
    EXPECT_EQ(Bytes(*v->IEBitmap()), before);
    EXPECT_QPDF_OK(path);
    if (outside_tools::ToolAvailable(QStringLiteral("pdfimages")))
      EXPECT_EQ(pdf_test::ExtractImages(dir, path).size(), c.Images);
    else
      std::cout << "pdfimages not installed: the image count is skipped\n";
    // The image page's own rendering is judged by the page document tests.
    if (!c.WithLayers) continue;
    const QImage page = pdf_test::Render(dir, path, 72, QStringLiteral("pdftoppm"));
    if (page.isNull()) {
      std::cout << "pdftoppm not installed: the rendering check is skipped\n";
      continue;
    }
    ExpectLooksLikeTheMerge(page, *v);
  }
}

// Each page added to a PDF document in progress holds the view's layers.
TEST(ViewDocumentSaves, PdfDocumentPagesHoldTheLayers) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pages.pdf"));
  auto layered = View(true);
  const QByteArray before = Bytes(*layered->IEBitmap());
  layered->IO()->CreatePDFFile(path);
  layered->IO()->SaveToPDF();
  layered->IO()->SaveToPDF();
  layered->IO()->ClosePDFFile();
  ASSERT_FALSE(layered->IO()->Aborting()) << layered->IO()->LastError().toStdString();
  EXPECT_EQ(Bytes(*layered->IEBitmap()), before);
  EXPECT_QPDF_OK(path);
  if (outside_tools::ToolAvailable(QStringLiteral("pdfinfo"))) {
    EXPECT_TRUE(pdf_test::PdfInfo(path).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))))
        << pdf_test::PdfInfo(path).toStdString();
  }
  if (outside_tools::ToolAvailable(QStringLiteral("pdfimages"))) {
    EXPECT_EQ(pdf_test::ExtractImages(dir, path).size(), 4u);  // two pictures a page
  }
  const QImage page = pdf_test::Render(dir, path, 72, QStringLiteral("pdftoppm"), 2);
  if (page.isNull()) GTEST_SKIP() << "pdftoppm not installed";
  ExpectLooksLikeTheMerge(page, *layered);
}

}  // namespace
