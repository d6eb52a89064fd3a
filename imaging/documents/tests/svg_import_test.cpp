// The SVG reader: the drawing's frame (size, view box, background, title),
// what is painted where, entities and styles, the bounds on hostile input
// (use cycles, nesting, element and point counts, sizes, outside
// references), and the front end's import. Renders by rsvg-convert of the
// same document are the reference where one is installed; the installed
// icon themes supply real drawings.
#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/svg_import.h"
#include "imaging/documents/svg_writer.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

struct Drawn {
  bool Ok = false;
  TIEBitmap Bitmap;
  TIESVGParser Parser;
};

std::unique_ptr<Drawn> Draw(const char* Svg, int32_t W = 0, int32_t H = 0, bool MaintainAR = false) {
  auto d = std::make_unique<Drawn>();
  d->Ok = d->Parser.ParseSVGText(QString::fromUtf8(Svg), &d->Bitmap, W, H, MaintainAR, false, false);
  return d;
}

TRGB At(TIEBitmap& B, int32_t X, int32_t Y) { return B.GetPixels_ie24RGB(X, Y); }
uint8_t AlphaAt(TIEBitmap& B, int32_t X, int32_t Y) {
  return static_cast<const uint8_t*>(B.AlphaChannel()->Scanline(Y))[X];
}

TEST(SvgImport, FrameSizes) {
  struct Case {
    const char* Svg;
    double W, H;
    bool Unspecified;
  };
  const Case cases[] = {
      {"<svg width='100%' viewBox='0 0 300 200'><rect width='10' height='10'/></svg>", 300, 200, false},
      {"<svg width='40' height='30'><rect width='10' height='10'/></svg>", 40, 30, false},
      {"<svg width='1in' height='72pt'><rect width='10' height='10'/></svg>", 96, 96, false},
      {"<svg viewBox='10 10 50 20'><rect width='10' height='10'/></svg>", 50, 20, false},
      {"<svg height='25'><rect width='10' height='10'/></svg>", 25, 25, false},
      {"<svg><rect width='10' height='10'/></svg>", 600, 600, true},
  };
  for (const Case& c : cases) {
    TIESVGParser p;
    TIEBitmap b;
    EXPECT_TRUE(p.ParseSVGText(QString::fromUtf8(c.Svg), &b, 0, 0, false, false, true)) << c.Svg;
    EXPECT_EQ(p.SvgWidth, c.W) << c.Svg;
    EXPECT_EQ(p.SvgHeight, c.H) << c.Svg;
    EXPECT_EQ(p.SvgSizeUnspecified, c.Unspecified) << c.Svg;
  }
}

