// The change notifier: a burst of changes ends in one report per view, views
// that stop watching hear nothing, and a refused watch is reported once.
#include "platform/widgets/shell/change_notifier.h"

#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const int kViewA = 1, kViewB = 2, kViewC = 3;

TEST(ShellChangeNotifier, ABurstOfChangesIsOneReportPerViewOfThatFolder) {
  TShellFixture fx;
  fx.MakeFolder(QStringLiteral("one"));
  fx.MakeFolder(QStringLiteral("two"));
  TShellChangeNotifier notifier;
  notifier.SetDelay(100);
  std::map<const void*, QStringList> reports;
  notifier.OnChange = [&](const void* View, const String& Folder) { reports[View] << Folder; };
  notifier.NotifyWatchFolder(&kViewA, fx.Path("one"));
  notifier.NotifyWatchFolder(&kViewB, fx.Path("one"));
  notifier.NotifyWatchFolder(&kViewC, fx.Path("two"));
  for (int i = 0; i < 50; ++i) fx.MakeFile(QStringLiteral("one/f%1").arg(i));
  ASSERT_TRUE(WaitFor([&] { return reports.size() == 2; }));
  QTest::qWait(300);  // room for a second report, which must not come
  EXPECT_EQ(reports[&kViewA], QStringList{fx.Path("one")});
  EXPECT_EQ(reports[&kViewB], QStringList{fx.Path("one")});
  EXPECT_EQ(reports.count(&kViewC), 0u);

  // A view that stops watching hears nothing; the other view of the same
  // folder still does.
  reports.clear();
  notifier.NotifyWatchFolder(&kViewA, QString());
  notifier.NotifyWatchFolder(&kViewC, fx.Path("missing"));
  EXPECT_TRUE(notifier.WatchedFolder(&kViewC).isEmpty());
  fx.MakeFile(QStringLiteral("one/late"));
  fx.MakeFile(QStringLiteral("two/late"));
  ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }));
  QTest::qWait(300);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[&kViewB], QStringList{fx.Path("one")});
}

TEST(ShellChangeNotifier, ARefusedWatchIsReportedOnce) {
  TShellFixture fx;
  fx.MakeFolder(QStringLiteral("one"));
  fx.MakeFolder(QStringLiteral("two"));
  TShellChangeNotifier notifier;
  notifier.SetAddWatchForTest([](const String&) { return false; });
  QStringList messages;
  notifier.OnWatchLimit = [&](const String& M) { messages << M; };
  notifier.NotifyWatchFolder(&kViewA, fx.Path("one"));
  notifier.NotifyWatchFolder(&kViewB, fx.Path("two"));
  notifier.NotifyWatchFolder(&kViewA, fx.Path("two"));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(
      QStringLiteral("Changes in \"%1\" are not shown as they happen: the system allows no more watched folders")
          .arg(fx.Path("one"))))
      << messages[0].toStdString();
  EXPECT_TRUE(messages[0].endsWith(QStringLiteral(". Refresh the view to see them.")));
}

}  // namespace

namespace {

TEST(ShellChangeNotifierRecreated, AFolderRemovedAndMadeAnewIsWatchedAgain) {
  TShellFixture fx;
  fx.MakeFolder(QStringLiteral("one"));
  TShellChangeNotifier notifier;
  notifier.SetDelay(50);
  int reports = 0;
  notifier.OnChange = [&](const void*, const String&) { ++reports; };
  notifier.NotifyWatchFolder(&kViewA, fx.Path("one"));
  QDir(fx.Path("one")).removeRecursively();
  ASSERT_TRUE(WaitFor([&] { return reports > 0; }));
  fx.MakeFolder(QStringLiteral("one"));
  notifier.NotifyWatchFolder(&kViewA, fx.Path("one"));
  reports = 0;
  fx.MakeFile(QStringLiteral("one/new"));
  EXPECT_TRUE(WaitFor([&] { return reports > 0; }));
}

}  // namespace
