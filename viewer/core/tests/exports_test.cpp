// The image information and file listing exports, read back by Python's csv
// module, xmllint and unrtf, for file names and values that break naive
// writers: tabs, line breaks, quotes, markup, formulas and non-ASCII text.
#include "viewer/core/file_listing_export.h"
#include "viewer/core/image_info_export.h"
#include "viewer/core/text_export.h"

#include "testsupport/outside_tools.h"
#include "testsupport/python_csv.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Values a spreadsheet or a browser would misread, and the text each must be read back as.
const QStringList kAwkwardValues = {QStringLiteral("tab\there"),       QStringLiteral("line\nbreak"),
                                    QStringLiteral("cr\r\nlf"),        QStringLiteral("say \"cheese\""),
                                    QStringLiteral("<b>&amp;</b>"),    QStringLiteral("=HYPERLINK(\"x\")"),
                                    QStringLiteral("+1+2"),            QStringLiteral("@SUM(A1)"),
                                    QStringLiteral("-0.33"),           QStringLiteral("\u00e9t\u00e9 \u6771\u4eac \U0001F600"),
                                    QStringLiteral("back\\slash {x}"), QString()};

// What a spreadsheet shows for a value: a would-be formula as text.
QString AsReadBack(const QString& Value) {
  if (Value.isEmpty()) return Value;
  const QChar c = Value[0];
  const bool number = Value == QStringLiteral("-0.33");
  return (c == u'=' || c == u'+' || c == u'-' || c == u'@') && !number ? u'\'' + Value : Value;
}

TFileListing AwkwardListing() {
  TFileListing listing;
  listing.Columns = {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type \"x\"")};
  for (const QString& v : kAwkwardValues) listing.Rows.push_back({v, QStringLiteral("1 KB"), v});
  return listing;
}

bool HavePython() { return outside_tools::ToolAvailable(QStringLiteral("python3")); }

}  // namespace

