// The guard with real processes: a helper program takes it and reports on
// its standard output.
#include <gtest/gtest.h>

#include <QProcess>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

class GuardProcesses : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fRuntime.isValid()); }

  std::unique_ptr<QProcess> Start(const QString& Name) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), fRuntime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(SUITE_GUARD_HELPER), {Name});
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  // The first line the helper says.
  static QByteArray FirstLine(QProcess& Process) {
    while (!Process.canReadLine())
      if (!Process.waitForReadyRead(-1)) break;
    return Process.readLine().trimmed();
  }

  QTemporaryDir fRuntime;
};

TEST_F(GuardProcesses, SecondStartIsRefusedAndBringsTheFirstForward) {
  auto first = Start(QStringLiteral("{F926EC72}+Viewer_x64"));
  ASSERT_EQ(FirstLine(*first), "registered");
  auto second = Start(QStringLiteral("{F926EC72}+Viewer_x64"));
  EXPECT_EQ(FirstLine(*second), "refused");
  EXPECT_TRUE(second->waitForFinished(-1));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(FirstLine(*first), "raised");
  // Another program of the suite is not blocked.
  auto other = Start(QStringLiteral("{17221E3C}+Velora_x64"));
  EXPECT_EQ(FirstLine(*other), "registered");
  other->closeWriteChannel();
  EXPECT_TRUE(other->waitForFinished(-1));
  // A normal end frees the guard for the next start.
  first->closeWriteChannel();
  EXPECT_TRUE(first->waitForFinished(-1));
  auto next = Start(QStringLiteral("{F926EC72}+Viewer_x64"));
  EXPECT_EQ(FirstLine(*next), "registered");
  next->closeWriteChannel();
  EXPECT_TRUE(next->waitForFinished(-1));
}

TEST_F(GuardProcesses, FirstInstanceKilledLeavesNothingTaken) {
  auto first = Start(QStringLiteral("{DD6F67A5}+Quobbin_x64"));
  ASSERT_EQ(FirstLine(*first), "registered");
  ::kill(pid_t(first->processId()), SIGKILL);
  EXPECT_TRUE(first->waitForFinished(-1));
  // The socket file of the killed instance is still there; the next start takes over.
  auto next = Start(QStringLiteral("{DD6F67A5}+Quobbin_x64"));
  ASSERT_EQ(FirstLine(*next), "registered");
  auto third = Start(QStringLiteral("{DD6F67A5}+Quobbin_x64"));
  EXPECT_EQ(FirstLine(*third), "refused");
  EXPECT_EQ(FirstLine(*next), "raised");
  next->closeWriteChannel();
  EXPECT_TRUE(next->waitForFinished(-1));
}

TEST_F(GuardProcesses, BackslashAndSlashInTheNameStayInTheRuntimeFolder) {
  auto first = Start(QStringLiteral("a\\b/../c"));
  ASSERT_EQ(FirstLine(*first), "registered");
  EXPECT_TRUE(QFile::exists(fRuntime.filePath(QStringLiteral("a_b_.._c.lock"))));
  first->closeWriteChannel();
  EXPECT_TRUE(first->waitForFinished(-1));
}

}  // namespace
