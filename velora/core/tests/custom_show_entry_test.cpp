#include "velora/core/custom_show_entry.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct ReadCase {
  const char* name;
  const char16_t* line;
  bool ok;
  const char16_t* path;
  int32_t style, step, delay, pause, frame;
  const char16_t* unit;
  TColor background, frameColor;
  const char16_t* errorPart;  // text the message must hold when !ok
};

const ReadCase ReadCases[] = {
    {"plain path", u"/home/u/a.jpg", true, u"/home/u/a.jpg", 0, 8, 30, 5, 0, u"Seconds", clDefault, clDefault, u""},
    {"full entry", u"/p/a.jpg|12|8|30|5|Seconds|clDefault|0|clDefault|", true, u"/p/a.jpg", 12, 8, 30, 5, 0,
     u"Seconds", clDefault, clDefault, u""},
    {"every style up to 176", u"/p/a.jpg|176|1|200|600|Hours|clBlack|10|clWhite|", true, u"/p/a.jpg", 176, 1, 200,
     600, 10, u"Hours", 0x000000, 0xFFFFFF, u""},
    {"out of range brought into range", u"/p/a.jpg|999|0|500|0|Minutes|$00FF0000|11|clRed|", true, u"/p/a.jpg", 176,
     1, 200, 1, 10, u"Minutes", 0xFF0000, 0x0000FF, u""},
    {"bar inside the path", u"/p/a|b.jpg|3|8|30|5|Seconds|clDefault|0|clDefault|", true, u"/p/a|b.jpg", 3, 8, 30, 5,
     0, u"Seconds", clDefault, clDefault, u""},
    {"path that looks like settings", u"/p/1|2|3|4|Seconds|clRed|0|clRed|.jpg|3|8|30|5|Seconds|clDefault|0|clDefault|",
     true, u"/p/1|2|3|4|Seconds|clRed|0|clRed|.jpg", 3, 8, 30, 5, 0, u"Seconds", clDefault, clDefault, u""},
    {"hash colours", u"/p/a.jpg|3|8|30|5|Seconds|#102030|1|#f00|", true, u"/p/a.jpg", 3, 8, 30, 5, 1, u"Seconds",
     0x302010, 0x0000FF, u""},
    {"non-numeric style", u"/p/a.jpg|x|8|30|5|Seconds|clDefault|0|clDefault|", false, u"", 0, 0, 0, 0, 0, u"", 0, 0,
     u"style \"x\""},
    {"non-numeric pause", u"/p/a.jpg|3|8|30|five|Seconds|clDefault|0|clDefault|", false, u"", 0, 0, 0, 0, 0, u"", 0,
     0, u"pause \"five\""},
    {"padded number", u"/p/a.jpg|3| 8|30|5|Seconds|clDefault|0|clDefault|", false, u"", 0, 0, 0, 0, 0, u"", 0, 0,
     u"step \" 8\""},
    {"unknown unit", u"/p/a.jpg|3|8|30|5|Days|clDefault|0|clDefault|", false, u"", 0, 0, 0, 0, 0, u"", 0, 0,
     u"pause unit \"Days\""},
    {"bad colour", u"/p/a.jpg|3|8|30|5|Seconds|clNoSuch|0|clDefault|", false, u"", 0, 0, 0, 0, 0, u"", 0, 0,
     u"background colour \"clNoSuch\""},
    {"bad short hex", u"/p/a.jpg|3|8|30|5|Seconds|clDefault|0|#ggg|", false, u"", 0, 0, 0, 0, 0, u"", 0, 0,
     u"frame colour \"#ggg\""},
    {"too few fields", u"/p/a.jpg|3|8|30|", false, u"", 0, 0, 0, 0, 0, u"", 0, 0, u"4 of 9 fields"},
    // A line that does not end in a bar is a bare path, bars and all, as the
    // Viewer's favourites read it: never the file named by its first field.
    {"last field open", u"/p/a.jpg|3|8|30|5|Seconds|clDefault|0|clDefault", true,
     u"/p/a.jpg|3|8|30|5|Seconds|clDefault|0|clDefault", 0, 8, 30, 5, 0, u"Seconds", clDefault, clDefault, u""},
    {"bare path with a bar", u"/p/bar|x.jpg", true, u"/p/bar|x.jpg", 0, 8, 30, 5, 0, u"Seconds", clDefault,
     clDefault, u""},
    {"empty path", u"|3|8|30|5|Seconds|clDefault|0|clDefault|", false, u"", 0, 0, 0, 0, 0, u"", 0, 0,
     u"path is empty"},
};

TEST(CustomShowEntry, ReadsEntriesAndReportsBrokenFields) {
  for (const ReadCase& c : ReadCases) {
    SCOPED_TRACE(c.name);
    TCustomShowEntry e;
    e.Path = QStringLiteral("untouched");
    String error;
    ASSERT_EQ(ParseCustomShowEntry(QString::fromUtf16(c.line), e, error), c.ok) << error.toStdString();
    if (!c.ok) {
      EXPECT_TRUE(error.contains(QString::fromUtf16(c.errorPart))) << error.toStdString();
      EXPECT_EQ(e.Path, QStringLiteral("untouched"));
      continue;
    }
    EXPECT_EQ(e.Path, QString::fromUtf16(c.path));
    EXPECT_EQ(e.Style, c.style);
    EXPECT_EQ(e.Step, c.step);
    EXPECT_EQ(e.Delay, c.delay);
    EXPECT_EQ(e.Pause, c.pause);
    EXPECT_EQ(e.PauseUnit, QString::fromUtf16(c.unit));
    EXPECT_EQ(e.FrameWidth, c.frame);
    EXPECT_EQ(e.BackgroundColor, c.background);
    EXPECT_EQ(e.FrameColor, c.frameColor);
    EXPECT_EQ(CustomShowEntryPath(QString::fromUtf16(c.line)), QString::fromUtf16(c.path));
  }
}

