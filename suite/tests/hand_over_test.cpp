// The hand-over lists between a writer and the reader.
#include "suite/hand_over.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QByteArray Utf16(const QString& Text) {
  return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

TEST(HandOver, WrittenListIsUtf16WithBomAndReadsBack) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("TesselineViewerFiles.txt"));
  const QStringList paths{QStringLiteral("/photos/a.jpg"), QStringLiteral("/photos/Ærø ünïcödé.png"),
                          QStringLiteral("/photos/c.png|1|2")};
  String error;
  ASSERT_TRUE(WriteHandOverFile(name, paths, &error)) << error.toStdString();
  const QByteArray bytes = ReadAll(name);
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
  EXPECT_EQ(uint8_t(bytes[1]), 0xFE);
  EXPECT_EQ(bytes.mid(2), Utf16(paths.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  QStringList back;
  ASSERT_TRUE(ReadHandOverFile(name, back, &error));
  EXPECT_EQ(back, paths);
  // Nothing of the atomic write is left beside the file.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("TesselineViewerFiles.txt")});
}

// Names a line cannot hold as it is travel quoted and come back whole;
// every other line, and every line of an older list, reads as it always did.
TEST(HandOver, NamesWithLineBreaksOrEndBlanksComeBackWhole) {
  const struct {
    const char* Entry;
    const char* Line;  // as written between the line ends
  } cases[] = {
      {"/photos/new\nline.jpg", "\"/photos/new\\nline.jpg\""},
      {"/photos/cr\r\nlf.jpg", "\"/photos/cr\\r\\nlf.jpg\""},
      {"/photos/ends in a blank.jpg ", "\"/photos/ends in a blank.jpg \""},
      {"/photos/tab\t", "\"/photos/tab\t\""},
      {"/photos/back\\slash\nand \"quotes\".jpg", "\"/photos/back\\\\slash\\nand \\\"quotes\\\".jpg\""},
      {"\"/starts with a quote\"", "\"\\\"/starts with a quote\\\"\""},
      {"/photos/plain \\n and \"quotes\".jpg", "/photos/plain \\n and \"quotes\".jpg"},
      {"/photos/c.png|1|2|", "/photos/c.png|1|2|"},
  };
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("EditorFiles.txt"));
  QStringList entries, lines;
  for (const auto& c : cases) {
    entries << QString::fromUtf8(c.Entry);
    lines << QString::fromUtf8(c.Line);
    EXPECT_EQ(ListFileLine(entries.last()), lines.last()) << c.Entry;
    EXPECT_EQ(ListFileEntry(lines.last()), entries.last()) << c.Line;
  }
  String error;
  ASSERT_TRUE(WriteHandOverFile(name, entries, &error)) << error.toStdString();
  EXPECT_EQ(ReadAll(name).mid(2), Utf16(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  QStringList back;
  ASSERT_TRUE(ReadHandOverFile(name, back, &error));
  EXPECT_EQ(back, entries);
  // Quoted lines that are not ours stay as they are.
  for (const char* line : {"\"", "\"/a\" b\"", "\"/a\\x\"", "\"/a\\\"", "\"/a"})
    EXPECT_EQ(ListFileEntry(QString::fromUtf8(line)), QString::fromUtf8(line)) << line;
}

TEST(HandOver, ReaderToleratesTheEncodingsOtherWritersUse) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("list.txt"));
  const QStringList expected{QStringLiteral("/a/é.jpg"), QStringLiteral("/b/c.png")};
  // An empty line and a quoted empty name are no entries.
  const QString text = QStringLiteral("/a/é.jpg\r\n\r\n\"\"\r\n/b/c.png\n");
  struct Case {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"UTF-16 with BOM", QByteArray("\xFF\xFE", 2) + Utf16(text)},
      {"UTF-16 without BOM", Utf16(text)},
      {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"UTF-8 without BOM", text.toUtf8()},
  };
  for (const Case& t : cases) {
    WriteBytes(name, t.Bytes);
    QStringList lines;
    String error;
    ASSERT_TRUE(ReadHandOverFile(name, lines, &error)) << t.Name;
    EXPECT_EQ(lines, expected) << t.Name;
  }
}

TEST(HandOver, MissingFileSaysWhy) {
  QTemporaryDir dir;
  QStringList lines{QStringLiteral("stale")};
  String error;
  EXPECT_FALSE(ReadHandOverFile(dir.filePath(QStringLiteral("none.txt")), lines, &error));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_TRUE(error.startsWith(QStringLiteral("\n\rSorry, cannot read "))) << error.toStdString();
}

TEST(HandOver, AppendingKeepsWhatTheListHeldAndStartsAMissingOne) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("EditorFiles.txt"));
  String error;
  ASSERT_TRUE(AppendToHandOverFile(name, {QStringLiteral("/a.jpg")}, &error)) << error.toStdString();
  QStringList back;
  ASSERT_TRUE(ReadHandOverFile(name, back, &error));
  EXPECT_EQ(back, QStringList{QStringLiteral("/a.jpg")});
  // Another writer's list in UTF-8 is kept, and the whole is written anew as UTF-16.
  WriteBytes(name, QStringLiteral("/b/é.jpg\n").toUtf8());
  ASSERT_TRUE(AppendToHandOverFile(name, {QStringLiteral("/c.jpg"), QStringLiteral("/d.png")}, &error));
  ASSERT_TRUE(ReadHandOverFile(name, back, &error));
  EXPECT_EQ(back, QStringList({QStringLiteral("/b/é.jpg"), QStringLiteral("/c.jpg"), QStringLiteral("/d.png")}));
  EXPECT_EQ(uint8_t(ReadAll(name).at(0)), 0xFF);
  EXPECT_FALSE(AppendToHandOverFile(dir.filePath(QStringLiteral("no folder/list.txt")), {QStringLiteral("/e.jpg")}, &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("\n\rSorry, cannot write "))) << error.toStdString();
}

TEST(HandOver, FailedWriteLeavesTheOldFile) {
  QTemporaryDir dir;
  const QString sub = dir.filePath(QStringLiteral("locked"));
  QDir().mkpath(sub);
  const QString name = sub + QStringLiteral("/EditorFiles.txt");
  ASSERT_TRUE(WriteHandOverFile(name, {QStringLiteral("/old.jpg")}));
  const QByteArray before = ReadAll(name);
  QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  String error;
  const bool wrote = WriteHandOverFile(name, {QStringLiteral("/new.jpg")}, &error);
  QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (wrote) GTEST_SKIP() << "running with rights that ignore folder permissions";
  EXPECT_TRUE(error.startsWith(QStringLiteral("\n\rSorry, cannot write "))) << error.toStdString();
  EXPECT_EQ(ReadAll(name), before);
}

}  // namespace
