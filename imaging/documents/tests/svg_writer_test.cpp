// The SVG writer: exact element text of each builder, escaping and opacity
// texts, what is left out when nothing is visible, and whole documents
// judged by xmllint and rendered by rsvg-convert against the source image.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_outlines.h"
#include "imaging/documents/svg_writer.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

std::string S(const String& T) { return T.toStdString(); }

TEST(SvgWriter, EscapedText) {
  struct Case {
    String In;
    const char* Out;
  };
  const Case cases[] = {
      {QStringLiteral("a&b"), "a&amp;b"},
      {QStringLiteral("<\"'>"), "&lt;&quot;&apos;&gt;"},
      {QStringLiteral("90\u00B0"), "90&#176;"},
      {QStringLiteral("\u20AC \u4E2D"), "&#x20AC; &#x4E2D;"},
      {QStringLiteral("caf\u00E9"), "caf\xC3\xA9"},  // a character below 256 stays itself
      {QString::fromUtf8("\xF0\x9F\x98\x80"), "&#x1F600;"},
      // XML cannot hold these at all.
      {QString(QChar(1)) + QStringLiteral("x") + QChar(0xFFFE) + QChar(0xD800), "x"},
      {QStringLiteral("line\nnext\ttab"), "line\nnext\ttab"},
  };
  for (const Case& c : cases) EXPECT_EQ(IESVGEscape(c.In).toUtf8().toStdString(), std::string(c.Out));
}

TEST(SvgWriter, OpacityTexts) {
  struct Case {
    double Opacity;
    const char* Text;
  };
  const Case cases[] = {{128, "0.5"}, {200, "0.78"}, {255, "1"}, {0.5, "0.5"}, {0.05, "0.05"}, {0.25, "0.25"}};
  for (const Case& c : cases) EXPECT_EQ(S(IESVGOpacityText(c.Opacity)), c.Text) << c.Opacity;
  const QChar old = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = QLatin1Char(',');
  EXPECT_EQ(S(IESVGOpacityText(0.5)), "0.5");
  FormatSettings.DecimalSeparator = old;
  // Opaque writes no attribute.
  EXPECT_EQ(S(IECreateSVGLine({0, 0}, {1, 1}, 1, clRed, 1, {}, {})).find("opacity"), std::string::npos);
}

