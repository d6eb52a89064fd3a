// Layers on a PDF page: the page mapping, what each kind draws, that the
// layers stay as they were, and a page judged by qpdf and rendered by
// pdftoppm against our own merge of the same layers.
#include "imaging/documents/pdf_layers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/pdf_builder.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/metadata/io_params.h"
#include "layer_stack_support.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace layer_stack;

TEST(PdfLayers, MappingFitsTheLayersOntoThePaper) {
  struct Case {
    const char* What;
    int32_t PaperW, PaperH, Margin;
    double Scale;
    int32_t OffsetX, OffsetY;
  } cases[] = {
      {"paper twice the size", 400, 200, 0, 2.0, 10, 0},
      {"margin", 420, 220, 10, 2.0, 10, 0},
      {"the narrower side decides", 400, 1000, 0, 400.0 / 190, 10, 0},
      {"paper from the layers", 0, 0, 0, 0.65, 10, 0},
  };
  for (const Case& c : cases) {
    FakeLayerOwner o;
    AddImage(o, Gradient(180, 100));
    AddShape(o, iesRectangle, TRect{-10, 20, 40, 40}, clRed, clNone, 0);
    TIOParams params;
    params.PDF_PaperWidth = c.PaperW, params.PDF_PaperHeight = c.PaperH, params.PDF_PageMargin = c.Margin;
    const TIEPDFLayerMapping m = IEGetPDFMapping(o, params);
    EXPECT_NEAR(m.Scale, c.Scale, 0.01) << c.What;
    EXPECT_EQ(m.Margin, c.Margin) << c.What;
    EXPECT_EQ(m.OffsetX, c.OffsetX) << c.What;
    EXPECT_EQ(m.OffsetY, c.OffsetY) << c.What;
    // The left of the shape lands on the margin.
    EXPECT_NEAR(m.X(-10), c.Margin, 1e-9) << c.What;
  }
}

TEST(PdfLayers, PageHoldsEachKindAndLeavesTheLayersAlone) {
  FakeLayerOwner o;
  AddImage(o, Gradient(120, 80));
  AddShape(o, iesEllipse, TRect{10, 10, 50, 40}, clRed, clBlue, 2);
  auto* poly = o.Add<TIEPolylineLayer>();
  poly->SetPoints({60, 10, 110, 10, 85, 50}, true, iepbBitmap);
  poly->SetRotate(25);
  poly->Update(false);
  const std::vector<TDPoint> before = poly->GetPoints(iepbRange);
  auto* line = o.Add<TIELineLayer>();
  line->SetPointsD({{5, 70}, {100, 75}}, iepbBitmap);
  auto* angle = o.Add<TIEAngleLayer>();
  angle->SetPoints({TPoint{20, 50}, TPoint{20, 75}, TPoint{60, 75}}, iepbBitmap);
  auto* text = o.Add<TIETextLayer>();
  text->SetLayerRect(TRect{30, 52, 118, 78});
  text->SetText(QStringLiteral("Notes"));
  TIOParams params;
  params.PDF_PaperWidth = 240, params.PDF_PaperHeight = 160;
  params.PDF_Compression = ioPDF_LZW;
  TIEPDFBuilder builder;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  EXPECT_EQ(IEAddPageWithLayers(builder, o, params, progress), 0);
  EXPECT_EQ(builder.PageCount(), 1);
  const std::string pdf = pdf_test::Save(builder);
  EXPECT_EQ(poly->Rotate(), 25);
  const std::vector<TDPoint> after = poly->GetPoints(iepbRange);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(before[i].X == after[i].X && before[i].Y == after[i].Y) << i;
  QTemporaryDir dir;
  const QString path = pdf_test::WriteTo(dir, QStringLiteral("layers.pdf"), pdf);
  EXPECT_QPDF_OK(path);
  if (outside_tools::ToolAvailable(QStringLiteral("pdftotext"))) {
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(r.Out.contains("Notes")) << r.Out.toStdString();
  }
  if (outside_tools::ToolAvailable(QStringLiteral("pdfimages"))) {
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_TRUE(r.Out.contains("  120    80  rgb")) << r.Out.toStdString();
  }
}