TEST(TextExportFields, SeparatorsQuotesAndFormulas) {
  struct Case {
    const char* value;
    const char* field;
  } cases[] = {{"plain", "plain"},
               {"a\tb", "\"a\tb\""},
               {"a\"b", "\"a\"\"b\""},
               {"a\nb", "\"a\nb\""},
               {"=1+1", "'=1+1"},
               {"@x", "'@x"},
               {"-1", "-1"},
               {"+3.5", "+3.5"},
               {"-x\t", "\"'-x\t\""},
               {"", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(SeparatedField(QString::fromUtf8(c.value), u'\t'), QString::fromUtf8(c.field)) << c.value;
  EXPECT_EQ(SeparatedField(QStringLiteral("a;b"), u';'), QStringLiteral("\"a;b\""));
  EXPECT_EQ(HtmlEscaped(QStringLiteral("<a href='x'>&\"")), QStringLiteral("&lt;a href=&#39;x&#39;&gt;&amp;&quot;"));
  EXPECT_EQ(RtfEscaped(QStringLiteral("\\{}\u00e9\u6771\U0001F600")),
            QStringLiteral("\\\\\\{\\}{\\u233?}{\\u26481?}{\\u-10179?}{\\u-8704?}"));
}

TEST(ImageInfoExport, ComputedFieldsAndEveryValueReadBack) {
  if (!HavePython()) GTEST_SKIP() << "python3 missing";
  QTemporaryDir dir;
  QStringList files;
  const QStringList names = {QStringLiteral("wide\tname.png"), QStringLiteral("line\nbreak.png"),
                             QStringLiteral("=cmd|' -C calc'!A0.png"), QStringLiteral("\u00e9t\u00e9.png")};
  for (const QString& name : names) {
    files << dir.filePath(name);
    ASSERT_TRUE(QImage(400, 300, QImage::Format_RGB32).save(files.last(), "PNG"));
  }
  files << dir.filePath(QStringLiteral("notes.txt"));  // no image: no height
  ASSERT_TRUE(outside_tools::WriteFileBytes(files.last(), "not a picture"));
  // The information window's rows, here the awkward values over and over.
  const TImageInfoRows rows = [](const String&, const TIOParams&) {
    QStringList r;
    while (r.size() < ImageInfoExifRows + ImageInfoIptcRows) r << kAwkwardValues[r.size() % kAwkwardValues.size()];
    return r;
  };
  const QString target = dir.filePath(QStringLiteral("info.txt"));
  String error;
  ASSERT_TRUE(ExportImageInfo(files, target, rows, &error)) << error.toStdString();
  EXPECT_TRUE(outside_tools::ReadFileBytes(target).startsWith("\xFF\xFE"));
  const std::vector<QStringList> read = outside_tools::PythonCsvRows(target, QStringLiteral("utf-16"), QStringLiteral("\t"));
  ASSERT_EQ(read.size(), size_t(files.size() + 1));
  EXPECT_EQ(read[0], ImageInfoHeader());
  const QString folder = dir.path() + u'/';
  for (qsizetype i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].toStdString());
    const QStringList& line = read[size_t(i + 1)];
    ASSERT_EQ(line.size(), ImageInfoColumns);
    EXPECT_EQ(line[0], AsReadBack(QFileInfo(files[i]).fileName()));
    EXPECT_EQ(line[1], folder);
    const bool image = i < names.size();
    EXPECT_EQ(line.mid(3, 4), image ? (QStringList{QStringLiteral("400"), QStringLiteral("300"), QStringLiteral("0.12"),
                                                   QStringLiteral("1.33")})
                                    : (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0.00"), QString()}));
    for (int k = 0; k < ImageInfoExifRows + ImageInfoIptcRows; ++k)
      ASSERT_EQ(line[ImageInfoComputedColumns + k], AsReadBack(kAwkwardValues[k % kAwkwardValues.size()])) << k;
  }
}

TEST(ImageInfoExport, FailuresWriteNothing) {
  QTemporaryDir dir;
  const QString image = dir.filePath(QStringLiteral("a.png"));
  ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(image, "PNG"));
  String error = QStringLiteral("stale");
  const QString target = dir.filePath(QStringLiteral("none.txt"));
  EXPECT_FALSE(ExportImageInfo({}, target, nullptr, &error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(target));

  const QString locked = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkdir(locked));
  ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
  const QString inLocked = QDir(locked).filePath(QStringLiteral("info.txt"));
  EXPECT_FALSE(ExportImageInfo({image}, inLocked, nullptr, &error));
  EXPECT_TRUE(error.contains(inLocked)) << error.toStdString();
  EXPECT_EQ(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(FileListingExport, FileNamesPerFormat) {
  struct Case {
    const char* chosen;
    TListingFormat format;
    const char* written;
  } cases[] = {{"/d/list", TListingFormat::Html, "/d/list.html"},
               {"/d/list.htm", TListingFormat::Html, "/d/list.htm"},
               {"/a.b/list", TListingFormat::Html, "/a.b/list.html"},
               {"/d/list.txt", TListingFormat::Utf16Text, "/d/list.uni"},
               {"/a.b/list", TListingFormat::Rtf, "/a.b/list.rtf"},
               {"/d/list.x.y", TListingFormat::Csv, "/d/list.x.csv"},
               {"/d/.hidden", TListingFormat::PlainText, "/d/.hidden.txt"},
               {"/d/list.csv", TListingFormat::PlainText, "/d/list.txt"}};
  for (const Case& c : cases)
    EXPECT_EQ(ListingFileName(QString::fromUtf8(c.chosen), c.format), QString::fromUtf8(c.written)) << c.chosen;
  EXPECT_EQ(ListingFormatOfFilter(0), TListingFormat::PlainText);
  EXPECT_EQ(ListingFormatOfFilter(4), TListingFormat::Csv);
  EXPECT_EQ(ListingFormatOfFilter(9), TListingFormat::PlainText);
}

TEST(FileListingExport, SeparatedFormatsReadBack) {
  if (!HavePython()) GTEST_SKIP() << "python3 missing";
  struct Case {
    TListingFormat format;
    QChar separator;
    const char* encoding;
    QByteArray start;
  } cases[] = {{TListingFormat::Utf16Text, u'\t', "utf-16", QByteArray("\xFF\xFE", 2)},
               {TListingFormat::Csv, u';', "utf-8-sig", QByteArray("\xEF\xBB\xBF")},
               {TListingFormat::Csv, u',', "utf-8-sig", QByteArray("\xEF\xBB\xBF")},
               {TListingFormat::PlainText, u'\t', "utf-8", QByteArray("Name")}};
  const TFileListing listing = AwkwardListing();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    QTemporaryDir dir;
    String written, error;
    ASSERT_TRUE(ExportFileListing(listing, dir.filePath(QStringLiteral("list")), c.format, c.separator, &written, &error))
        << error.toStdString();
    EXPECT_TRUE(outside_tools::ReadFileBytes(written).startsWith(c.start));
    const std::vector<QStringList> rows = outside_tools::PythonCsvRows(written, QString::fromLatin1(c.encoding), QString(c.separator));
    ASSERT_EQ(rows.size(), listing.Rows.size() + 1);
    EXPECT_EQ(rows[0], listing.Columns);
    for (size_t i = 0; i < listing.Rows.size(); ++i) {
      QStringList expected;
      for (const QString& v : listing.Rows[i]) expected << AsReadBack(v);
      EXPECT_EQ(rows[i + 1], expected);
    }
  }
}

TEST(FileListingExport, HtmlIsValidAndEscaped) {
  if (!outside_tools::ToolAvailable(QStringLiteral("xmllint"))) GTEST_SKIP() << "xmllint missing";
  QTemporaryDir dir;
  const TFileListing listing = AwkwardListing();
  String written, error;
  ASSERT_TRUE(ExportFileListing(listing, dir.filePath(QStringLiteral("list")), TListingFormat::Html, u',', &written, &error))
      << error.toStdString();
  const QByteArray bytes = outside_tools::ReadFileBytes(written);
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<!DOCTYPE HTML>\r\n<html lang=\"en\">\r\n  <head>\r\n"));
  EXPECT_TRUE(bytes.endsWith("</body></html>"));
  const auto lint = outside_tools::RunInstalledTool(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), written});
  EXPECT_TRUE(lint.Ok() && lint.Err.isEmpty()) << lint.Err.toStdString();
  // The cells' texts as an HTML parser reads them.
  const QString script = QStringLiteral(
      "import html.parser,json,sys\n"
      "class P(html.parser.HTMLParser):\n"
      "  cells=[];cur=None\n"
      "  def handle_starttag(s,t,a):\n"
      "    if t in('td','th'): s.cur=''\n"
      "  def handle_endtag(s,t):\n"
      "    if t in('td','th'): s.cells.append(s.cur); s.cur=None\n"
      "  def handle_data(s,d):\n"
      "    if s.cur is not None: s.cur+=d\n"
      "p=P(convert_charrefs=True);p.feed(open(sys.argv[1],encoding='utf-8-sig').read())\n"
      "sys.stdout.write(json.dumps(p.cells))\n");
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, written});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  QStringList cells;
  for (const QJsonValue& v : QJsonDocument::fromJson(r.Out).array()) cells << v.toString();
  QStringList expected = listing.Columns;
  for (const QStringList& row : listing.Rows) expected << row;
  // HTML reads every line break as a line feed.
  expected.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(cells, expected);
}

