// An SVG drawing imported into an image view's layers: one layer a drawable
// element above a background of the drawing's size, appending, and the
// view's flattened layers beside rsvg-convert's render of the document.
#include "imaging/view/view_svg_layers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer.h"
#include "imaging/view/vazuzad_view.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

const String kDrawing = QStringLiteral(
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='80'>"
    "<rect x='0' y='0' width='100' height='80' fill='#ffffff'/>"
    "<rect x='8' y='6' width='40' height='30' fill='#c02020'/>"
    "<circle cx='70' cy='30' r='18' fill='#2080c0'/>"
    "<polygon points='10,70 50,45 90,70' fill='#30a040'/>"
    "<line x1='5' y1='76' x2='95' y2='76' stroke='#000000' stroke-width='2'/>"
    "</svg>");

TEST(ViewSVGLayers, ElementsBecomeTheViewsLayers) {
  auto view = std::make_unique<TVazuzAdView>();
  view->resize(200, 160);
  // Something to be replaced: a layer from before.
  view->LayersAdd(ielkShape, 1, 1, 5, 5);
  TIEViewSVGLayers dest(*view);
  TIESVGParser parser;
  ASSERT_EQ(parser.ParseSVG(kDrawing, &dest, false, true), 5) << parser.LastError.toStdString();
  ASSERT_EQ(view->LayersCount(), 6);  // the background and one layer an element
  EXPECT_EQ(view->IEBitmap()->Width(), 100);
  EXPECT_EQ(view->IEBitmap()->Height(), 80);
  const TIELayerKind kinds[] = {ielkShape, ielkShape, ielkShape, ielkPolyline, ielkLine};
  for (int32_t i = 1; i < 6; ++i) {
    EXPECT_EQ(view->GetLayer(i)->Kind(), kinds[i - 1]) << i;
    EXPECT_EQ(view->GetLayer(i)->Owner(), view.get()) << i;
  }
  EXPECT_TRUE(view->LayersCropped());
  // Appended, the layers there stay.
  ASSERT_EQ(parser.ParseSVG(kDrawing, &dest, true, false), 5);
  EXPECT_EQ(view->LayersCount(), 11);
}

TEST(ViewSVGLayers, FlattenedLayersLookLikeRsvgConvertsRender) {
  if (!outside_tools::ToolAvailable(QStringLiteral("rsvg-convert"))) GTEST_SKIP() << "rsvg-convert not installed";
  auto view = std::make_unique<TVazuzAdView>();
  TIEViewSVGLayers dest(*view);
  TIESVGParser parser;
  ASSERT_EQ(parser.ParseSVG(kDrawing, &dest, false, false), 5) << parser.LastError.toStdString();
  TIEBitmap merged;
  view->LayersSaveMergedTo(merged);
  ASSERT_EQ(merged.Width(), 100);
  ASSERT_EQ(merged.Height(), 80);

  QTemporaryDir dir;
  const QString svg = dir.filePath(QStringLiteral("d.svg")), png = dir.filePath(QStringLiteral("d.png"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(svg, kDrawing.toUtf8()));
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, svg});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  const QImage render = QImage(png).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(render.size(), QSize(100, 80));
  // Layers sit on whole pixels and another rasteriser smooths their edges:
  // the edges differ, the areas agree.
  int32_t far = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const TRGB s = merged.GetPixels_ie24RGB(x, y);
      const QRgb d = render.pixel(x, y);
      if (std::abs(qRed(d) - s.r) + std::abs(qGreen(d) - s.g) + std::abs(qBlue(d) - s.b) > 60) ++far;
    }
  EXPECT_LT(far, 100 * 80 / 20);
  // The red box is where the drawing has it.
  EXPECT_EQ(merged.GetPixels_ie24RGB(28, 20), (TRGB{0x20, 0x20, 0xC0}));
}

}  // namespace
