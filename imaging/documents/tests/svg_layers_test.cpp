// Layers as SVG: what each kind writes, that writing changes no layer, and a
// stack of layers judged by xmllint and rendered by rsvg-convert against our
// own merge of the same layers.
#include "imaging/documents/svg_layers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/streams.h"
#include "layer_stack_support.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

using namespace layer_stack;

std::string S(const String& T) { return T.toStdString(); }

TEST(SvgLayers, EachKindWritesItsElements) {
  FakeLayerOwner o;
  auto* plain = AddImage(o, std::make_unique<TIEBitmap>(8, 6, ie24RGB, 0.0));
  plain->Bitmap()->Fill(TRGBA{0x80, 0x80, 0x80, 255});
  auto* picture = AddImage(o, Gradient(8, 6));
  auto* shape = AddShape(o, iesEllipse, TRect{10, 20, 50, 40}, clRed, clBlue, 2);
  auto* hidden = AddShape(o, iesRectangle, TRect{0, 0, 10, 10}, clNone, clNone, 0);
  auto* line = o.Add<TIELineLayer>();
  line->SetPointsD({{5, 6}, {40, 30}}, iepbBitmap);
  auto* poly = o.Add<TIEPolylineLayer>();
  poly->SetPoints({0, 0, 30, 0, 15, 20}, true, iepbBitmap);
  auto* angle = o.Add<TIEAngleLayer>();
  angle->SetPoints({TPoint{0, 0}, TPoint{0, 60}, TPoint{80, 60}}, iepbBitmap);
  auto* text = o.Add<TIETextLayer>();
  text->SetLayerRect(TRect{0, 0, 200, 50});
  text->SetText(QStringLiteral("Tom & Jerry"));

  struct Case {
    const char* What;
    TIELayer* Layer;
    std::vector<const char*> Holds, Lacks;
  } cases[] = {
      {"single colour image", plain, {"<rect", "fill=\"#808080\""}, {"<image"}},
      {"picture", picture, {"<image", "data:image/png;base64,"}, {"<rect"}},
      {"ellipse", shape, {"<ellipse", "cx=\"30px\"", "stroke=\"#0000FF\"", "fill=\"#FF0000\""}, {}},
      {"line", line, {"<line x1=\"5\" y1=\"6\" x2=\"40\" y2=\"30\""}, {}},
      {"polyline", poly, {"<polygon points="}, {}},
      {"angle", angle, {"<line x1=\"0\" y1=\"60\" x2=\"0\" y2=\"0\"", "<line x1=\"0\" y1=\"60\" x2=\"80\" y2=\"60\""}, {}},
      {"text", text, {"<text", "Tom &amp; Jerry"}, {}},
  };
  for (const Case& c : cases) {
    const std::string svg = S(IELayerAsSVG(*c.Layer, 8));
    for (const char* h : c.Holds) EXPECT_NE(svg.find(h), std::string::npos) << c.What << ": " << h << " in " << svg;
    for (const char* l : c.Lacks) EXPECT_EQ(svg.find(l), std::string::npos) << c.What << ": " << l << " in " << svg;
  }
  EXPECT_EQ(S(IELayerAsSVG(*hidden, 8)), "");
  // A turned single-colour picture keeps its picture.
  plain->SetRotate(10);
  EXPECT_NE(S(IELayerAsSVG(*plain, 8)).find("<image"), std::string::npos);
  // A link wraps the whole layer; the name gives the id, the hint the title.
  shape->SetURL(QStringLiteral("https://example.org/?a=1&b=2"));
  shape->SetName(QStringLiteral("oval")), shape->SetHint(QStringLiteral("an oval"));
  const std::string linked = S(IELayerAsSVG(*shape, 8));
  EXPECT_EQ(linked.rfind("<a href=\"https://example.org/?a=1&amp;b=2\"><ellipse id=\"oval\"", 0), 0u) << linked;
  EXPECT_NE(linked.find("<title>an oval</title>"), std::string::npos);
  EXPECT_TRUE(linked.ends_with("</a>"));
}

