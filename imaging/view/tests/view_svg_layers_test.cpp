// An SVG drawing imported into an image view's layers: one layer a drawable
// element above a background of the drawing's size, appending, and the
// view's flattened layers beside rsvg-convert's render of the document.
#include "imaging/view/view_svg_layers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/layer.h"
#include "imaging/view/vazuzad_view.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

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

// A drawing of Count rectangles of one length each, one after another.
String Rectangles(int Count) {
  String svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='400' height='40'>");
  for (int i = 0; i < Count; ++i)
    svg += QStringLiteral("<rect x='%1' y='5' width='3' height='30' fill='#204080'/>").arg(i * 4, 3, 10, QLatin1Char('0'));
  return svg + QStringLiteral("</svg>");
}

// The view's I/O component hears the import's progress with the view as
// sender, from 0 to 100 and each value once; its abort flag, cleared when
// the pass begins, ends the pass where it was set, and the elements read
// before it stay as layers.
TEST(ViewSVGLayers, TheViewsIOHearsTheProgressAndItsAbortEndsThePass) {
  auto view = std::make_unique<TVazuzAdView>();
  TIEViewSVGLayers dest(*view);
  TIESVGParser parser;
  const String svg = Rectangles(100);
  struct TCase {
    const char* Name;
    int32_t AbortAt;  // -1: never
    int32_t Layers, LastHeard;
  };
  // The rectangles fill the text evenly: one aborted at 50 % gets about half.
  const TCase cases[] = {{"whole", -1, 100, 100}, {"aborted at 50 %", 50, 49, 50}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<int32_t> heard;
    TObject* sender = nullptr;
    view->IO()->SetAborting(true);  // left from some earlier work
    view->IO()->OnProgress = [&](TObject* Sender, int32_t Percent) {
      sender = Sender;
      heard.push_back(Percent);
      if (c.AbortAt >= 0 && Percent >= c.AbortAt) view->IO()->SetAborting(true);
    };
    const int32_t added = parser.ParseSVG(svg, &dest, false, false);
    EXPECT_EQ(sender, static_cast<TObject*>(view.get()));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), 0);
    EXPECT_NEAR(heard.back(), c.LastHeard, 1);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_LT(heard[i - 1], heard[i]);
    EXPECT_NEAR(added, c.Layers, 1);
    EXPECT_EQ(view->LayersCount(), added + 1);
    EXPECT_EQ(view->IO()->Aborting(), c.AbortAt >= 0);
  }
  view->IO()->OnProgress = nullptr;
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
