#include "velora/core/show_list.h"

#include "platform/rtl/sysutils.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

namespace {

void Touch(const QString& Path, const QDateTime& Modified = QDateTime()) {
  QDir().mkpath(QFileInfo(Path).path());
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  f.write("x");
  f.flush();
  if (Modified.isValid()) {
    ASSERT_TRUE(f.setFileTime(Modified, QFileDevice::FileModificationTime));
  }
}

class ShowListScan : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = QDir(Dir.path()).canonicalPath();
    Touch(Root + "/A/b.jpg");
    Touch(Root + "/A/C.JPG");
    Touch(Root + "/A/notes.txt");
    Touch(Root + "/A/deep/er/d.jpg");
    Touch(Root + "/B/a.jpg");
    Touch(Root + "/B/e.Jpg");
  }
  QTemporaryDir Dir;
  QString Root;
};

TEST_F(ShowListScan, TwoFoldersWithSubfoldersSortedTogether) {
  TFolderScan scan;
  scan.Folders = Root + "/A;" + Root + "/B";
  const TShowList list = ScanFolders(scan);
  EXPECT_EQ(list.Pictures, QStringList({Root + "/A/b.jpg", Root + "/A/C.JPG", Root + "/A/deep/er/d.jpg",
                                        Root + "/B/a.jpg", Root + "/B/e.Jpg"}));
  EXPECT_TRUE(list.Problems.isEmpty()) << list.Problems.join("\n").toStdString();

  // find(1) is the outside judge of which files a case-blind mask takes.
  QProcess find;
  find.start("find", {Root + "/A", Root + "/B", "-type", "f", "-iname", "*.jpg"});
  if (find.waitForStarted() && find.waitForFinished()) {
    QStringList peer = QString::fromUtf8(find.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QStringList ours = list.Pictures;
    peer.sort();
    ours.sort();
    EXPECT_EQ(ours, peer);
  } else {
    GTEST_LOG_(INFO) << "find not found: the outside check is skipped";
  }

  scan.SubFolders = false;
  EXPECT_EQ(ScanFolders(scan).Pictures,
            QStringList({Root + "/A/b.jpg", Root + "/A/C.JPG", Root + "/B/a.jpg", Root + "/B/e.Jpg"}));
}

TEST_F(ShowListScan, SkipsFoldersThatAreNotLocalOrMissingWithAMessage) {
  TFolderScan scan;
  scan.Folders = "https://example.org/photos;;relative/dir;" + Root + "/missing;" + Root + "/B";
  const TShowList list = ScanFolders(scan);
  EXPECT_EQ(list.Pictures, QStringList({Root + "/B/a.jpg", Root + "/B/e.Jpg"}));
  EXPECT_EQ(list.SkippedFolders, 2);
  ASSERT_GE(list.Problems.size(), 3);
  EXPECT_EQ(list.Problems[0], QString("Not a local folder, skipped: https://example.org/photos"));
  EXPECT_EQ(list.Problems[1], QString("Not a local folder, skipped: relative/dir"));
  EXPECT_TRUE(list.Problems.contains("The folder " + Root + "/missing does not exist"))
      << list.Problems.join("\n").toStdString();

  scan.Folders = Root + "/nothing-here";
  const TShowList empty = ScanFolders(scan);
  EXPECT_TRUE(empty.Pictures.isEmpty());
  EXPECT_EQ(TShowList::NoImagesMessage(),
            QString("No Images Found: Browse to select image directory or load custom show"));
}

TEST_F(ShowListScan, ModifiedTodayKeepsOnlyTheLastMinutes) {
  const QDateTime now = QDateTime::currentDateTime();
  Touch(Root + "/M/old.jpg", now.addSecs(-20 * 60));
  Touch(Root + "/M/new.jpg", now.addSecs(-2 * 60));
  TFolderScan scan;
  scan.Folders = Root + "/M";
  scan.Filter = TListOnlyFilter::ModifiedToday;
  scan.Now = QDateTimeToDateTime(now);
  struct Case {
    int minutes;
    QStringList names;
  };
  const Case cases[] = {{1, {}}, {5, {"new.jpg"}}, {30, {"new.jpg", "old.jpg"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    scan.Minutes = c.minutes;
    QStringList names;
    for (const QString& p : ScanFolders(scan).Pictures) names << QFileInfo(p).fileName();
    EXPECT_EQ(names, c.names);
  }
}

struct OrderCase {
  const char* name;
  QStringList input;
  TShowOrder order;
  QStringList expected;
};

TEST(ShowListOrder, OrdersFromTheSortedList) {
  const QStringList abc = {"/p/a.jpg", "/p/B.jpg", "/p/c.jpg"};
  const OrderCase cases[] = {
      {"name ignores case", {"/p/c.jpg", "/p/B.jpg", "/p/a.jpg"}, TShowOrder::Name, abc},
      {"reverse", abc, TShowOrder::Reverse, {"/p/c.jpg", "/p/B.jpg", "/p/a.jpg"}},
      {"reverse of nothing", {}, TShowOrder::Reverse, {}},
      {"random keeps the list", abc, TShowOrder::Random, abc},
      {"shuffle of one", {"/p/a.jpg"}, TShowOrder::Shuffle, {"/p/a.jpg"}},
      {"shuffle of nothing", {}, TShowOrder::Shuffle, {}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OrderShowList(c.input, c.order, 7), c.expected);
  }
}

TEST(ShowListOrder, ShuffleIsAPermutationRepeatableBySeedAndUniform) {
  QStringList ten;
  for (int i = 0; i < 10; ++i) ten << QString("/p/%1.jpg").arg(i);
  for (uint64_t seed : {1u, 2u, 12345u}) {
    SCOPED_TRACE(seed);
    QStringList shuffled = OrderShowList(ten, TShowOrder::Shuffle, seed);
    EXPECT_EQ(shuffled, OrderShowList(ten, TShowOrder::Shuffle, seed));
    EXPECT_NE(shuffled, ten);
    shuffled.sort();
    EXPECT_EQ(shuffled, ten);
  }
  EXPECT_NE(OrderShowList(ten, TShowOrder::Shuffle, 1), OrderShowList(ten, TShowOrder::Shuffle, 2));

  // Every order of three must come up about a sixth of the time; a shuffle
  // that draws j from the whole list each step favours some orders by 30%.
  std::map<QString, int> seen;
  const int runs = 6000;
  for (int seed = 0; seed < runs; ++seed)
    ++seen[OrderShowList({"a", "b", "c"}, TShowOrder::Shuffle, uint64_t(seed)).join("")];
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [order, count] : seen) EXPECT_NEAR(count, runs / 6, 120) << order.toStdString();

  std::mt19937_64 generator(3);
  EXPECT_EQ(RandomShowIndex(0, generator), -1);
  for (int i = 0; i < 100; ++i) {
    const int32_t index = RandomShowIndex(4, generator);
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 4);
  }
}

TEST(ShowListOrder, DateOrdersByModificationThenName) {
  QTemporaryDir dir;
  const QDateTime base = QDateTime::currentDateTime().addDays(-3);
  Touch(dir.filePath("z.jpg"), base);
  Touch(dir.filePath("a.jpg"), base.addSecs(60));
  Touch(dir.filePath("m.jpg"), base);
  const QStringList list = {dir.filePath("a.jpg"), dir.filePath("m.jpg"), dir.filePath("z.jpg")};
  EXPECT_EQ(OrderShowList(list, TShowOrder::Date, 0),
            QStringList({dir.filePath("m.jpg"), dir.filePath("z.jpg"), dir.filePath("a.jpg")}));
}

}  // namespace
