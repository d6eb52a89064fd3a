#include "suite/suite_helpers.h"
#include "suite/suite_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

TEST(DelimitedField, PiecesNeedAClosingDelimiter) {
  struct Case {
    const char* Text;
    int N;
    const char* Expected;
  } cases[] = {{"a|b|c|", 2, "a"}, {"a|b|c|", 4, "c"}, {"a|b|c|", 5, ""}, {"a|b", 3, ""},
               {"a||c|", 3, ""},   {"", 2, ""},        {"a|b|", 1, ""},   {"a|b|", 0, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(GetDelimitedField(QString::fromLatin1(c.Text), u'|', c.N), QString::fromLatin1(c.Expected))
        << c.Text << " N=" << c.N;
}

TEST(ReplaceAll, RestartsAndAlwaysEnds) {
  struct Case {
    const char* Text;
    const char* Search;
    const char* Replacement;
    const char* Expected;
  } cases[] = {
      {"aabb", "ab", "a", "aa"},            // restarts from the start after each replacement
      {"x<P>y<P>", "<P>", "1", "x1y1"},
      {"abc", "", "z", "abc"},              // empty token leaves the text
      {"a<P>b", "<P>", "[<P>]", "a[<P>]b"}, // replacement holding the token: replaced once
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAll(QString::fromLatin1(c.Text), QString::fromLatin1(c.Search), QString::fromLatin1(c.Replacement)),
              QString::fromLatin1(c.Expected));
  // Never holds the token yet makes new occurrences for ever; it must still end.
  const QString grown = ReplaceAll(QStringLiteral("aab"), QStringLiteral("ab"), QStringLiteral("bbaa"));
  EXPECT_FALSE(grown.isEmpty());
}

TEST(FileNames, WithoutExtension) {
  EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/pictures/holiday")), QStringLiteral("holiday"));
  EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/x.y/photo.jpeg")), QStringLiteral("photo"));
  EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/a/x.jpg.jpg")), QStringLiteral("x.jpg"));
}

TEST(ByteSizes, Texts) {
  EXPECT_EQ(RoundUpToKilobytes(0), 0);
  EXPECT_EQ(RoundUpToKilobytes(1), 1);
  EXPECT_EQ(RoundUpToKilobytes(1024), 1);
  EXPECT_EQ(RoundUpToKilobytes(1025), 2);
  EXPECT_EQ(FormatByteSize(1536, sfAuto, 2), QStringLiteral("2 KB"));
  EXPECT_EQ(FormatByteSize(5000000, sfAuto, 2), QStringLiteral("4.77 MB"));
  EXPECT_EQ(FormatByteSize(0, sfByte, 2), QStringLiteral("0 bytes"));
}

TEST(ExposureTexts, Fractions) {
  EXPECT_EQ(FormatExposureTime(0.3), QStringLiteral("3/10"));
  EXPECT_EQ(FormatExposureTime(0.65), QStringLiteral("1/2"));
  EXPECT_EQ(FormatExposureTime(0.0125), QStringLiteral("1/80"));
  EXPECT_EQ(FormatExposureTime(2), QStringLiteral("2"));
  EXPECT_EQ(FormatExposureTime(-3), QStringLiteral("-3.00"));
  EXPECT_EQ(FormatShutterSpeed(6.64), QStringLiteral("1/100"));
  EXPECT_EQ(FormatShutterSpeed(-0.5), QStringLiteral("0.50"));
}

TEST(ProcessRunning, ByExecutableFileNameExactly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A name longer than the kernel's 15-character process name.
  const QString copy = dir.filePath(QStringLiteral("TesselineViewerTest"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
  QProcess process;
  process.start(copy, {QStringLiteral("600")});
  ASSERT_TRUE(process.waitForStarted());
  EXPECT_TRUE(IsProcessRunning(QStringLiteral("TesselineViewerTest")));
  EXPECT_FALSE(IsProcessRunning(QStringLiteral("tesselineviewertest")));
  EXPECT_FALSE(IsProcessRunning(QStringLiteral("TesselineViewerT")));
  process.kill();
  process.waitForFinished();
  EXPECT_FALSE(IsProcessRunning(QStringLiteral("TesselineViewerTest")));

  // The same program on settings of its own (another session, a test) does
  // not count; on ours it does.
  const QString config = GetAppDataFolder(false);
  struct Case {
    const char* what;
    QStringList environment;
    bool counts;
  };
  const Case cases[] = {
      {"other config folder", {QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath(QStringLiteral("else"))}, false},
      {"same config folder", {QStringLiteral("XDG_CONFIG_HOME=") + config}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : c.environment) env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    other.setProcessEnvironment(env);
    other.start(copy, {QStringLiteral("600")});
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_EQ(IsProcessRunning(QStringLiteral("TesselineViewerTest")), c.counts);
    other.kill();
    other.waitForFinished();
  }
}

TEST(DeleteFolder, RemovesTreeButNotWhatLinksLeadTo) {
  QTemporaryDir dir;
  const QString outside = dir.filePath(QStringLiteral("outside"));
  const QString tree = dir.filePath(QStringLiteral("tree"));
  QDir().mkpath(outside);
  QDir().mkpath(tree + QStringLiteral("/sub"));
  QFile keep(outside + QStringLiteral("/keep.txt"));
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/sub/link")));
  EXPECT_TRUE(DeleteFolder(tree));
  EXPECT_FALSE(QFile::exists(tree));
  EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
  EXPECT_FALSE(DeleteFolder(tree));
}

}  // namespace

namespace {

TEST(FileTimes, StandardTimeAndUntouchedOutputsForMissingFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("f.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Midsummer, when summer time would differ from the standard offset.
  const QDateTime utc(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC);
  ASSERT_TRUE(file.setFileTime(utc, QFileDevice::FileModificationTime));
  file.close();
  TDateTime created = -1, accessed = -1, written = -1;
  ASSERT_TRUE(GetSuiteFileTimes(path, created, accessed, written));
  const int offset = QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTimeUtc());
  const QDateTime expected = utc.addSecs(offset);
  EXPECT_DOUBLE_EQ(written, double(QDate(1899, 12, 30).daysTo(expected.date())) +
                                double(expected.time().msecsSinceStartOfDay()) / 86400000.0);
  TDateTime kept = 42;
  EXPECT_FALSE(GetSuiteFileTimes(dir.filePath(QStringLiteral("missing")), kept, kept, kept));
  EXPECT_EQ(kept, 42);
  EXPECT_EQ(GetFileSizeText(dir.filePath(QStringLiteral("missing"))), QStringLiteral("-1"));
  EXPECT_EQ(GetFileSizeText(path), QStringLiteral("0"));
}

}  // namespace
