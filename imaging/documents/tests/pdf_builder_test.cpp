// The PDF object model and the document frame: exact bytes of each object
// kind, the object order and cross-reference table of a small document, page
// insertion, the information dictionary, the paper and date helpers, and a
// document too large for ten-digit offsets refused cleanly. Every document
// written here passes qpdf --check.
#include "imaging/documents/pdf_builder.h"
#include "imaging/documents/pdf_objects.h"
#include "imaging/documents/tests/pdf_test_support.h"

#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <regex>

namespace {

std::string Bytes(TIEPDFObject& O) {
  TMemoryStream s;
  O.Write(&s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

TEST(PdfObjects, SerialiseExactly) {
  struct Case {
    std::unique_ptr<TIEPDFObject> Object;
    const char* Expected;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<TIEPDFRealObject>(2.0), "2"});
  cases.push_back({std::make_unique<TIEPDFRealObject>(0.25), "0.25"});
  cases.push_back({std::make_unique<TIEPDFRealObject>(1.0 / 3), "0.33"});
  cases.push_back({std::make_unique<TIEPDFRealObject>(-0.5), "-0.50"});
  cases.push_back({std::make_unique<TIEPDFIntegerObject>(-42), "-42"});
  cases.push_back({std::make_unique<TIEPDFBooleanObject>(true), "true"});
  cases.push_back({std::make_unique<TIEPDFRefObject>(7, 0), "7 0 R"});
  cases.push_back({std::make_unique<TIEPDFNameObject>("A B\xE9"), "/A#20B#E9"});
  // Delimiters and the escape character itself would end or change a name.
  cases.push_back({std::make_unique<TIEPDFNameObject>("a#b/c(d)e[f]g<h>i{j}k%l"),
                   "/a#23b#2Fc#28d#29e#5Bf#5Dg#3Ch#3Ei#7Bj#7Dk#25l"});
  cases.push_back({std::make_unique<TIEPDFStringObject>("a(b)c\\d\ne\rf\tg\bh\fi"),
                   "(a\\(b\\)c\\\\d\\ne\\rf\\tg\\bh\\fi)"});
  auto arr = std::make_unique<TIEPDFArrayObject>();
  for (int v : {0, 0, 595, 842}) arr->Add(new TIEPDFIntegerObject(v));
  cases.push_back({std::move(arr), "[0 0 595 842 ]"});
  cases.push_back({std::make_unique<TIEPDFArrayObject>(), "[]"});
  cases.push_back({std::make_unique<TIEPDFDictionaryObject>(), "<< >>"});
  auto dict = std::make_unique<TIEPDFDictionaryObject>();
  dict->Add("Type", new TIEPDFNameObject("Page"));
  dict->Add("Count", new TIEPDFIntegerObject(3));
  cases.push_back({std::move(dict), "<< /Type /Page\n/Count 3\n>>"});
  auto stream = std::make_unique<TIEPDFStreamObject>();
  stream->AddContent(std::string("abc"));
  cases.push_back({std::move(stream), "<< /Length 3\n>>\nstream\nabc\nendstream"});
  for (auto& c : cases) EXPECT_EQ(Bytes(*c.Object), c.Expected);
}

TEST(PdfObjects, StreamFlushedToCacheWritesTheSameBytes) {
  TIEPDFStreamObject s;
  std::string data(100000, 'x');
  data[5] = '\0';
  s.AddContent(data);
  const std::string before = Bytes(s);
  s.FlushToCache();
  EXPECT_TRUE(s.databuf.empty());
  EXPECT_EQ(s.DataLength(), 100000);
  EXPECT_EQ(Bytes(s), before);
}

TEST(PdfObjects, NumbersIgnoreTheLocale) {
  const char* old = setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(PDFFixed2(0.5), "0.50");
  setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PdfBuilder, EmptyPageDocumentFrame) {
  TIEPDFBuilder b;
  EXPECT_EQ(b.AddPage(612, 792), 0);
  const std::string doc = pdf_test::Save(b);
  EXPECT_EQ(doc.substr(0, 15), "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n");
  // Catalog, resources, information, content stream, page, page tree.
  const std::regex obj(R"((\d+) 0 obj\n(<< /Type /(\w+)|<< /Length|<< /Title|<< /CreationDate|<< /ProcSet))");
  std::vector<std::string> kinds;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), obj); it != std::sregex_iterator(); ++it)
    kinds.push_back((*it)[3].matched ? (*it)[3].str() : (*it)[2].str());
  EXPECT_EQ(kinds, (std::vector<std::string>{"Catalog", "<< /ProcSet", "<< /CreationDate", "<< /Length", "Page",
                                             "Pages"}));
  EXPECT_NE(doc.find("4 0 obj\n<< /Length 0\n>>\nstream\n\nendstream\nendobj\n"), std::string::npos);
  EXPECT_NE(doc.find("xref\n0 7\n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(doc.find("<< /Size 7\n/Root 1 0 R\n/Info 3 0 R\n/ID [<"), std::string::npos);
  EXPECT_NE(doc.find("/MediaBox [0 0 612 792 ]"), std::string::npos);
  EXPECT_EQ(doc.substr(doc.size() - 6), "%%EOF\n");
  // Every cross-reference entry points at its object.
  const size_t xref = doc.find("xref\n");
  for (int i = 1; i <= 6; ++i) {
    const size_t entry = xref + 9 + 20 * size_t(i) + 1;
    const long long offset = std::stoll(doc.substr(entry, 10));
    EXPECT_EQ(doc.substr(size_t(offset), std::to_string(i).size() + 6), std::to_string(i) + " 0 obj") << i;
  }
  QTemporaryDir dir;
  EXPECT_QPDF_OK(pdf_test::WriteTo(dir, QStringLiteral("empty.pdf"), doc));
}

TEST(PdfBuilder, DocumentWithoutPagesIsValid) {
  TIEPDFBuilder b;
  const std::string doc = pdf_test::Save(b);
  EXPECT_NE(doc.find("/Kids []\n/Count 0"), std::string::npos);
  QTemporaryDir dir;
  EXPECT_QPDF_OK(pdf_test::WriteTo(dir, QStringLiteral("nopages.pdf"), doc));
}

TEST(PdfBuilder, InformationTextsEscapedAndReadBack) {
  TIEPDFBuilder b;
  b.AddPage(iepA4, ielLandscape);
  TMemoryStream s;
  // Text that 8 bits cannot hold goes as UTF-16 (its bytes escaped too).
  b.SaveToStream(&s, QStringLiteral("Title (with) \\ parens"), QStringLiteral("Ann \u00E9"), String(),
                 QStringLiteral("\u65E5\u672C (\u5199\u771F)"), String(), QStringLiteral("Orlenta"),
                 EncodeDateTime(2025, 12, 27, 14, 30, 5, 0));
  const std::string doc(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
  EXPECT_NE(doc.find("/Title (Title \\(with\\) \\\\ parens)"), std::string::npos);
  EXPECT_EQ(doc.find("/Subject"), std::string::npos);
  EXPECT_NE(doc.find("/CreationDate (D:20251227143005"), std::string::npos);
  QTemporaryDir dir;
  const QString path = pdf_test::WriteTo(dir, QStringLiteral("info.pdf"), doc);
  EXPECT_QPDF_OK(path);
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfinfo"))) GTEST_SKIP() << "pdfinfo not installed";
  const QString info = pdf_test::PdfInfo(path);
  EXPECT_TRUE(info.contains(QStringLiteral("Title (with) \\ parens"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Ann \u00E9"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Keywords: +\u65E5\u672C \\(\u5199\u771F\\)\n"))))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts"))) << info.toStdString();
}

TEST(PdfBuilder, InsertedPageKeepsOrderAndSizes) {
  TIEPDFBuilder b;
  b.AddPage(100, 200);
  b.AddPage(300, 400);
  EXPECT_EQ(b.AddPage(500, 600, 0), 0);
  EXPECT_EQ(b.CurrentPageIndex(), 0);
  b.AddLinePath({{0, 0}, {10, 10}}, false, 255, 1, 1, iepdfButtCaps, false, clNone, 1);
  double y = 10;
  b.FlipToPageY(1, y);
  EXPECT_EQ(y, 190);
  EXPECT_THROW(b.SetCurrentPageIndex(3), EIEException);
  EXPECT_EQ(b.CurrentPageIndex(), 0);
  try {
    b.SetCurrentPageIndex(-1);
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid page index"));
  }
  QTemporaryDir dir;
  const QString path = pdf_test::WriteTo(dir, QStringLiteral("insert.pdf"), pdf_test::Save(b));
  EXPECT_QPDF_OK(path);
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfinfo"))) GTEST_SKIP() << "pdfinfo not installed";
  const QString info = pdf_test::PdfInfo(path, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                QStringLiteral("3")});
  const qsizetype p1 = info.indexOf(QStringLiteral("500 x 600")), p2 = info.indexOf(QStringLiteral("100 x 200")),
                  p3 = info.indexOf(QStringLiteral("300 x 400"));
  EXPECT_TRUE(p1 >= 0 && p1 < p2 && p2 < p3) << info.toStdString();
}

TEST(PdfBuilder, SavedOnceOnly) {
  TIEPDFBuilder b;
  pdf_test::Save(b);
  TMemoryStream s;
  EXPECT_THROW(b.SaveToStream(&s, {}, {}, {}, {}, {}, {}, 0), EIEException);
}

// A stream that keeps no bytes and starts near the ten-digit limit, as a
// document past 9 GB would stand when its next object begins.
class FarStream : public TStream {
 public:
  explicit FarStream(int64_t Start) : fPos(Start) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t Count) override { return fPos += Count, Count; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Origin == soBeginning) fPos = Offset;
    else if (Origin == soCurrent) fPos += Offset;
    return fPos;
  }

 private:
  int64_t fPos;
};