// A drawing read onto a bitmap or into a tag list tells its progress, with
// the parser as sender, from 0 to 100 and each value once; a read of its
// size alone tells none.
TEST(SvgImport, ReadingTellsItsProgress) {
  String svg = QStringLiteral("<svg width='300' height='20'>");
  for (int i = 0; i < 150; ++i) svg += QStringLiteral("<rect x='%1' y='2' width='1' height='16'/>").arg(i * 2, 3, 10, QLatin1Char('0'));
  svg += QStringLiteral("</svg>");
  struct TCase {
    const char* Name;
    std::function<bool(TIESVGParser&)> Parse;
    bool Tells;
  };
  TIEBitmap bitmap;
  TIESVGTags tags;
  int32_t count = 0;
  const TCase cases[] = {
      {"bitmap", [&](TIESVGParser& p) { return p.ParseSVGText(svg, &bitmap, 0, 0, false, false, false); }, true},
      {"tag list", [&](TIESVGParser& p) { return p.ParseSVG(svg, tags, count, false); }, true},
      {"size only", [&](TIESVGParser& p) { return p.ParseSVGText(svg, &bitmap, 0, 0, false, false, true); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIESVGParser parser;
    std::vector<int32_t> heard;
    parser.OnProgress = [&](TObject* Sender, int32_t Percent) {
      EXPECT_EQ(Sender, static_cast<TObject*>(&parser));
      heard.push_back(Percent);
    };
    ASSERT_TRUE(c.Parse(parser)) << parser.LastError.toStdString();
    if (!c.Tells) {
      EXPECT_TRUE(heard.empty());
      continue;
    }
    ASSERT_GT(heard.size(), 50u);
    EXPECT_EQ(heard.front(), 0);
    EXPECT_EQ(heard.back(), 100);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_LT(heard[i - 1], heard[i]);
  }
  EXPECT_EQ(bitmap.Width(), 300);
  EXPECT_EQ(count, 151);  // the svg element and its rectangles
}

TEST(SvgImport, ShapesPaintedWhereTheyStand) {
  auto d = Draw(
      "<?xml version='1.0'?><!DOCTYPE svg><svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
      "<!-- a comment with <tags> -->"
      "<rect x='0' y='0' width='20' height='20' fill='#ff0000'/>"
      "<g transform='translate(20,0)'><circle cx='10' cy='10' r='8' style='fill: rgb(0, 0, 255)'/></g>"
      "</svg>");
  ASSERT_TRUE(d->Ok) << d->Parser.LastError.toStdString();
  ASSERT_EQ(d->Bitmap.Width(), 40);
  EXPECT_EQ(At(d->Bitmap, 10, 10), (TRGB{0, 0, 255}));
  EXPECT_EQ(At(d->Bitmap, 30, 10), (TRGB{255, 0, 0}));
  EXPECT_EQ(AlphaAt(d->Bitmap, 30, 10), 255);
  // Outside the circle nothing was drawn: transparent.
  EXPECT_EQ(AlphaAt(d->Bitmap, 39, 0), 0);
  EXPECT_EQ(d->Parser.SvgTagCount, 2);
}

TEST(SvgImport, ViewBoxScalesToTheImportSize) {
  const char* svg = "<svg width='10' height='10' viewBox='0 0 10 10'><rect x='5' width='5' height='10' fill='lime'/></svg>";
  auto d = Draw(svg, 100, -1);
  ASSERT_TRUE(d->Ok);
  EXPECT_EQ(d->Bitmap.Width(), 100);
  EXPECT_EQ(d->Bitmap.Height(), 100);
  EXPECT_EQ(AlphaAt(d->Bitmap, 25, 50), 0);
  EXPECT_EQ(At(d->Bitmap, 75, 50), (TRGB{0, 255, 0}));
}

TEST(SvgImport, PathDataCommands) {
  // The same square written with every kind of command.
  const char* paths[] = {
      "M2 2 L18 2 L18 18 L2 18 Z",
      "m2 2 h16 v16 h-16 z",
      "M2,2 18,2 18,18 2,18z",
      "M2 2 H18 V18 H2 Z M50 50",
      "M2 2 C2 2 18 2 18 2 S18 18 18 18 Q18 18 2 18 T2 2 Z",
      "M2 2 L18 2 A0 0 0 0 1 18 18 L2 18 Z",
      "M 2e0 2 L 1.8e1 2 L 18 18 L 2 18 Z",
      // Numbers after a close are an error that ends the data; it once
      // looped for ever on them.
      "M2 2 L18 2 L18 18 L2 18 Z 5 5 L 19 19",
  };
  for (const char* path : paths) {
    const std::string svg = std::string("<svg width='20' height='20'><path fill='black' d='") + path + "'/></svg>";
    auto d = Draw(svg.c_str());
    ASSERT_TRUE(d->Ok) << path;
    EXPECT_EQ(AlphaAt(d->Bitmap, 10, 10), 255) << path;
    EXPECT_EQ(AlphaAt(d->Bitmap, 0, 0), 0) << path;
    EXPECT_EQ(AlphaAt(d->Bitmap, 19, 19), 0) << path;
  }
}

TEST(SvgImport, EntitiesTitleAndBoldText) {
  auto d = Draw("<svg width='200' height='40'><title>Fish &amp; Chips &#x4E2D; &#233;</title>"
                "<text x='5' y='30' font-size='24' font-weight='700' fill='black'>A&lt;B</text></svg>");
  ASSERT_TRUE(d->Ok) << d->Parser.LastError.toStdString();
  EXPECT_EQ(d->Parser.SvgTitle, QStringLiteral("Fish & Chips \u4E2D \u00E9"));
  int inked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) inked += AlphaAt(d->Bitmap, x, y) > 128;
  EXPECT_GT(inked, 50);
  // Weight 700 is bold: more ink than the same text at weight 400.
  auto normal = Draw("<svg width='200' height='40'>"
                     "<text x='5' y='30' font-size='24' font-weight='400' fill='black'>A&lt;B</text></svg>");
  int thin = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) thin += AlphaAt(normal->Bitmap, x, y) > 128;
  EXPECT_GT(inked, thin);
}

