// Reading an SVG drawing as layers: the layer kind and place each element
// gets, what is refused, and a drawing flattened from its layers against
// rsvg-convert's render of the same document.
#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/svg_import.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/tests/fake_layer_owner.h"
#include "imaging/layers/text_layer.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

std::string S(const String& T) { return T.toStdString(); }

String Doc(const char* Body, int W = 100, int H = 80) {
  return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">%3</svg>")
      .arg(W)
      .arg(H)
      .arg(QString::fromUtf8(Body));
}

TEST(SvgImportLayers, EachElementBecomesALayerOfItsKind) {
  struct Case {
    const char* What;
    const char* Body;
    TIELayerKind Kind;
    TRect Rect;  // {0,0,0,0}: not checked
    TColor Fill, Border;
  } cases[] = {
      {"rect", "<rect x='10' y='20' width='30' height='15' fill='#ff0000' stroke='blue' stroke-width='2'/>",
       ielkShape, TRect{10, 20, 40, 35}, clRed, clBlue},
      {"circle", "<circle cx='50' cy='40' r='10' fill='lime' stroke='none'/>", ielkShape, TRect{40, 30, 60, 50}, clLime,
       clNone},
      {"scaled group", "<g transform='translate(5 5) scale(2)'><ellipse cx='10' cy='10' rx='5' ry='3' fill='red'/></g>",
       ielkShape, TRect{15, 19, 35, 31}, clRed, clNone},
      {"turned rect", "<rect x='10' y='10' width='20' height='20' fill='red' transform='rotate(30 20 20)'/>",
       ielkPolyline, TRect{}, clRed, clNone},
      {"line", "<line x1='5' y1='6' x2='60' y2='40' stroke='black' stroke-width='3'/>", ielkLine, TRect{}, clNone,
       clBlack},
      {"polygon", "<polygon points='10,10 50,10 30,40' fill='blue'/>", ielkPolyline, TRect{10, 10, 50, 40}, clBlue,
       clNone},
      {"path with a curve", "<path d='M10 10 C 20 0, 40 0, 50 10 Z' fill='red'/>", ielkPolyline, TRect{}, clRed,
       clNone},
      {"gradient fill",
       "<defs><linearGradient id='g'><stop offset='0' stop-color='#00ff00'/><stop offset='1' "
       "stop-color='#0000ff'/></linearGradient></defs><rect x='0' y='0' width='10' height='10' fill='url(#g)'/>",
       ielkShape, TRect{0, 0, 10, 10}, clLime, clNone},
      {"text", "<text x='10' y='30' font-size='20' fill='red'>Hello</text>", ielkText, TRect{}, clNone, clNone},
  };
  for (const Case& c : cases) {
    FakeLayerOwner o;
    TIESVGParser parser;
    std::vector<std::unique_ptr<TIELayer>> layers;
    ASSERT_TRUE(parser.ParseSVGTextToLayers(Doc(c.Body), &o, layers)) << c.What << ": " << S(parser.LastError);
    ASSERT_EQ(layers.size(), 1u) << c.What;
    TIELayer& l = *layers[0];
    EXPECT_EQ(l.Kind(), c.Kind) << c.What;
    EXPECT_EQ(l.Owner(), &o) << c.What;
    if (c.Rect.Right != 0) {
      const TRect r = l.LayerRect();
      EXPECT_TRUE(std::abs(r.Left - c.Rect.Left) <= 1 && std::abs(r.Top - c.Rect.Top) <= 1 &&
                  std::abs(r.Right - c.Rect.Right) <= 1 && std::abs(r.Bottom - c.Rect.Bottom) <= 1)
          << c.What << ": " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
    if (c.Kind == ielkText) {
      auto& t = static_cast<TIETextLayer&>(l);
      EXPECT_EQ(t.Text(), QStringLiteral("Hello"));
      EXPECT_EQ(t.Font()->Color, clRed);
      EXPECT_NEAR(t.PosX(), 10, 1);
      EXPECT_LT(t.PosY(), 30);
      continue;
    }
    if (c.Kind != ielkLine) {
      EXPECT_EQ(l.FillColor(), c.Fill) << c.What;
    }
    EXPECT_EQ(l.BorderColor(), c.Border) << c.What;
  }
}

TEST(SvgImportLayers, RefusalsAddNothing) {
  struct Case {
    const char* What;
    String Svg;
    const char* Message;  // null: false with a reason
  } cases[] = {
      {"not svg", QStringLiteral("<html/>"), nullptr},
      {"nothing drawable", Doc("<desc>x</desc>"), nullptr},
      {"too wide", Doc("<rect x='0' y='0' width='20000' height='5' fill='red'/>"), "Layer exceeds maximum size"},
  };
  for (const Case& c : cases) {
    FakeLayerOwner o;
    TIESVGParser parser;
    std::vector<std::unique_ptr<TIELayer>> layers;
    if (c.Message) {
      try {
        parser.ParseSVGTextToLayers(c.Svg, &o, layers);
        ADD_FAILURE() << c.What << ": no exception";
      } catch (const EIEException& e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message)) << c.What;
      }
    } else {
      EXPECT_FALSE(parser.ParseSVGTextToLayers(c.Svg, &o, layers)) << c.What;
      EXPECT_FALSE(parser.LastError.isEmpty()) << c.What;
    }
    EXPECT_TRUE(layers.empty()) << c.What;
  }
  // A use cycle ends: the element is made once per reachable use.
  FakeLayerOwner o;
  TIESVGParser parser;
  std::vector<std::unique_ptr<TIELayer>> layers;
  EXPECT_TRUE(parser.ParseSVGTextToLayers(
      Doc("<g id='a'><rect width='5' height='5' fill='red'/><use href='#b'/></g><g id='b'><use href='#a'/></g>"), &o,
      layers));
  EXPECT_LT(layers.size(), 40u);
}