TEST(SvgLayers, SettingFromAnElementChecksTheKind) {
  FakeLayerOwner o;
  auto* shape = AddShape(o, iesRectangle, TRect{0, 0, 10, 10}, clWhite, clBlack, 1);
  auto* poly = o.Add<TIEPolylineLayer>();
  auto* angle = o.Add<TIEAngleLayer>();
  auto* text = o.Add<TIETextLayer>();
  struct Case {
    TIELayer* Layer;
    const char* Svg;
    const char* Message;
  } cases[] = {
      {poly, "<ellipse cx='5' cy='5' rx='3' ry='2'/>", "Rect and ellipse tags must be assigned to a TIEShapeLayer"},
      {shape, "<path d='M0 0 L 5 5'/>", "Path, Polygon and Polyline tags must be assigned to a TIEPolylineLayer"},
      {text, "<image x='0' y='0' width='4' height='4'/>", "Image tags must be assigned to a TIEImageLayer"},
      {shape, "<g><rect width='4' height='4'/></g>", "Cannot assign this tag type to a layer"},
      {text, "<!-- a comment only -->", "Tag not found"},
      {angle, "<line x1='0' y1='0' x2='5' y2='5'/>", "Cannot assign tags to an angle layer"},
      {shape, "<rect x='0' y='0' width='0' height='4' fill='red'/>", "Unable to read this SVG Tag"},
      {shape, "<rect x='0' y='0' width='20000' height='4' fill='red'/>", "Layer exceeds maximum size"},
  };
  for (const Case& c : cases) {
    try {
      IESetLayerAsSVG(*c.Layer, QString::fromLatin1(c.Svg));
      ADD_FAILURE() << c.Svg << ": no exception";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message)) << c.Svg;
    }
  }
  // Nothing to set changes nothing.
  IESetLayerAsSVG(*shape, String());
  EXPECT_EQ(shape->LayerRect().Right, 10);
}

TEST(SvgLayers, ExportedElementsSetALayerOfTheSameKind) {
  FakeLayerOwner o;
  auto* source = AddShape(o, iesEllipse, TRect{12, 8, 52, 38}, clRed, clBlue, 3);
  source->SetOpacity(0.5);
  auto* target = AddShape(o, iesRectangle, TRect{0, 0, 5, 5}, clWhite, clBlack, 1);
  target->SetName(QStringLiteral("kept"));
  IESetLayerAsSVG(*target, IELayerAsSVG(*source, 8));
  EXPECT_EQ(target->Shape(), iesEllipse);
  EXPECT_EQ(target->FillColor(), clRed);
  EXPECT_EQ(target->BorderColor(), clBlue);
  EXPECT_EQ(target->BorderWidth(), 3);
  EXPECT_NEAR(target->Opacity(), 0.5, 0.01);
  const TRect r = target->LayerRect();
  EXPECT_TRUE(std::abs(r.Left - 12) <= 1 && std::abs(r.Top - 8) <= 1 && std::abs(r.Right - 52) <= 1 &&
              std::abs(r.Bottom - 38) <= 1)
      << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  EXPECT_EQ(target->Name(), QStringLiteral("kept"));
  // A line and a picture.
  auto* line = o.Add<TIELineLayer>();
  IESetLayerAsSVG(*line, QStringLiteral("<line x1='3' y1='4' x2='30' y2='40' stroke='lime' stroke-width='2'/>"));
  EXPECT_EQ(line->GetPoint(1, iepbBitmap).X, 30);
  EXPECT_EQ(line->BorderColor(), clLime);
  auto* picture = AddImage(o, Gradient(20, 10));
  auto* copy = AddImage(o, std::make_unique<TIEBitmap>(2, 2, ie24RGB, 0.0));
  IESetLayerAsSVG(*copy, IELayerAsSVG(*picture, 8));
  ASSERT_EQ(copy->Bitmap()->Width(), 20);
  EXPECT_TRUE(copy->Bitmap()->GetPixels_ie24RGB(7, 5) == picture->Bitmap()->GetPixels_ie24RGB(7, 5));
}

TEST(SvgLayers, TextAngleSnapsToQuarterTurnsWhenFormatted) {
  struct Case {
    double Rotate;
    const char* Transform;
  } cases[] = {{50, "rotate(-90 "}, {44, nullptr}, {136, "rotate(-180 "}};
  for (const Case& c : cases) {
    FakeLayerOwner o;
    auto* t = o.Add<TIETextLayer>();
    t->SetLayerRect(TRect{0, 0, 100, 40});
    t->SetText(QStringLiteral("x"));
    t->SetEnableFormatting(true);
    t->SetRotate(c.Rotate);
    const std::string svg = S(IELayerAsSVG(*t, 8));
    if (c.Transform)
      EXPECT_NE(svg.find(c.Transform), std::string::npos) << c.Rotate << ": " << svg;
    else
      EXPECT_EQ(svg.find("rotate("), std::string::npos) << c.Rotate << ": " << svg;
  }
}