TEST(SvgImport, WrittenTextReadsBack) {
  // What the writer escapes, the reader decodes.
  const String title = QStringLiteral("a & b < c > \"d\" 'e' \u20AC \u00B0 \U0001F600");
  TIEBitmap b(4, 4, ie24RGB, 0.0);
  const QByteArray doc = IESVGDocumentText({IECreateSVGImage(&b, 8, 0, 0, 4, 4, 0, clNone, 0, 1, {}, {})},
                                           TRect{0, 0, 4, 4}, title);
  TIESVGParser p;
  TIEBitmap out;
  ASSERT_TRUE(p.ParseSVGText(IELoadSVGText(doc), &out, 0, 0, false, false, false)) << p.LastError.toStdString();
  EXPECT_EQ(p.SvgTitle, title);
}

TEST(SvgImport, UseSymbolSwitchAndGradient) {
  auto d = Draw(
      "<svg width='40' height='20' xmlns:xlink='http://www.w3.org/1999/xlink'>"
      "<defs><linearGradient id='g'><stop offset='0' stop-color='#ff0000'/><stop offset='1' "
      "stop-color='#ff0000'/></linearGradient>"
      "<symbol id='s'><rect width='10' height='10' fill='url(#g)'/></symbol></defs>"
      "<use xlink:href='#s' x='10'/>"
      "<use href='#missing'/>"
      "<switch><foreignObject/><g systemLanguage='de'><rect x='30' width='10' height='10' fill='blue'/></g>"
      "<g><rect x='30' y='10' width='10' height='10' fill='lime'/></g></switch>"
      "</svg>");
  ASSERT_TRUE(d->Ok) << d->Parser.LastError.toStdString();
  EXPECT_EQ(At(d->Bitmap, 15, 5), (TRGB{0, 0, 255}));  // the symbol moved by 10
  EXPECT_EQ(AlphaAt(d->Bitmap, 5, 5), 0);
  EXPECT_EQ(AlphaAt(d->Bitmap, 35, 5), 0);  // the refused language
  EXPECT_EQ(At(d->Bitmap, 35, 15), (TRGB{0, 255, 0}));
}

