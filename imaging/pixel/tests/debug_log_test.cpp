#include "imaging/pixel/debug_log.h"

#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

class DebugLogFile : public ::testing::Test {
 protected:
  void TearDown() override { SetPrintLogFile(String()); }

  QByteArray Contents() const {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  QList<QByteArray> Lines() const {
    const QByteArray text = Contents();
    EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) {
      EXPECT_TRUE(line.endsWith('\r'));
      line.chop(1);
    }
    return lines;
  }

  QTemporaryDir dir;
  String path = dir.filePath(QStringLiteral("print.log"));
};

TEST_F(DebugLogFile, WithoutANameNothingIsWritten) {
  SetPrintLogFile(String());
  EXPECT_NO_THROW(WriteDebugLog(QStringLiteral("lost")));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(PrintLogFile().isEmpty());
}

TEST_F(DebugLogFile, NamingTheFileEmptiesIt) {
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old contents\n");
  }
  SetPrintLogFile(path);
  EXPECT_EQ(PrintLogFile(), path);
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(Contents().isEmpty());
}

TEST_F(DebugLogFile, LinesCarryDateTimeAndTextAfterSeparator) {
  SetPrintLogFile(path);
  WriteDebugLog(QStringLiteral("PrintPict: calling _CopyBitmaptoDIBEx"));
  WriteDebugLog(QStringLiteral("second"));
  const QList<QByteArray> lines = Lines();
  ASSERT_EQ(lines.size(), 2);
  // date, a blank, the time (digits and separators, no zone), " : ", text
  const QRegularExpression shape(QStringLiteral("^.+ \\d{1,2}\\D\\d{2}\\D\\d{2}.* : (.*)$"));
  const auto first = shape.match(QString::fromLatin1(lines[0]));
  ASSERT_TRUE(first.hasMatch()) << lines[0].constData();
  EXPECT_EQ(first.captured(1), QStringLiteral("PrintPict: calling _CopyBitmaptoDIBEx"));
  EXPECT_TRUE(lines[1].endsWith(" : second"));
}

TEST_F(DebugLogFile, TextIsWrittenInTheEightBitCodePage) {
  SetPrintLogFile(path);
  WriteDebugLog(QStringLiteral("caf\u00E9 \u20AC"));
  EXPECT_TRUE(Lines().value(0).endsWith(" : caf\xE9 \x80"));
}

TEST_F(DebugLogFile, AFileMadeAwayBetweenLinesIsMadeAgain) {
  SetPrintLogFile(path);
  WriteDebugLog(QStringLiteral("one"));
  ASSERT_TRUE(QFile::remove(path));
  WriteDebugLog(QStringLiteral("two"));
  const QList<QByteArray> lines = Lines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith(" : two"));
}

TEST_F(DebugLogFile, AFileThatCannotBeCreatedRaisesInOutError) {
  const String bad = dir.filePath(QStringLiteral("missing-folder/print.log"));
  EXPECT_THROW(SetPrintLogFile(bad), EInOutError);
  EXPECT_THROW(WriteDebugLog(QStringLiteral("x")), EInOutError);
}

TEST_F(DebugLogFile, LinesFromSeveralThreadsStayWhole) {
  SetPrintLogFile(path);
  constexpr int kThreads = 4, kLines = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) WriteDebugLog(QStringLiteral("thread %1 line %2 end").arg(t).arg(i));
    });
  for (auto& th : threads) th.join();
  const QList<QByteArray> lines = Lines();
  ASSERT_EQ(lines.size(), kThreads * kLines);
  const QRegularExpression whole(QStringLiteral(" : thread \\d line \\d+ end$"));
  for (const QByteArray& line : lines) EXPECT_TRUE(whole.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
}

}  // namespace