TEST(PdfBuilder, OffsetsBeyondTenDigitsRefused) {
  {
    // Past 4 GB but inside ten digits: written.
    TIEPDFBuilder b;
    b.AddPage(10, 10);
    FarStream s(int64_t(5) << 30);
    EXPECT_NO_THROW(b.SaveToStream(&s, {}, {}, {}, {}, {}, {}, 1));
  }
  TIEPDFBuilder b;
  b.AddPage(10, 10);
  FarStream s(kPDFMaxOffset - 100);
  try {
    b.SaveToStream(&s, {}, {}, {}, {}, {}, {}, 1);
    ADD_FAILURE() << "no refusal";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("PDF document too large"));
  }
}

TEST(PdfUnitFunctions, PaperPointsAndDates) {
  EXPECT_EQ(IEPaperSizeFromDims(595, 842), iepA4);
  EXPECT_EQ(IEPaperSizeFromDims(842, 595), iepUnknown);
  EXPECT_EQ(IEPaperSizeFromDims(1224, 792), iepLedger);
  EXPECT_EQ(IEPixelsToPDFPoints(110), 72);
  EXPECT_EQ(IEPixelsToPDFPoints(55), 36);
  EXPECT_EQ(IEPixelsToPDFPoints(1), 1);
  const TDateTime moment = EncodeDateTime(2025, 12, 27, 14, 30, 5, 0);
  for (const char* text : {"20251227143005", "D:20251227143005", "D:20251227143005+01'00'"})
    EXPECT_DOUBLE_EQ(IEPDFDateToDateTime(String::fromLatin1(text)), moment) << text;
  EXPECT_EQ(IEPDFDateToDateTime(QStringLiteral("2025")), 0);
  EXPECT_EQ(IEPDFTimeZoneTextForBias(-60, QStringLiteral("'")), QStringLiteral("+01'00'"));
  EXPECT_EQ(IEPDFTimeZoneTextForBias(-60, QStringLiteral(":")), QStringLiteral("+01:00"));
  EXPECT_EQ(IEPDFTimeZoneTextForBias(0, QStringLiteral("'")), QStringLiteral("+00'00'"));
  EXPECT_EQ(IEPDFTimeZoneTextForBias(330, QStringLiteral("'")), QStringLiteral("-05'30'"));
  EXPECT_TRUE(IEDateTimeToPDFDate(0).isEmpty());
  EXPECT_TRUE(IEDateTimeToPDFDate(moment).startsWith(QStringLiteral("D:20251227143005")));
}

}  // namespace