TEST(SvgImport, HostileDocumentsFailOrStayBounded) {
  std::string deep = "<svg width='10' height='10'>";
  for (int i = 0; i < 500; ++i) deep += "<g>";
  deep += "<rect width='5' height='5'/>";
  for (int i = 0; i < 500; ++i) deep += "</g>";
  deep += "</svg>";
  std::string many = "<svg width='10' height='10'>";
  for (int i = 0; i < 2100; ++i) many += "<rect width='1' height='1'/>";
  many += "</svg>";
  std::string points = "<svg width='10' height='10'><polygon points='";
  // Twice the settings' point count is the limit.
  for (int i = 0; i < 12000; ++i) points += "1,1 ";
  points += "'/><rect width='2' height='2'/></svg>";
  std::string laughs = "<svg width='10' height='10'><defs><g id='a0'><rect width='1' height='1'/></g>";
  std::string chain = laughs;
  // Three uses of the level below at each of 12 levels: half a million
  // elements from a few hundred bytes.
  for (int i = 1; i < 12; ++i) {
    const std::string prev = "<use href='#a" + std::to_string(i - 1) + "'/>";
    laughs += "<g id='a" + std::to_string(i) + "'>" + prev + prev + prev + "</g>";
  }
  laughs += "</defs><use href='#a11'/></svg>";
  // A marker of 101 elements at each of 1001 vertices.
  std::string markers = "<svg width='10' height='10'><defs><marker id='m'>";
  for (int i = 0; i < 101; ++i) markers += "<rect width='1' height='1'/>";
  markers += "</marker></defs><path stroke='black' marker-mid='url(#m)' d='M0 0";
  for (int i = 1; i <= 1000; ++i) markers += " L" + std::to_string(i % 10) + " " + std::to_string(i % 7);
  markers += "'/></svg>";
  std::string bomb = "<!DOCTYPE svg [<!ENTITY e0 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'>";
  for (int i = 1; i < 12; ++i)
    bomb += "<!ENTITY e" + std::to_string(i) + " '" + [&] {
      std::string s;
      for (int k = 0; k < 8; ++k) s += "&e" + std::to_string(i - 1) + ";";
      return s;
    }() + "'>";
  bomb += "]><svg width='10' height='10'><title>&e11;</title><rect width='1' height='1'/></svg>";
  for (int i = 1; i < 40; ++i)
    chain += "<g id='a" + std::to_string(i) + "'><use href='#a" + std::to_string(i - 1) + "'/></g>";
  chain += "</defs><use href='#a39'/></svg>";
  struct Case {
    const char* Name;
    std::string Svg;
    bool Ok;
    const char* Message;  // when it fails
  };
  const Case cases[] = {
      {"use cycle", "<svg width='10' height='10'><g id='a'><rect width='2' height='2'/><use href='#b'/></g>"
                    "<g id='b'><use href='#a'/></g></svg>", true, nullptr},
      {"use of itself", "<svg width='10' height='10'><use id='u' href='#u'/><rect width='2' height='2'/></svg>", true,
       nullptr},
      {"deep nesting", deep, false, "SVG elements are nested too deeply"},
      // No element count applies to a bitmap: real drawings have tens of
      // thousands.
      {"many elements", many, true, nullptr},
      {"exponential use", laughs, false, "SVG use references expand to more than 100000 elements"},
      {"markers everywhere", markers, false, "SVG markers, patterns and masks repeat more than 100000 elements"},
      {"entity bomb", bomb, false, "SVG entities expand to more than 16777216 characters"},
      {"entity of itself",
       "<!DOCTYPE svg [<!ENTITY a '&b;'><!ENTITY b 'x&a;'>]><svg width='10' height='10'><title>&a;</title>"
       "<rect width='1' height='1'/></svg>", false, "SVG entity a refers to itself"},
      {"long use chain", chain, false, "SVG use references nested too deeply"},
      // A path beyond the point limit is left out; the rest is drawn.
      {"too many points", points, true, nullptr},
      {"size past any int", "<svg width='1e92' height='10'><rect width='1' height='1'/></svg>", false,
       "SVG drawing size 0 x 10 is out of range"},
      {"stray end tag", "<svg width='10' height='10'></rect><rect width='1' height='1'/></svg>", false,
       "Unexpected tag closure at 29"},
      {"truncated", "<svg width='10' height='10'><rect width='1", false,
       "The SVG file ends early or is damaged at line 1"},
      {"truncated on a later line", "<svg width='10' height='10'>\r\n<g>\r\n<rect width='1'\r\nheight='1'", false,
       "The SVG file ends early or is damaged at line 3"},
      {"comment without its end", "<svg width='10' height='10'>\n<rect width='1' height='1'/>\n<!-- cut", false,
       "The SVG file ends early or is damaged at line 3"},
      // Every tag whole, but the file ends before the elements close.
      {"elements never closed", "<svg width='10' height='10'>\n<g>\n<rect width='1' height='1'/>", false,
       "The SVG file ends early or is damaged: <g> opened at line 2 is never closed"},
      {"svg never closed", "<svg width='10' height='10'><rect width='1' height='1'/>", false,
       "The SVG file ends early or is damaged: <svg> opened at line 1 is never closed"},
      {"not svg", "<html><body/></html>", false, "No svg element"},
      {"nothing drawn", "<svg width='10' height='10'><desc>empty</desc></svg>", false,
       "The SVG document has nothing to draw"},
      {"unclosed entity declaration", "<!DOCTYPE svg [<!ENTITY x 'xxxx]><svg width='10' height='10'/>", false,
       "The SVG file ends early or is damaged at line 1"},
  };
  for (const Case& c : cases) {
    auto d = Draw(c.Svg.c_str());
    EXPECT_EQ(d->Ok, c.Ok) << c.Name;
    if (!c.Ok) {
      EXPECT_EQ(d->Parser.LastError.toStdString(), c.Message) << c.Name;
    }
  }
}