TEST(SvgWriter, Builders) {
  struct Case {
    const char* Name;
    String Got;
    const char* Expected;
  };
  const std::vector<TDPoint> tri{{0, 0}, {10.5, 0}, {11.5, 20}};
  std::vector<TIEPointFormat> formats(4);
  formats[0].Action = iepaMoveTo;
  formats[1].Action = iepaBezierCurveTo;
  formats[1].CurveX1 = 1, formats[1].CurveY1 = 2, formats[1].CurveX2 = 3, formats[1].CurveY2 = 4;
  formats[2].Action = iepaQuadraticCurveTo;
  formats[2].CurveX1 = 5, formats[2].CurveY1 = 6;
  formats[3].Action = iepaArcTo;
  formats[3].CurveX1 = 7, formats[3].CurveY1 = 8, formats[3].CurveX2 = 30, formats[3].ArcLarge = true;
  formats[3].ClosePath = true;
  const Case cases[] = {
      {"line", IECreateSVGLine({1, 2}, {3, 4}, 2, clRed, 0.5, QStringLiteral("T"), QStringLiteral("L1")),
       "<line id=\"L1\" x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"#FF0000\" stroke-width=\"2px\" opacity=\"0.5\">"
       "<title>T</title></line>"},
      {"polygon halves to even", IECreateSVGPolyline(tri, true, 1, clBlack, clBlue, 0, {}, 1, {}, {}),
       "<polygon points=\"0,0 10,0 12,20\" stroke=\"#000000\" stroke-width=\"1px\" fill=\"#0000FF\"></polygon>"},
      {"open polyline ignores the fill", IECreateSVGPolyline(tri, false, 1, clBlack, clBlue, 0, {}, 1, {}, {}),
       "<polyline points=\"0,0 10,0 12,20\" stroke=\"#000000\" stroke-width=\"1px\" fill=\"none\"></polyline>"},
      {"no points", IECreateSVGPolyline({}, true, 1, clBlack, clBlue, 0, {}, 1, {}, {}), ""},
      {"runs", IECreateSVGPolygons({{0, 0}, {5, 0}, {5, 5}, {0xFFFEE, 0xFFFEE}, {9, 9}, {8, 8}}, false, 1, clBlack,
                                   clNone, 0, {}, 1, {}, {}),
       "<polygon points=\"0,0 5,0 5,5\" stroke=\"#000000\" stroke-width=\"1px\" fill=\"none\"></polygon>"
       "<polyline points=\"9,9 8,8\" stroke=\"#000000\" stroke-width=\"1px\" fill=\"none\"></polyline>"},
      {"path", IECreateSVGPath({{0, 0}, {10, 10}, {20, 0}, {30, 5}}, formats, 1, clBlack, clNone, 1, {}, {}),
       "<path d=\"M 0,0 C 1,2 3,4 10,10 Q 5,6 20,0 A 7,8 30 1 0 30,5 Z\" stroke=\"#000000\" stroke-width=\"1px\" "
       "fill=\"none\"></path>"},
      {"path of one point", IECreateSVGPath({{0, 0}}, {TIEPointFormat{}}, 1, clBlack, clNone, 1, {}, {}), ""},
      {"ellipse", IECreateSVGShape(iesEllipse, 10, 20, 31, 41, 2, clRed, clNone, 0, 1, 0, {}, {}),
       "<ellipse cx=\"25px\" cy=\"40px\" rx=\"15px\" ry=\"20px\" stroke=\"#FF0000\" stroke-width=\"2px\" "
       "fill=\"none\"></ellipse>"},
      {"invisible ellipse", IECreateSVGShape(iesEllipse, 10, 20, 30, 40, 0, clRed, clNone, 0, 1, 0, {}, {}), ""},
      {"round rectangle", IECreateSVGShape(iesRoundRect, 1, 2, 3, 4, 1, clBlack, clWhite, 0, 1, 0, {}, {}),
       "<rect x=\"1px\" y=\"2px\" width=\"3px\" height=\"4px\" rx=\"20px\" ry=\"20px\" stroke=\"#000000\" "
       "stroke-width=\"1px\" fill=\"#FFFFFF\"></rect>"},
      {"link", IEWrapSVGLink(QStringLiteral("<g/>"), QStringLiteral("http://x/?a=1&b=2")),
       "<a href=\"http://x/?a=1&amp;b=2\"><g/></a>"},
      {"no link", IEWrapSVGLink(QStringLiteral("<g/>"), String()), "<g/>"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(c.Got), c.Expected) << c.Name;
}

TEST(SvgWriter, TurnedShapesAndImages) {
  const std::string rect = S(IECreateSVGShape(iesRectangle, 0, 0, 100, 50, 1, clBlack, clRed, 30, 1, 0, {}, {}));
  EXPECT_EQ(rect.rfind("<polygon points=\"", 0), 0u) << rect;
  EXPECT_EQ(rect.find("transform"), std::string::npos);
  TIEBitmap b(8, 6, ie24RGB, 0.0);
  const std::string image = S(IECreateSVGImage(&b, 8, 10, 20, 40, 30, 1, clNone, 30, 1, {}, {}));
  EXPECT_NE(image.find(" transform=\"rotate(-30 30 35)\""), std::string::npos);
  EXPECT_NE(image.find("xlink:href=\"data:image/png;base64,"), std::string::npos);
  EXPECT_EQ(image.find("<polygon"), std::string::npos);  // no border colour: no frame
  TIEBitmap tiny(1, 5, ie24RGB, 0.0);
  EXPECT_TRUE(IECreateSVGImage(&tiny, 0, 0, 0, 1, 5, 1, clNone, 0, 1, {}, {}).isEmpty());
}

TEST(SvgWriter, TextLines) {
  TFont font;
  font.Name = QStringLiteral("Times New Roman");
  font.SetSize(12);
  font.Style = TFontStyles{fsBold};
  font.Color = clBlue;
  const std::string one =
      S(IECreateSVGText(QStringLiteral("A & B"), font, TRect{0, 0, 400, 100}, iejCenter, ielCenter, 0, 0, 1,
                        QStringLiteral("hint"), QStringLiteral("t1")));
  EXPECT_EQ(one,
            "<text id=\"t1\" x=\"200px\" y=\"50px\" text-anchor=\"middle\" dominant-baseline=\"middle\" "
            "font-family=\"&apos;Times New Roman&apos;, Arial, Helvetica\" font-size=\"12pt\" fill=\"#0000FF\" "
            "font-weight=\"bold\">A &amp; B<title>hint</title></text>");
  const std::string two =
      S(IECreateSVGText(QStringLiteral("up\ndown"), font, TRect{0, 0, 400, 100}, iejLeft, ielBottom, 0, 4, 1, {}, {}));
  size_t elements = 0;
  for (size_t at = two.find("<text"); at != std::string::npos; at = two.find("<text", at + 1)) ++elements;
  EXPECT_EQ(elements, 2u) << two;
  EXPECT_NE(two.find("dominant-baseline=\"text-before-edge\" "), std::string::npos);
  EXPECT_NE(two.find(">up</text>"), std::string::npos);
  EXPECT_NE(two.find(">down</text>"), std::string::npos);
  EXPECT_TRUE(IECreateSVGText(QStringLiteral("  "), font, TRect{0, 0, 400, 100}, iejLeft, ielTop, 0, 0, 1, {}, {})
                  .isEmpty());
}

// A picture with an alpha ramp and a few colours, for a lossless round trip.
void Picture(TIEBitmap& B) {
  B.Allocate(24, 16, ie24RGB);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) B.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 10), uint8_t(y * 15), 200});
}

