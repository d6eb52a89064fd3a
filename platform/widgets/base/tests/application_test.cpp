// Idle work: a hand-over file written by another program is picked up by
// the watch (or, failing that, the slow timer) without any zero-interval
// polling; the work is never re-entered and its failures do not stop it.
#include "platform/widgets/base/application.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

bool WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

TEST(IdleFileWatch, PicksUpAFileWrittenLaterAndDeletedByTheWork) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TesselineViewerFiles.txt"));
  QStringList read;
  TIdleFileWatch watch(path, [&] {
    QFile f(path);
    if (!f.exists()) return;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    read << QString::fromUtf8(f.readAll());
    f.close();
    f.remove();
  }, 60000);
  EXPECT_GE(watch.SlowIntervalMs(), 100);
  watch.Start();
  QTest::qWait(50);
  EXPECT_TRUE(read.isEmpty());
  ASSERT_TRUE(WriteFile(path, "a.jpg"));
  // The slow timer is a minute here: only the watch can deliver it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !read.isEmpty(); }, 5000));
  EXPECT_EQ(read, QStringList{QStringLiteral("a.jpg")});
  EXPECT_FALSE(QFile::exists(path));
  ASSERT_TRUE(WriteFile(path, "b.jpg"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return read.size() == 2; }, 5000));
  watch.Stop();
  ASSERT_TRUE(WriteFile(path, "c.jpg"));
  QTest::qWait(200);
  EXPECT_EQ(read.size(), 2);
}

TEST(IdleFileWatch, TheSlowTimerRetriesWorkThatFailed) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("EditorFiles.txt"));
  ASSERT_TRUE(WriteFile(path, "x"));
  int attempts = 0;
  TIdleFileWatch watch(path, [&] {
    ++attempts;
    if (attempts < 3) throw std::runtime_error("file locked");
  }, 100);
  EXPECT_EQ(watch.SlowIntervalMs(), 100);
  watch.Start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return attempts >= 3; }, 5000));
}

TEST(IdleFileWatch, WorkIsNotReentered) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("f.txt"));
  int depth = 0, maxDepth = 0, runs = 0;
  TIdleFileWatch* self = nullptr;
  TIdleFileWatch watch(path, [&] {
    ++runs;
    maxDepth = std::max(maxDepth, ++depth);
    self->Check();  // a pump inside the work must not run it again
    ProcessMessages();
    --depth;
  });
  self = &watch;
  watch.Check();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(maxDepth, 1);
}

TEST(ProcessMessages, RunsQueuedCalls) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  ProcessMessages();
  EXPECT_TRUE(ran);
}

}  // namespace
