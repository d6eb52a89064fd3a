// The folder reading and the file-list model: contents against find, order,
// hooks, batches arriving while a large folder is read, cancelled readings.
#include "platform/widgets/shell/shell_list_model.h"

#include "shell_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList Names(const TShellListModel& Model) {
  QStringList names;
  for (int r = 0; r < Model.rowCount(); ++r) names << Model.Entry(r).Name;
  return names;
}

QStringList Sorted(QStringList L) {
  std::sort(L.begin(), L.end());
  return L;
}

// Reads Folder into a fresh model and waits for the end of the reading.
bool Fill(TShellListModel& Model, const QString& Folder, bool* Ok = nullptr, QString* Error = nullptr) {
  bool finished = false;
  Model.OnEnumFinished = [&](bool O, const String& E) {
    finished = true;
    if (Ok) *Ok = O;
    if (Error) *Error = E;
  };
  Model.SetFolder(Folder);
  const bool done = WaitFor([&] { return finished; });
  Model.OnEnumFinished = nullptr;
  return done;
}

class ShellListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.MakeFile(QStringLiteral("b.jpg"), QByteArray(3000, 'b'));
    fx.MakeFile(QStringLiteral("a10.png"), QByteArray(10, 'a'));
    fx.MakeFile(QStringLiteral("a9.png"), QByteArray(9000, 'a'));
    fx.MakeFile(QStringLiteral(".hidden"));
    fx.MakeFile(QStringLiteral("Zeta/inner.txt"));
    fx.MakeFolder(QStringLiteral("alpha"));
    fx.MakeLink(fx.Path(QStringLiteral("alpha")), QStringLiteral("link to alpha"));
    fx.MakeLink(fx.Path(QStringLiteral("nowhere")), QStringLiteral("dangling"));
  }
  TShellFixture fx;
};

