// Vector content on PDF pages: the exact operator text of text, paths,
// ellipses and shapes, the opacity graphics states and the font resources,
// sub-paths at separator points, word wrapping, and the standard font names.
// pdftotext reads back placed text; every document passes qpdf --check.
#include "imaging/container/shape_outlines.h"
#include "imaging/documents/pdf_builder.h"
#include "imaging/documents/pdf_objects.h"
#include "imaging/documents/tests/pdf_test_support.h"

#include "platform/graphics/colors.h"

#include <gtest/gtest.h>

namespace {

size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

TEST(PdfPageContent, TextRotationFragment) {
  struct Case {
    double Rotation;
    const char* Expected;  // null: no rotate fragment at all
  };
  const Case cases[] = {{0, nullptr}, {90, "\n0.00 1.00 -1.00 0.00 0 0 cm"}, {180, "\n-1.00 0.00 -0.00 -1.00 0 0 cm"}};
  for (const Case& c : cases) {
    TIEPDFBuilder b;
    b.AddPage(200, 100);
    b.AddText(10, 20, QStringLiteral("Hi"), 12, QStringLiteral("Helvetica"), c.Rotation, clRed, 1, clBlack, 1,
              iepdfFillText, 1);
    const std::string doc = pdf_test::Save(b);
    // Y is the text's top: the baseline goes one font size lower.
    EXPECT_NE(doc.find("\nq\n1. 0. 0. 1. 10.00 68.00 cm"), std::string::npos);
    if (c.Expected) {
      EXPECT_NE(doc.find(c.Expected), std::string::npos) << c.Rotation;
    } else {
      EXPECT_EQ(doc.find(" 0 0 cm"), std::string::npos);
    }
    EXPECT_NE(doc.find("\n1.00 0.00 0.00 rg\n/GSF255 gs\n0.00 0.00 0.00 RG\n/GSS255 gs\n1.00 w\nBT\n/F0 12.00 Tf"
                       "\n0 Tr\n(Hi) Tj\nET\nQ"),
              std::string::npos);
  }
}

TEST(PdfPageContent, OpacityStatesByLevel) {
  TIEPDFBuilder b;
  b.AddPage(100, 100);
  struct Case {
    double Opacity;
    const char* Name;
  };
  const Case cases[] = {{0.5, "GSF127"}, {0.499, "GSF127"}, {1, "GSF255"}, {-2, "GSF0"}, {7, "GSF255"}};
  for (const Case& c : cases) EXPECT_EQ(b.FillOpacityState(c.Opacity), c.Name) << c.Opacity;
  EXPECT_EQ(b.StrokeOpacityState(0.5), "GSS127");
  const std::string doc = pdf_test::Save(b);
  // The first opacity of a level stays its value.
  EXPECT_NE(doc.find("/GSF127 << /ca 0.50\n>>"), std::string::npos);
  EXPECT_NE(doc.find("/GSF255 << /ca 1\n>>"), std::string::npos);
  EXPECT_NE(doc.find("/GSF0 << /ca 0\n>>"), std::string::npos);
  EXPECT_NE(doc.find("/GSS127 << /CA 0.50\n>>"), std::string::npos);
  EXPECT_EQ(Occurrences(doc, "/GSF127 <<"), 1u);
  EXPECT_EQ(Occurrences(doc, "/GSF255 <<"), 1u);
}

TEST(PdfPageContent, FontsRegisteredOncePerName) {
  TIEPDFBuilder b;
  b.AddPage(300, 300);
  TFont arial;
  arial.Name = QStringLiteral("Arial");
  arial.Style = TFontStyles{fsBold};
  TFont courier;
  courier.Name = QStringLiteral("Courier New");
  courier.Style = TFontStyles{fsItalic};
  b.AddText(10, 10, QStringLiteral("one"), 10, arial, 0, 1);
  b.AddText(10, 40, QStringLiteral("two"), 10, arial, 0, 1);
  b.AddText(10, 70, QStringLiteral("three"), 10, courier, 0, 1);
  // An unknown font falls back to font 0 and registers nothing.
  b.AddText(10, 100, QStringLiteral("four"), 10, QStringLiteral("NoSuchFont"), 0, clBlack, 1, clBlack, 1,
            iepdfFillText, 1);
  const std::string doc = pdf_test::Save(b);
  EXPECT_NE(doc.find("/F0 << /Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica-Bold\n/Encoding /WinAnsiEncoding\n>>"),
            std::string::npos);
  EXPECT_NE(doc.find("/F1 << /Type /Font\n/Subtype /Type1\n/BaseFont /Courier-Oblique\n"), std::string::npos);
  EXPECT_EQ(doc.find("/F2 "), std::string::npos);
  EXPECT_EQ(Occurrences(doc, "/F0 10.00 Tf"), 3u);
  QTemporaryDir dir;
  const QString path = pdf_test::WriteTo(dir, QStringLiteral("fonts.pdf"), doc);
  EXPECT_QPDF_OK(path);
  if (outside_tools::ToolAvailable(QStringLiteral("pdffonts"))) {
    const auto fonts = outside_tools::RunInstalledTool(QStringLiteral("pdffonts"), {path});
    const QStringList lines = QString::fromUtf8(fonts.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A heading, a rule, then one line per font.
    ASSERT_EQ(lines.size(), 4) << fonts.Out.toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Helvetica-Bold "))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Courier-Oblique "))) << lines[3].toStdString();
  }
  if (!outside_tools::ToolAvailable(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext not installed";
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  const QString text = QString::fromUtf8(r.Out);
  for (const char* word : {"one", "two", "three", "four"}) EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
}

TEST(PdfPageContent, TextIsEscapedAndReadBack) {
  TIEPDFBuilder b;
  b.AddPage(400, 100);
  b.AddText(10, 10, QStringLiteral("a(b)c\\d caf\u00E9"), 14, QStringLiteral("Times-Roman"), 0, clBlack, 1, clBlack,
            1, iepdfFillText, 1);
  const std::string doc = pdf_test::Save(b);
  EXPECT_NE(doc.find("(a\\(b\\)c\\\\d caf\xE9) Tj"), std::string::npos);
  QTemporaryDir dir;
  const QString path = pdf_test::WriteTo(dir, QStringLiteral("escaped.pdf"), doc);
  EXPECT_QPDF_OK(path);
  if (!outside_tools::ToolAvailable(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext not installed";
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  EXPECT_TRUE(QString::fromUtf8(r.Out).contains(QStringLiteral("a(b)c\\d caf\u00E9"))) << r.Out.toStdString();
}

TEST(PdfPageContent, LinePaths) {
  struct Row {
    const char* Name;
    bool Closed, Filled;
    TColor Line;
    double Width;
    const char* Expected;
  };
  const Row rows[] = {
      {"open stroked", false, false, clRed, 2,
       "\nq\n1.00 0.00 0.00 RG\n/GSS255 gs\n2.00 w\n0.00 100.00 m 10.00 80.00 l \n0 J\nS\nQ"},
      {"closed stroked", true, false, clRed, 2, "10.00 80.00 l \n0 J\nh\nS\nQ"},
      {"closed filled", true, true, clRed, 2, "\n0 J\n0.00 0.00 1.00 rg\n/GSF255 gs\nh\nB\nQ"},
      // No visible outline: the stroke is drawn fully transparent.
      {"width 0", false, false, clRed, 0, "\nq\n1.00 0.00 0.00 RG\n/GSS0 gs\n0.00 w"},
      {"no colour", false, false, clNone, 3, "/GSS0 gs\n3.00 w"},
  };
  for (const Row& r : rows) {
    TIEPDFBuilder b;
    b.AddPage(100, 100);
    b.AddLinePath(std::vector<TDPoint>{{0, 0}, {10, 20}}, r.Closed, r.Line, r.Width, 1, iepdfButtCaps, r.Filled,
                  clBlue, 1);
    const std::string doc = pdf_test::Save(b);
    EXPECT_NE(doc.find(r.Expected), std::string::npos) << r.Name;
    QTemporaryDir dir;
    EXPECT_QPDF_OK(pdf_test::WriteTo(dir, QStringLiteral("path.pdf"), doc));
  }
}

TEST(PdfPageContent, SeparatorsSplitSubPaths) {
  const TPoint points[] = {{0, 0}, {10, 0}, {10, 10}, {0xFFFEE, 0xFFFEE}, {50, 50}, {60, 60}, {0xFFFFF, 0xFFFFF},
                           {70, 70}, {80, 80}};
  TIEPDFBuilder b;
  b.AddPage(100, 100);
  b.AddLinePath(points, 9, false, clBlack, 1, 1, iepdfRoundCaps, false, clNone, 1);
  const std::string doc = pdf_test::Save(b);
  // Three runs: the first closed by its separator, the others open.
  EXPECT_EQ(Occurrences(doc, "\nq\n"), 3u);
  EXPECT_NE(doc.find("10.00 90.00 l \n1 J\nh\nS"), std::string::npos);
  EXPECT_NE(doc.find("60.00 40.00 l \n1 J\nS"), std::string::npos);
  EXPECT_NE(doc.find("80.00 20.00 l \n1 J\nS"), std::string::npos);
  EXPECT_EQ(doc.find("1048"), std::string::npos);
}

TEST(PdfPageContent, EllipseAndShapes) {
  TIEPDFBuilder b;
  b.AddPage(200, 200);
  b.AddEllipse(10, 10, 50, 30, clBlack, 1, 1, true, clYellow, 0.5);
  const std::string ellipse = pdf_test::Save(b);
  // Four curves from the left-most point, then fill and stroke.
  EXPECT_NE(ellipse.find("\n10.00 180.00 m\n10.00 "), std::string::npos);
  EXPECT_EQ(Occurrences(ellipse, " c\n") + Occurrences(ellipse, " c\r"), 4u);
  EXPECT_NE(ellipse.find("\n1.00 1.00 0.00 rg\n/GSF127 gs\nB\nQ"), std::string::npos);

  for (const TIEShape shape : {iesRectangle, iesStar5, iesArrowRight, iesEllipse}) {
    TIEPDFBuilder s;
    s.AddPage(200, 200);
    s.AddShape(20, 20, 120, 80, shape, 0, clBlack, 2, 1, true, clGreen, 1);
    s.AddShape(20, 20, 120, 20, shape, 30, clBlack, 2, 1, false, clNone, 1);  // no height: no division by zero
    const std::string doc = pdf_test::Save(s);
    EXPECT_NE(doc.find(" m"), std::string::npos) << int(shape);
    QTemporaryDir dir;
    EXPECT_QPDF_OK(pdf_test::WriteTo(dir, QStringLiteral("shape.pdf"), doc));
  }
}

TEST(PdfPageContent, WrappedTextLines) {
  // Word wrapping measures with the font: check where the lines break, not
  // their exact positions.
  auto lines = [](const String& Text, int32_t Width) {
    TIEPDFBuilder b;
    b.AddPage(600, 600);
    TFont f;
    f.Name = QStringLiteral("Helvetica");
    b.AddText(TRect{10, 10, 10 + Width, 300}, Text, 12, f, 0, 1);
    const std::string doc = pdf_test::Save(b);
    std::vector<std::string> out;
    for (size_t at = doc.find(") Tj"); at != std::string::npos; at = doc.find(") Tj", at + 1)) {
      const size_t open = doc.rfind("\n(", at);
      out.push_back(doc.substr(open + 2, at - open - 2));
    }
    return out;
  };
  EXPECT_EQ(lines(QStringLiteral("one two three"), 500), (std::vector<std::string>{"one two three"}));
  EXPECT_EQ(lines(QStringLiteral("one\ntwo"), 500), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(lines(QStringLiteral("one\n\ntwo"), 500), (std::vector<std::string>{"one", "two"}));
  const auto narrow = lines(QStringLiteral("alpha beta gamma"), 45);
  EXPECT_EQ(narrow, (std::vector<std::string>{"alpha", "beta", "gamma"}));
  // A word wider than the box is cut into pieces that each fit.
  const auto pieces = lines(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 40);
  ASSERT_GT(pieces.size(), 1u);
  std::string joined;
  for (const auto& p : pieces) joined += p;
  EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
}

TEST(PdfPageContent, StandardFontNames) {
  struct Case {
    const char* Name;
    TFontStyles Style;
    bool DefaultToHelvetica;
    const char* Expected;
  };
  const Case cases[] = {
      {"Symbol", TFontStyles{fsBold}, true, "Symbol"},
      {"Symbol", TFontStyles{fsBold}, false, ""},
      {"Wingdings", TFontStyles{}, false, ""},
      {"Wingdings", TFontStyles{}, true, "Helvetica"},
      {"Times New Roman", TFontStyles{fsBold, fsItalic}, false, "Times-BoldItalic"},
      {"courier", TFontStyles{}, false, "Courier"},
      {"Arial", TFontStyles{fsItalic}, false, "Helvetica-Oblique"},
      {"Helvetica-Bold", TFontStyles{}, false, "Helvetica-Bold"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IEPDFStandardFontName(QString::fromLatin1(c.Name), c.Style, c.DefaultToHelvetica),
              QString::fromLatin1(c.Expected))
        << c.Name;
}

}  // namespace