TEST(SvgImportLayers, FlattenedLayersRenderLikeRsvg) {
  const String svg = Doc(
      "<rect x='0' y='0' width='100' height='80' fill='#e0e0f0'/>"
      "<rect x='10' y='10' width='40' height='25' fill='#c03020'/>"
      "<circle cx='70' cy='30' r='18' fill='#2080c0' opacity='0.6'/>"
      "<polygon points='10,70 50,45 90,70' fill='#30a040'/>"
      "<g transform='rotate(20 75 65)'><rect x='65' y='55' width='20' height='12' fill='#f0c000'/></g>");
  FakeLayerOwner o;
  TIESVGParser parser;
  std::vector<std::unique_ptr<TIELayer>> layers;
  ASSERT_TRUE(parser.ParseSVGTextToLayers(svg, &o, layers)) << S(parser.LastError);
  ASSERT_EQ(layers.size(), 5u);
  FakeLayerOwner scratch;
  auto* acc = scratch.Add<TIEImageLayer>();
  acc->Clear(clWhite, 100, 80);
  for (auto& l : layers) {
    TIEBitmap dest;
    IEMergeLayers(acc, l.get(), nullptr, dest, rfNone, clWhite, false, true);
    acc->SetBitmapEx(dest);
  }
  if (!outside_tools::ToolAvailable(QStringLiteral("rsvg-convert"))) GTEST_SKIP() << "rsvg-convert not installed";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("d.svg")), png = dir.filePath(QStringLiteral("d.png"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(path, svg.toUtf8()));
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, path});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  const QImage render = QImage(png).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(render.size(), QSize(100, 80));
  TIEBitmap* merged = acc->Bitmap();
  ASSERT_EQ(merged->Width(), 100);
  // Layers are placed on whole pixels and antialiased by another
  // rasteriser: edges differ, areas agree.
  int32_t far = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const TRGB s = merged->GetPixels_ie24RGB(x, y);
      const QRgb d = render.pixel(x, y);
      if (std::abs(qRed(d) - s.r) + std::abs(qGreen(d) - s.g) + std::abs(qBlue(d) - s.b) > 60) ++far;
    }
  EXPECT_LT(far, 100 * 80 / 20);
}

}  // namespace
