// Favourites files read back, read from what others wrote, and put in order.
#include "suite/favourites_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

QByteArray Utf16Le(const QString& Text, bool Bom) {
  QByteArray out = Bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
  for (QChar c : Text) {
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

// A custom-show line is read from its end, so a name holding "|" is never
// cut at its first bar into the name of another file.
TEST(FavouritesFile, EntryPathIsThePlainEntryOrThePathBeforeTheSettings) {
  const struct {
    const char* Entry;
    const char* Path;
  } cases[] = {
      {"/p/a.jpg", "/p/a.jpg"},
      {"/p/a.jpg|12|5|3000|1|0|$000000|0|$FFFFFF|", "/p/a.jpg"},
      {"/p/a.jpg|12|5|30|5|Seconds|clBlack|0|clWhite|", "/p/a.jpg"},
      {"/p/bar|x.jpg", "/p/bar|x.jpg"},
      {"/p/a|b|c.jpg", "/p/a|b|c.jpg"},
      {"/p/bar|x.jpg|12|5|30|5|Seconds|clBlack|0|clWhite|", "/p/bar|x.jpg"},
      {"/p/a.jpg|12|5|", "/p/a.jpg"},
      {"|x|", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FavouriteEntryPath(QString::fromUtf8(c.Entry)), QString::fromUtf8(c.Path)) << c.Entry;
}

TEST(FavouritesFile, WrittenFileIsUtf16LeWithBomAndCrLfAndReadsBackUnchanged) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("Mine.VFL"));
  const QStringList entries{QStringLiteral("/photos/b.jpg"), QStringLiteral("/photos/Ærø ünï.png"),
                            QStringLiteral("/photos/b.jpg"),
                            QStringLiteral("/photos/c.png|12|5|3000|1|0|$000000|0|$FFFFFF|")};
  String error;
  ASSERT_TRUE(WriteFavouritesFile(name, entries, &error)) << error.toStdString();
  EXPECT_EQ(ReadAll(name), Utf16Le(entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), true));
  TFavouritesFileContents back;
  ASSERT_TRUE(ReadFavouritesFile(name, back, &error)) << error.toStdString();
  EXPECT_EQ(back.Entries, entries);  // duplicates and custom-show lines stay as they are
  EXPECT_EQ(back.IgnoredLines, 0);

  // Another program decodes it to the same lines.
  if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty()) {
    GTEST_SKIP() << "iconv not installed: the outside decoding is not checked";
  }
  QProcess iconv;
  iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"),
                                        QStringLiteral("UTF-8"), name});
  ASSERT_TRUE(iconv.waitForFinished(10000));
  EXPECT_EQ(iconv.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()), entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TEST(FavouritesFile, ANameWithALineBreakLoadsBackAsTheSameFile) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("Mine.VFL"));
  const QStringList entries{QStringLiteral("/photos/new\nline.jpg"), QStringLiteral("/photos/b.jpg"),
                            QStringLiteral("/photos/two\r\nbreaks.jpg|12|5|3000|1|0|$000000|0|$FFFFFF|"),
                            QStringLiteral("/photos/kept as written ")};
  String error;
  ASSERT_TRUE(WriteFavouritesFile(name, entries, &error)) << error.toStdString();
  TFavouritesFileContents back;
  ASSERT_TRUE(ReadFavouritesFile(name, back, &error)) << error.toStdString();
  EXPECT_EQ(back.Entries, entries);
  EXPECT_EQ(back.IgnoredLines, 0);
  EXPECT_EQ(FavouriteEntryPath(back.Entries[2]), QStringLiteral("/photos/two\r\nbreaks.jpg"));
  // Every line of the file is one CR LF-ended line.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(ReadAll(name).constData() + 2),
                                          (ReadAll(name).size() - 2) / 2);
  EXPECT_EQ(text.count(u'\n'), entries.size());
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), entries.size());
}