TEST(SvgWriter, DocumentIsValidXmlAndRendersTheImage) {
  TIEBitmap bitmap;
  Picture(bitmap);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->GetParams()->SVG_ImageCompression = 8;  // PNG: lossless
  io->GetParams()->SVG_Title = QStringLiteral("Caf\u00E9 & co \u4E2D");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("image.svg"));
  io->SaveToFileSVG(path);
  EXPECT_FALSE(io->Aborting()) << io->LastError().toStdString();
  EXPECT_EQ(io->GetParams()->FileType, 31);
  EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
  const QByteArray svg = outside_tools::ReadFileBytes(path);
  EXPECT_TRUE(svg.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
  EXPECT_TRUE(svg.contains("<svg width=\"24px\" height=\"16px\" viewBox=\"0 0 24 16\" version=\"1.1\""));
  EXPECT_TRUE(svg.contains("<title>Caf\xC3\xA9 &amp; co &#x4E2D;</title>"));
  EXPECT_TRUE(svg.endsWith("</svg>\r\n"));
  if (outside_tools::ToolAvailable(QStringLiteral("xmllint"))) {
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
  }
  if (!outside_tools::ToolAvailable(QStringLiteral("rsvg-convert"))) GTEST_SKIP() << "rsvg-convert not installed";
  const QString png = dir.filePath(QStringLiteral("render.png"));
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, path});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  const QImage render = QImage(png).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(render.size(), QSize(24, 16));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const TRGB s = bitmap.GetPixels_ie24RGB(x, y);
      const QRgb d = render.pixel(x, y);
      EXPECT_LE(std::abs(qRed(d) - s.r) + std::abs(qGreen(d) - s.g) + std::abs(qBlue(d) - s.b), 3) << x << "," << y;
    }
}

TEST(SvgWriter, NothingVisibleWritesNothing) {
  TIEBitmap tiny(1, 1, ie24RGB, 0.0);
  TMemoryStream stream;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEWriteSVGDocument(String(), &stream, &tiny, 0, String(), progress);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(stream.Size(), 0);
  auto io = TVazuzAdIO::CreateFromBitmap(&tiny);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tiny.svg"));
  io->SaveToFileSVG(path);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->LastError(), QStringLiteral("Nothing visible to write as SVG"));
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