TEST(CustomShowEntry, WritesTheNineFieldsAndReadsThemBack) {
  TCustomShowEntry e;
  e.Path = QStringLiteral("/Photos/a.jpg");
  e.HasSettings = true;
  e.Style = 12;
  EXPECT_EQ(FormatCustomShowEntry(e), QStringLiteral("/Photos/a.jpg|12|8|30|5|Seconds|clDefault|0|clDefault|"));

  e.Path = QStringLiteral("/Photos/odd|name|.jpg");
  e.BackgroundColor = 0x123456;
  e.FrameColor = clBlack;
  e.FrameWidth = 3;
  TCustomShowEntry back;
  String error;
  ASSERT_TRUE(ParseCustomShowEntry(FormatCustomShowEntry(e), back, error)) << error.toStdString();
  EXPECT_EQ(back.Path, e.Path);
  EXPECT_EQ(back.BackgroundColor, 0x123456);
  EXPECT_EQ(back.FrameColor, clBlack);
  EXPECT_EQ(back.FrameWidth, 3);

  TCustomShowEntry plain;
  plain.Path = QStringLiteral("/Photos/b.jpg");
  EXPECT_EQ(FormatCustomShowEntry(plain), QStringLiteral("/Photos/b.jpg"));
}

TEST(CustomShowEntry, ListSkipsBrokenAndNonLocalLinesAndGoesOn) {
  const QStringList lines = {
      QStringLiteral("/a.jpg"),
      QStringLiteral("https://example.org/b.jpg"),
      QStringLiteral("/c.jpg|x|8|30|5|Seconds|clDefault|0|clDefault|"),
      QString(),
      QStringLiteral("relative/d.jpg"),
      QStringLiteral("//server/share/e.jpg"),
      QStringLiteral("/f.jpg|1|8|30|5|Seconds|clDefault|0|clDefault|"),
  };
  const TCustomShowList list = ParseCustomShowLines(lines);
  EXPECT_EQ(list.Lines, QStringList({lines[0], lines[6]}));
  ASSERT_EQ(list.Entries.size(), 2u);
  EXPECT_EQ(list.Entries[1].Style, 1);
  EXPECT_EQ(list.SkippedBroken, 1);
  EXPECT_EQ(list.SkippedNotLocal, 3);
  ASSERT_EQ(list.Problems.size(), 4);
  EXPECT_EQ(list.Problems[0], QStringLiteral("Not a local file, skipped: https://example.org/b.jpg"));
  EXPECT_TRUE(list.Problems[1].contains(QStringLiteral("style \"x\""))) << list.Problems[1].toStdString();
}

TEST(CustomShowEntry, FileIsUtf16WithByteOrderMarkAndOlderFilesRead) {
  QTemporaryDir dir;
  const String name = dir.filePath(CustomShowFileName);
  const QStringList lines = {QStringLiteral("/Bilder/Ä|b.jpg|5|8|30|5|Minutes|clRed|2|clBlue|"),
                             QStringLiteral("/Bilder/c.jpg")};
  String error;
  ASSERT_TRUE(WriteCustomShowFile(name, lines, error)) << error.toStdString();
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
  EXPECT_EQ(uint8_t(bytes[1]), 0xFE);
  f.close();

  // iconv is an outside reader of the same bytes.
  QProcess iconv;
  iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"),
                                        QStringLiteral("UTF-8"), name});
  if (iconv.waitForStarted() && iconv.waitForFinished()) {
    EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                      Qt::SkipEmptyParts),
              lines);
  } else {
    GTEST_LOG_(INFO) << "iconv not found: the outside check of the encoding is skipped";
  }

  TCustomShowList list;
  ASSERT_TRUE(ReadCustomShowFile(name, list, error)) << error.toStdString();
  EXPECT_EQ(list.Lines, lines);
  ASSERT_EQ(list.Entries.size(), 2u);
  EXPECT_EQ(list.Entries[0].Path, QStringLiteral("/Bilder/Ä|b.jpg"));

  // A file written before bars were allowed in paths: UTF-8 without a mark.
  const String older = dir.filePath(QStringLiteral("older.VFL"));
  QFile o(older);
  ASSERT_TRUE(o.open(QIODevice::WriteOnly));
  o.write("/x/a.jpg|7|8|30|5|Seconds|clDefault|0|clDefault|\r\n/x/b.jpg\r\n");
  o.close();
  ASSERT_TRUE(ReadCustomShowFile(older, list, error)) << error.toStdString();
  ASSERT_EQ(list.Entries.size(), 2u);
  EXPECT_EQ(list.Entries[0].Path, QStringLiteral("/x/a.jpg"));
  EXPECT_EQ(list.Entries[0].Style, 7);

  EXPECT_FALSE(ReadCustomShowFile(dir.filePath(QStringLiteral("missing.txt")), list, error));
  EXPECT_TRUE(error.contains(QStringLiteral("cannot read"))) << error.toStdString();
}

}  // namespace