TEST(SvgImport, OutsideReferencesReadOnlyWhenAllowed) {
  QTemporaryDir dir;
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QString png = dir.filePath(QStringLiteral("red.png"));
  ASSERT_TRUE(red.save(png));
  const QString notImage = dir.filePath(QStringLiteral("secret.txt"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(notImage, "password"));
  QByteArray embedded;
  {
    QBuffer buffer(&embedded);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
  }
  auto svg = [](const QString& Href) {
    return (QStringLiteral("<svg width='4' height='4'><image width='4' height='4' href='") + Href +
            QStringLiteral("'/></svg>"))
        .toUtf8();
  };
  const TIESVGParams saved = IEGetGlobalSettings()->SVGParams();
  struct Case {
    QString Href;
    bool Allow;
    bool Drawn;
  };
  const Case cases[] = {
      {QStringLiteral("data:image/png;base64,") + QString::fromLatin1(embedded.toBase64()), false, true},
      // Without a type the picture is told by its bytes; another type is
      // not drawn.
      {QStringLiteral("data:;base64,") + QString::fromLatin1(embedded.toBase64()), false, true},
      {QStringLiteral("data:text/plain;base64,") + QString::fromLatin1(embedded.toBase64()), false, false},
      {png, false, false},
      {QStringLiteral("file://") + png, false, false},
      {png, true, true},
      {notImage, true, false},
      {QStringLiteral("http://127.0.0.1:1/red.png"), true, false},
  };
  for (const Case& c : cases) {
    TIESVGParams p = saved;
    p.AllowWebDownload = c.Allow;
    IEGetGlobalSettings()->SetSVGParams(p);
    TIESVGParser parser;
    TIEBitmap b;
    ASSERT_TRUE(parser.ParseSVGText(QString::fromUtf8(svg(c.Href)), &b, 0, 0, false, false, false));
    EXPECT_EQ(AlphaAt(b, 2, 2) == 255 && At(b, 2, 2) == (TRGB{0, 0, 255}), c.Drawn) << c.Href.left(60).toStdString();
  }
  IEGetGlobalSettings()->SetSVGParams(saved);
}

TEST(SvgImport, DocumentEntitiesAreExpanded) {
  // As drawing programs write them: a namespace, a style and a shape
  // standing for their text.
  auto d = Draw(
      "<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
      "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' [\n"
      "  <!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
      "  <!ENTITY st0 \"fill:#00FF00;\">  <!-- a comment > inside -->\n"
      "  <!ENTITY % param \"not ours\">\n"
      "  <!ENTITY outside SYSTEM 'file:///etc/passwd'>\n"
      "  <!ENTITY shape \"<rect x='10' width='10' height='10' style='&st0;'/>\">\n"
      "]><svg xmlns='&ns_svg;' width='20' height='10'><title>A &amp; &outside;</title>"
      "<rect width='10' height='10' style='&st0;'/>&shape;</svg>");
  ASSERT_TRUE(d->Ok) << d->Parser.LastError.toStdString();
  EXPECT_EQ(At(d->Bitmap, 5, 5), (TRGB{0, 255, 0}));
  EXPECT_EQ(At(d->Bitmap, 15, 5), (TRGB{0, 255, 0}));
  // Nothing is read from outside: the reference stays as written.
  EXPECT_EQ(d->Parser.SvgTitle, QStringLiteral("A & &outside;"));
}

TEST(SvgImport, OversizeDrawingsAreHalvedToFit) {
  const TIESVGParams saved = IEGetGlobalSettings()->SVGParams();
  TIESVGParams small = saved;
  small.MaxLayerSize = 1000;
  IEGetGlobalSettings()->SetSVGParams(small);
  struct Case {
    int W, H;
    int ExpectW, ExpectH;
  } cases[] = {{3000, 2000, 750, 500}, {1000, 400, 1000, 400}, {1001, 10, 500, 5}, {100000, 3, 781, 1}};
  for (const Case& c : cases) {
    const std::string svg = "<svg width='" + std::to_string(c.W) + "' height='" + std::to_string(c.H) +
                            "' viewBox='0 0 2 2' preserveAspectRatio='none'><rect width='2' height='2' fill='red'/></svg>";
    auto d = Draw(svg.c_str());
    ASSERT_TRUE(d->Ok) << c.W << ": " << d->Parser.LastError.toStdString();
    EXPECT_EQ(d->Bitmap.Width(), c.ExpectW) << c.W;
    EXPECT_EQ(d->Bitmap.Height(), c.ExpectH) << c.W;
    EXPECT_EQ(d->Parser.SvgWidth, c.W);
    EXPECT_EQ(At(d->Bitmap, c.ExpectW - 1, c.ExpectH - 1), (TRGB{0, 0, 255}));
  }
  IEGetGlobalSettings()->SetSVGParams(saved);
}

TEST(SvgImport, DrawingWithoutSizeIsCroppedToWhatItDraws) {
  struct Case {
    const char* Svg;
    int W, H;
  } cases[] = {
      {"<svg><rect x='100' y='50' width='30' height='20' fill='blue'/></svg>", 30, 20},
      {"<svg style='background-color: yellow'><circle cx='300' cy='300' r='10' fill='blue'/></svg>", 20, 20},
      // Given a size, the paper around the drawing stays.
      {"<svg width='200' height='100'><rect x='100' y='50' width='30' height='20'/></svg>", 200, 100},
  };
  for (const Case& c : cases) {
    auto d = Draw(c.Svg);
    ASSERT_TRUE(d->Ok) << c.Svg;
    EXPECT_EQ(d->Bitmap.Width(), c.W) << c.Svg;
    EXPECT_EQ(d->Bitmap.Height(), c.H) << c.Svg;
  }
}

TEST(SvgImport, RecognisedByContentAfterALongPreamble) {
  QTemporaryDir dir;
  const std::string preamble = "<?xml version='1.0'?>\n<!-- " + std::string(3000, '-') + "x -->\n"
                               "<!DOCTYPE svg [<!ENTITY e '" + std::string(2000, 'e') + "'>]>\n";
  struct Case {
    const char* What;
    std::string Bytes;
    bool Svg;
  } cases[] = {
      {"svg after a long comment", preamble + "<svg width='8' height='6'><rect width='8' height='6'/></svg>", true},
      {"svg with a byte-order mark", "\xEF\xBB\xBF" + preamble + "<svg width='8' height='6'/>", true},
      {"other markup", preamble + "<html><body>no drawing</body></html>", false},
      {"text that only says svg later", std::string(600, 'a') + "<svg width='8' height='6'/>", false},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QStringLiteral("drawing.dat"));
    ASSERT_TRUE(outside_tools::WriteFileBytes(path, QByteArray::fromStdString(c.Bytes)));
    TFileStream file(path, fmOpenRead);
    EXPECT_EQ(IEDetectStreamFileType(&file), c.Svg ? 31 : 0) << c.What;
  }
  // And it loads as a drawing.
  const QString path = dir.filePath(QStringLiteral("drawing.dat"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(
      path, QByteArray::fromStdString(preamble + "<svg width='8' height='6'><rect width='8' height='6'/></svg>")));
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  EXPECT_TRUE(io->LoadFromFile(path)) << io->LastError().toStdString();
  EXPECT_EQ(bitmap.Width(), 8);
}

TEST(SvgImport, FrontEndImportAndFailure) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("d.svg"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(
      path, "<svg width='400' height='100'><title>Wide</title><rect width='400' height='100' fill='red'/></svg>"));
  TIEBitmap bitmap(3, 3, ie24RGB, 0.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  ASSERT_TRUE(io->ImportFromFileSVG(path, 200, -1, false)) << io->LastError().toStdString();
  EXPECT_EQ(bitmap.Width(), 200);
  EXPECT_EQ(bitmap.Height(), 50);
  EXPECT_EQ(io->GetParams()->Width(), 400);
  EXPECT_EQ(io->GetParams()->Height(), 100);
  EXPECT_EQ(io->GetParams()->FileType, 31);
  EXPECT_EQ(io->GetParams()->SVG_Title, QStringLiteral("Wide"));
  EXPECT_EQ(io->GetParams()->SVG_TagCount, 1);
  // Through the load dispatch by content.
  TIEBitmap other;
  auto io2 = TVazuzAdIO::CreateFromBitmap(&other);
  EXPECT_TRUE(io2->LoadFromFile(path)) << io2->LastError().toStdString();
  EXPECT_EQ(other.Width(), 400);
  // A broken drawing leaves the image as it was and says why.
  TMemoryStream broken;
  const char text[] = "<svg width='10' height='10'><rect";
  broken.WriteBuffer(text, sizeof text - 1);
  broken.SetPosition(0);
  EXPECT_FALSE(io->ImportFromStreamSVG(&broken, 0, 0, false));
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->LastError(), QStringLiteral("The SVG file ends early or is damaged at line 1"));
  EXPECT_EQ(bitmap.Width(), 200);
}