TEST_F(ShellListModelTest, ListsWhatFindListsWithFoldersLinksAndHiddenObjects) {
  TShellListModel model;
  bool ok = false;
  ASSERT_TRUE(Fill(model, fx.Path(), &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(Sorted(Names(model)), TShellFixture::FindNames(fx.Path()));

  std::atomic<bool> cancel{false};
  QStringList folders;
  String error;
  ASSERT_TRUE(EnumerateShellFolder(fx.Path(), TShellEnumKinds::FoldersOnly, cancel, 2,
                                   [&](std::vector<TShellEntry>&& B) {
                                     for (const auto& e : B) folders << e.Name;
                                   },
                                   error));
  EXPECT_EQ(Sorted(folders), TShellFixture::FindNames(fx.Path(), true));

  const int dangling = model.RowOf(fx.Path(QStringLiteral("dangling")));
  ASSERT_GE(dangling, 0);
  EXPECT_TRUE(model.Entry(dangling).IsSymLink);
  EXPECT_FALSE(model.Entry(dangling).IsFolder);
  const int link = model.RowOf(fx.Path(QStringLiteral("link to alpha")));
  ASSERT_GE(link, 0);
  EXPECT_TRUE(model.Entry(link).IsFolder);
}

TEST_F(ShellListModelTest, SortsFoldersFirstThenByTheChosenColumn) {
  TShellListModel model;
  model.SetShowHidden(false);
  ASSERT_TRUE(Fill(model, fx.Path()));
  // Digits count by value: a9 before a10; case does not matter.
  EXPECT_EQ(Names(model), (QStringList{"alpha", "link to alpha", "Zeta", "a9.png", "a10.png", "b.jpg", "dangling"}));
  // A link that leads nowhere counts its own size, the length of its target.
  model.sort(int(TShellColumn::Size), Qt::DescendingOrder);
  EXPECT_EQ(Names(model).mid(3), (QStringList{"a9.png", "b.jpg", "dangling", "a10.png"}));
  // The order holds after a new reading.
  ASSERT_TRUE(Fill(model, fx.Path()));
  EXPECT_EQ(Names(model).mid(3), (QStringList{"a9.png", "b.jpg", "dangling", "a10.png"}));
}

TEST_F(ShellListModelTest, HooksChooseTheRowsAndTheOrder) {
  TShellListModel model;
  model.OnEnumFolder = [](const TShellEntry& E, bool& Allow) { Allow = E.IsFolder || E.Name.endsWith(".png"); };
  // Longest name first within each kind.
  model.OnCompare = [](const TShellEntry& A, const TShellEntry& B, TShellColumn) {
    return int(B.Name.size()) - int(A.Name.size());
  };
  ASSERT_TRUE(Fill(model, fx.Path()));
  EXPECT_EQ(Names(model), (QStringList{"link to alpha", "alpha", "Zeta", "a10.png", "a9.png"}));
}

TEST_F(ShellListModelTest, AMissingFolderGivesAReadableError) {
  TShellListModel model;
  bool ok = true;
  QString error;
  ASSERT_TRUE(Fill(model, fx.Path(QStringLiteral("gone")), &ok, &error));
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, QStringLiteral("Cannot read the folder \"%1\": No such file or directory").arg(fx.Path("gone")));
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(ShellListModel, ALargeFolderArrivesInBatchesWhileItIsRead) {
  TShellFixture fx;
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    QFile f(fx.Path(QStringLiteral("f%1.dat").arg(i)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  TShellListModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  bool finished = false;
  bool rowsBeforeEnd = false;
  model.OnEnumFinished = [&](bool, const String&) { finished = true; };
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { rowsBeforeEnd = rowsBeforeEnd || !finished; });
  model.SetFolder(fx.Path());
  ASSERT_TRUE(WaitFor([&] { return finished; }));
  EXPECT_EQ(model.rowCount(), kFiles);
  // The GUI thread took the rows in several steps rather than in one long
  // stop at the end.
  EXPECT_GE(inserted.count(), kFiles / 2000);
  EXPECT_TRUE(rowsBeforeEnd);
  EXPECT_EQ(model.Entry(0).Name, QStringLiteral("f0.dat"));
  EXPECT_EQ(model.Entry(kFiles - 1).Name, QStringLiteral("f19999.dat"));
}

TEST_F(ShellListModelTest, ANewFolderReplacesAReadingStillUnderWay) {
  fx.MakeFile(QStringLiteral("Zeta/second.txt"));
  TShellListModel model;
  model.SetFolder(fx.Path());
  ASSERT_TRUE(Fill(model, fx.Path(QStringLiteral("Zeta"))));
  QTest::qWait(50);  // any late batch of the first reading would land now
  EXPECT_EQ(Names(model), (QStringList{"inner.txt", "second.txt"}));
}

struct ColumnCase {
  const char* Name;
  bool Folder;
  int64_t Size;
  const char* Type;
  const char* SizeText;
};

class ShellColumnText : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ShellColumnText, TypeAndSizeColumns) {
  const ColumnCase& c = GetParam();
  TShellEntry e;
  e.Name = QString::fromUtf8(c.Name);
  e.IsFolder = c.Folder;
  e.Size = c.Size;
  EXPECT_EQ(TShellListModel::ColumnText(e, TShellColumn::Type), QString::fromUtf8(c.Type));
  EXPECT_EQ(TShellListModel::ColumnText(e, TShellColumn::Size), QString::fromUtf8(c.SizeText));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellColumnText,
                         ::testing::Values(ColumnCase{"photo.jpeg", false, 0, "JPEG File", "0 KB"},
                                           ColumnCase{"archive.tar.gz", false, 1, "GZ File", "1 KB"},
                                           ColumnCase{"README", false, 1024, "File", "1 KB"},
                                           ColumnCase{".profile", false, 1025, "File", "2 KB"},
                                           ColumnCase{"trailing.", false, 2048000, "File", "2,000 KB"},
                                           ColumnCase{"pictures.old", true, 0, "File folder", ""}));

}  // namespace

namespace {

TEST(ShellListModelRemove, RunsOfRowsGoAndTheRestKeepTheirOrder) {
  TShellFixture fx;
  QStringList all;
  for (int i = 0; i < 10; ++i) {
    fx.MakeFile(QStringLiteral("f%1").arg(i));
    all << fx.Path(QStringLiteral("f%1").arg(i));
  }
  TShellListModel model;
  ASSERT_TRUE(Fill(model, fx.Path()));
  // First, last, a run in the middle, and a path that is not listed.
  model.RemovePaths({all[0], all[3], all[4], all[5], all[9], fx.Path("other")});
  EXPECT_EQ(Names(model), (QStringList{"f1", "f2", "f6", "f7", "f8"}));
  EXPECT_TRUE(model.RemovePath(all[7]));
  EXPECT_FALSE(model.RemovePath(all[7]));
  EXPECT_EQ(Names(model), (QStringList{"f1", "f2", "f6", "f8"}));
}

}  // namespace