TEST(SvgLayers, ExportingLeavesTheLayersAsTheyWere) {
  FakeLayerOwner o;
  auto* poly = o.Add<TIEPolylineLayer>();
  poly->SetPoints({0, 0, 40, 0, 40, 30, 0, 30}, true, iepbBitmap);
  poly->SetRotate(30);
  poly->Update(false);
  const std::vector<TDPoint> before = poly->GetPoints(iepbRange);
  const std::string svg = S(IELayerAsSVG(*poly, 8));
  EXPECT_NE(svg.find("<polygon"), std::string::npos) << svg;
  EXPECT_EQ(poly->Rotate(), 30);
  const std::vector<TDPoint> after = poly->GetPoints(iepbRange);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(before[i].X == after[i].X && before[i].Y == after[i].Y) << i;
}

TEST(SvgLayers, NothingVisibleWritesNothing) {
  FakeLayerOwner o;
  AddImage(o, std::make_unique<TIEBitmap>(1, 1, ie24RGB, 0.0));
  AddShape(o, iesRectangle, TRect{0, 0, 10, 10}, clRed, clNone, 0)->SetVisible(false);
  TMemoryStream stream;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEWriteSVGLayersDocument(String(), &stream, o, 8, String(), progress);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(stream.Size(), 0);
}

TEST(SvgLayers, DocumentRendersLikeOurMerge) {
  FakeLayerOwner o;
  AddImage(o, Gradient(80, 60));
  AddShape(o, iesRectangle, TRect{10, 10, 40, 30}, clRed, clBlue, 2);
  AddShape(o, iesEllipse, TRect{44, 4, 74, 34}, clYellow, clNone, 0)->SetOpacity(0.5);
  auto* poly = o.Add<TIEPolylineLayer>();
  poly->SetPoints({8, 40, 60, 40, 34, 56}, true, iepbBitmap);
  poly->SetFillColor(clLime), poly->SetBorderColor(clBlack), poly->SetBorderWidth(1);
  auto* stamp = AddImage(o, Gradient(12, 10));
  stamp->SetPosX(62), stamp->SetPosY(44);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layers.svg"));
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEWriteSVGLayersDocument(path, nullptr, o, 8, QStringLiteral("Layers"), progress);
  ASSERT_FALSE(aborting);
  const QByteArray svg = outside_tools::ReadFileBytes(path);
  EXPECT_TRUE(svg.contains("viewBox=\"0 0 80 60\"")) << svg.left(300).toStdString();
  if (outside_tools::ToolAvailable(QStringLiteral("xmllint"))) {
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
  }
  if (!outside_tools::ToolAvailable(QStringLiteral("rsvg-convert"))) GTEST_SKIP() << "rsvg-convert not installed";
  const QString png = dir.filePath(QStringLiteral("render.png"));
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, path});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  const QImage render = QImage(png).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(render.size(), QSize(80, 60));
  std::unique_ptr<TIEBitmap> merged = Flatten(o);
  ASSERT_EQ(merged->Width(), 80);
  ASSERT_EQ(merged->Height(), 60);
  // The two rasterisers differ only along edges: coverage is rounded apart,
  // and SVG strokes a border centred on the outline where our renderer keeps
  // it inside, a ring of one pixel round each bordered shape (about a
  // twentieth of this drawing). Everywhere else the pixels agree.
  double total = 0;
  int32_t far = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const TRGB s = merged->GetPixels_ie24RGB(x, y);
      const QRgb d = render.pixel(x, y);
      const int diff = std::abs(qRed(d) - s.r) + std::abs(qGreen(d) - s.g) + std::abs(qBlue(d) - s.b);
      total += diff;
      if (diff > 60) ++far;
    }
  EXPECT_LT(total / (80 * 60), 30.0);
  EXPECT_LT(far, 80 * 60 / 10) << "pixels far apart";
}

}  // namespace