TEST(FileListingExport, RtfIsAsciiAndKeepsNames) {
  if (!outside_tools::ToolAvailable(QStringLiteral("unrtf")) || !HavePython()) GTEST_SKIP() << "unrtf or python3 missing";
  QTemporaryDir dir;
  TFileListing listing;
  listing.Columns = {QStringLiteral("Name"), QStringLiteral("Size")};
  const QStringList names = {QStringLiteral("\u00e9t\u00e9 photo.jpg"), QStringLiteral("\u6771\u4eac.png"),
                             QStringLiteral("brace {x} back\\slash caf\u00e9 bar.gif")};
  for (const QString& n : names) listing.Rows.push_back({n, QStringLiteral("12 KB")});
  String written, error;
  ASSERT_TRUE(ExportFileListing(listing, dir.filePath(QStringLiteral("list.txt")), TListingFormat::Rtf, u',', &written,
                                &error))
      << error.toStdString();
  EXPECT_TRUE(written.endsWith(QStringLiteral("list.rtf")));
  const QByteArray bytes = outside_tools::ReadFileBytes(written);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; }));
  // unrtf's text output has no characters beyond ASCII; its HTML output keeps them as references.
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), written});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  const auto text = outside_tools::RunInstalledTool(
      QStringLiteral("python3"),
      {QStringLiteral("-c"), QStringLiteral("import html,re,sys;"
                                            "sys.stdout.buffer.write(html.unescape(re.sub('<[^>]*>','',sys.stdin.read())).encode())")},
      r.Out);
  ASSERT_TRUE(text.Ok()) << text.Err.toStdString();
  const QString decoded = QString::fromUtf8(text.Out);
  for (const QString& n : names) EXPECT_TRUE(decoded.contains(n)) << n.toStdString() << " in " << decoded.toStdString();
}