TEST(PdfLayers, BlankBackgroundAndHiddenLayersAreLeftOut) {
  FakeLayerOwner o;
  AddImage(o, std::make_unique<TIEBitmap>(40, 30, ie24RGB, double(clWhite)));
  AddShape(o, iesRectangle, TRect{5, 5, 20, 20}, clRed, clNone, 0)->SetVisible(false);
  AddShape(o, iesRectangle, TRect{10, 10, 30, 25}, clLime, clNone, 0);
  TIOParams params;
  params.PDF_PaperWidth = 0, params.PDF_PaperHeight = 0;
  TIEPDFBuilder builder;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEAddPageWithLayers(builder, o, params, progress);
  const std::string pdf = pdf_test::Save(builder);
  EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
  QTemporaryDir dir;
  const QString path = pdf_test::WriteTo(dir, QStringLiteral("blank.pdf"), pdf);
  EXPECT_QPDF_OK(path);
  const QImage page = pdf_test::Render(dir, path, 110, QStringLiteral("pdftoppm"));
  if (page.isNull()) GTEST_SKIP() << "pdftoppm not installed";
  // Only the green rectangle: its middle is green, where the red one would
  // have stood is white paper.
  const QRgb mid = page.pixel(page.width() * 20 / 40, page.height() * 17 / 30);
  EXPECT_TRUE(qGreen(mid) > 200 && qRed(mid) < 60) << qRed(mid) << "," << qGreen(mid) << "," << qBlue(mid);
  const QRgb corner = page.pixel(page.width() * 6 / 40, page.height() * 6 / 30);
  EXPECT_TRUE(qRed(corner) > 240 && qGreen(corner) > 240 && qBlue(corner) > 240);
}

TEST(PdfLayers, DocumentRendersLikeOurMerge) {
  FakeLayerOwner o;
  AddImage(o, Gradient(80, 60));
  AddShape(o, iesRectangle, TRect{10, 10, 40, 30}, clRed, clNone, 0);
  AddShape(o, iesEllipse, TRect{44, 4, 74, 34}, clYellow, clNone, 0)->SetOpacity(0.5);
  auto* poly = o.Add<TIEPolylineLayer>();
  poly->SetPoints({8, 40, 60, 40, 34, 56}, true, iepbBitmap);
  poly->SetFillColor(clLime), poly->SetBorderColor(clLime), poly->SetBorderWidth(1);
  AddImage(o, Gradient(12, 10), 62, 44);
  TIOParams params;
  // One point a pixel: pdftoppm at 72 dpi gives the image's own size.
  params.PDF_PaperWidth = 80, params.PDF_PaperHeight = 60;
  params.PDF_Compression = ioPDF_LZW;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layers.pdf"));
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEWriteLayersPDF(path, nullptr, o, params, progress);
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_QPDF_OK(path);
  const QImage page = pdf_test::Render(dir, path, 72, QStringLiteral("pdftoppm"));
  if (page.isNull()) GTEST_SKIP() << "pdftoppm not installed";
  ASSERT_EQ(page.size(), QSize(80, 60));
  std::unique_ptr<TIEBitmap> merged = Flatten(o);
  // Pictures are lossless (LZW) and fills are flat: only antialiased edges
  // differ between the two rasterisers.
  int32_t far = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const TRGB s = merged->GetPixels_ie24RGB(x, y);
      const QRgb d = page.pixel(x, y);
      if (std::abs(qRed(d) - s.r) + std::abs(qGreen(d) - s.g) + std::abs(qBlue(d) - s.b) > 60) ++far;
    }
  EXPECT_LT(far, 80 * 60 / 20);
}

}  // namespace