// Real drawings: the installed scalable icons, each drawn without failure
// and, where rsvg-convert is installed, close to its render.
TEST(SvgImport, InstalledIconsDrawLikeRsvg) {
  QStringList icons;
  for (const char* root : {"/usr/share/icons/Adwaita/scalable", "/usr/share/icons/breeze"}) {
    QDirIterator it(QString::fromLatin1(root), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && icons.size() < 40) icons << it.next();
  }
  if (icons.isEmpty()) GTEST_SKIP() << "no scalable icon theme installed (adwaita-icon-theme, breeze-icon-theme)";
  const bool rsvg = outside_tools::ToolAvailable(QStringLiteral("rsvg-convert"));
  QTemporaryDir dir;
  int compared = 0;
  for (const QString& icon : icons) {
    TIESVGParser p;
    TIEBitmap b;
    if (!p.ParseSVG(icon, nullptr, &b, 64, 64, false, false, false)) {
      // Some icons draw nothing we read (only a style sheet): say which.
      ADD_FAILURE() << icon.toStdString() << ": " << p.LastError.toStdString();
      continue;
    }
    if (!rsvg) continue;
    const QString png = dir.filePath(QStringLiteral("r.png"));
    const auto r = outside_tools::RunInstalledTool(
        QStringLiteral("rsvg-convert"), {QStringLiteral("-w"), QStringLiteral("64"), QStringLiteral("-h"),
                                         QStringLiteral("64"), QStringLiteral("-o"), png, icon});
    if (!r.Ok()) continue;
    const QImage ref = QImage(png).convertToFormat(QImage::Format_ARGB32);
    // Coverage (alpha) differs only at edges and in features not read.
    double diff = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) diff += std::abs(qAlpha(ref.pixel(x, y)) - AlphaAt(b, x, y));
    EXPECT_LT(diff / (64 * 64), 40.0) << icon.toStdString();
    ++compared;
  }
  std::cout << compared << " icons compared with rsvg-convert\n";
}

}  // namespace
