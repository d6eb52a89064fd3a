// File attributes and times of entries the test makes.
#include "platform/os/file_info.h"

#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileInfo : public ::testing::Test {
 protected:
  QString Make(const QString& name) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(FileInfo, AttributesOfPlainHiddenAndFolderEntries) {
  EXPECT_EQ(GetFileAttributes(Make(QStringLiteral("plain.txt"))), faNormal);
  EXPECT_EQ(GetFileAttributes(Make(QStringLiteral(".hidden"))), faHidden);
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
  EXPECT_EQ(GetFileAttributes(dir_.filePath(QStringLiteral("sub"))), faDirectory);
  EXPECT_EQ(GetFileAttributes(dir_.filePath(QStringLiteral("sub/"))), faDirectory);
  EXPECT_EQ(GetFileAttributes(dir_.filePath(QStringLiteral("missing"))), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributes(QString()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileInfo, SymbolicLinksReportTheirTargetsType) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("target")));
  const QString link = dir_.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("target")), link));
  EXPECT_EQ(GetFileAttributes(link), faSymLink | faDirectory);
  const QString dangling = dir_.filePath(QStringLiteral("dangling"));
  ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("nothing")), dangling));
  EXPECT_TRUE(GetFileAttributes(dangling) & faSymLink);
}

TEST_F(FileInfo, ReadOnlyFollowsTheOwnersWritePermission) {
  const QString file = Make(QStringLiteral("ro.txt"));
  ASSERT_TRUE(SetFileAttributes(file, faReadOnly));
  EXPECT_EQ(GetFileAttributes(file), faReadOnly);
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
  ASSERT_TRUE(SetFileAttributes(file, faNormal));
  EXPECT_EQ(GetFileAttributes(file), faNormal);
  EXPECT_FALSE(SetFileAttributes(dir_.filePath(QStringLiteral("missing")), faReadOnly));
}

TEST_F(FileInfo, TimesAreTheFilesLocalTimes) {
  const QString file = Make(QStringLiteral("dated.txt"));
  const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    ASSERT_TRUE(f.setFileTime(when.addDays(1), QFileDevice::FileAccessTime));
  }
  TFileTimes times;
  ASSERT_TRUE(GetFileTimes(file, times));
  EXPECT_EQ(times.Modified, when);
  EXPECT_EQ(times.Accessed, when.addDays(1));
  EXPECT_TRUE(times.Created.isValid());

  TDateTime created = -1, modified = -1, accessed = -1;
  ASSERT_TRUE(GetFileTimes(file, created, modified, accessed));
  // 2021-03-04 is day 44259 after 1899-12-30; 05:06:07 is 18367 seconds.
  EXPECT_NEAR(modified, 44259 + 18367.0 / 86400, 1e-6);
  EXPECT_NEAR(accessed, 44260 + 18367.0 / 86400, 1e-6);
  EXPECT_GT(created, 0);
}

TEST_F(FileInfo, MissingEntriesHaveNoTimes) {
  TFileTimes times;
  EXPECT_FALSE(GetFileTimes(dir_.filePath(QStringLiteral("missing")), times));
  EXPECT_FALSE(times.Modified.isValid());
  TDateTime c = 1, m = 1, a = 1;
  EXPECT_FALSE(GetFileTimes(dir_.filePath(QStringLiteral("missing")), c, m, a));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(a, 0);
}

}  // namespace