TEST(FavouritesFile, ReadsWhatOtherEditorsWrite) {
  const QString lines = QStringLiteral("/a/é.jpg\r\n/b/c.png\n/d/e.gif");
  const QStringList expected{QStringLiteral("/a/é.jpg"), QStringLiteral("/b/c.png"), QStringLiteral("/d/e.gif")};
  const struct {
    const char* What;
    QByteArray Bytes;
  } cases[] = {
      {"UTF-16LE with mark", Utf16Le(lines, true)},
      {"UTF-16LE without mark", Utf16Le(lines, false)},
      {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + lines.toUtf8()},
      {"UTF-8 without mark", lines.toUtf8()},
      {"trailing blank lines", lines.toUtf8() + "\r\n\r\n   \r\n"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString name = dir.filePath(QStringLiteral("x.vfl"));
    WriteBytes(name, c.Bytes);
    TFavouritesFileContents got;
    String error;
    ASSERT_TRUE(ReadFavouritesFile(name, got, &error)) << c.What;
    EXPECT_EQ(got.Entries, expected) << c.What;
    EXPECT_EQ(got.IgnoredLines, 0) << c.What;
  }
}

TEST(FavouritesFile, LinesThatNameNoLocalFileAreLeftOutAndCounted) {
  const TFavouritesFileContents got = ParseFavouritesText(QStringLiteral(
      "/ok/1.jpg\r\nfile:///home/u/2.jpg\r\nhttps://example.org/3.jpg\r\nWPD:\\\\phone\\4.jpg\r\n"
      "C:\\Pictures\\5.jpg\r\nrelative/6.jpg\r\n\r\n/ok/7.jpg|1|2|3|4|5|6|7|8|\r\nC:\\x.jpg|1|\r\n"));
  EXPECT_EQ(got.Entries, (QStringList{QStringLiteral("/ok/1.jpg"), QStringLiteral("/ok/7.jpg|1|2|3|4|5|6|7|8|")}));
  EXPECT_EQ(got.IgnoredLines, 6);
  EXPECT_EQ(IgnoredFavouritesMessage(QStringLiteral("/l/x.VFL"), got.IgnoredLines),
            QStringLiteral("6 lines of /l/x.VFL did not name a file on this computer and were left out."));
  EXPECT_EQ(IgnoredFavouritesMessage(QStringLiteral("x.VFL"), 1),
            QStringLiteral("1 line of x.VFL did not name a file on this computer and was left out."));
}

TEST(FavouritesFile, UnreadableOrFailedFilesSayWhyAndLeaveTheOldFile) {
  QTemporaryDir dir;
  TFavouritesFileContents got;
  got.Entries << QStringLiteral("/stale");
  String error;
  EXPECT_FALSE(ReadFavouritesFile(dir.filePath(QStringLiteral("missing.VFL")), got, &error));
  EXPECT_TRUE(got.Entries.isEmpty());
  EXPECT_TRUE(error.contains(QStringLiteral("cannot read"))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("missing.VFL"))) << error.toStdString();

  // A save into a folder that does not exist fails with its reason.
  error.clear();
  EXPECT_FALSE(WriteFavouritesFile(dir.filePath(QStringLiteral("no/such/x.VFL")), {QStringLiteral("/a")}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("cannot write"))) << error.toStdString();

  // A save over something that is not a file fails and leaves it as it was.
  const QString folder = dir.filePath(QStringLiteral("folder.VFL"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.VFL")));
  error.clear();
  EXPECT_FALSE(WriteFavouritesFile(folder, {QStringLiteral("/new.jpg")}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("cannot write"))) << error.toStdString();
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("folder.VFL")});
}

TEST(FavouritesFile, SortIgnoresCaseAndKeepsTheFirstOfEqualEntries) {
  const struct {
    QStringList In;
    QStringList Out;
  } cases[] = {
      {{"/p/b.jpg", "/p/A.jpg", "/p/a.JPG"}, {"/p/A.jpg", "/p/b.jpg"}},
      {{"/p/a.JPG", "/p/A.jpg"}, {"/p/a.JPG"}},
      // A custom-show line and the plain path of its file are different entries.
      {{"/p/a.jpg|1|", "/p/a.jpg", "/p/A.JPG|1|"}, {"/p/a.jpg", "/p/a.jpg|1|"}},
      {{}, {}},
      {{"/z", "/y", "/x", "/y"}, {"/x", "/y", "/z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SortedFavouritesWithoutDuplicates(c.In), c.Out) << c.In.join(u' ').toStdString();
}

}  // namespace
