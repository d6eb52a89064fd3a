// The folder tree and the file list: roots, browsing down a path read on the
// fly, link loops, the link between tree and list, in-place renames.
#include "platform/widgets/shell/shell_views.h"

#include "platform/widgets/shell/change_notifier.h"

#include "shell_fixture.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class ShellViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree's Home root is the fixture, so every path below is inside it.
    fOldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(fx.Path()));
    fx.MakeFolder(QStringLiteral("a/b/c"));
    fx.MakeFolder(QStringLiteral("other"));
    fx.MakeFile(QStringLiteral("a/file.txt"));
    fx.MakeLink(fx.Path(QStringLiteral("a")), QStringLiteral("a/loop"));
    fx.MakeLink(fx.Path(), QStringLiteral("a/b/up"));
    fx.MakeLink(fx.Path(QStringLiteral("other")), QStringLiteral("a/sibling"));
  }
  void TearDown() override { qputenv("HOME", fOldHome); }

  static QModelIndex Child(TShellFolderModel& Model, const QModelIndex& Parent, const QString& Name) {
    for (int r = 0; r < Model.rowCount(Parent); ++r)
      if (Model.index(r, 0, Parent).data().toString() == Name) return Model.index(r, 0, Parent);
    return {};
  }

  TShellFixture fx;
  QByteArray fOldHome;
};

TEST_F(ShellViewsTest, RootsAreHomeAndTheMountedVolumes) {
  TShellFolderTree tree;
  TShellFolderModel& m = tree.Model();
  EXPECT_EQ(m.HomeIndex().data().toString(), QStringLiteral("Home"));
  EXPECT_EQ(m.PathOf(m.HomeIndex()), fx.Path());
  EXPECT_EQ(m.ComputerIndex().data().toString(), QStringLiteral("Computer"));
  EXPECT_TRUE(m.PathOf(m.ComputerIndex()).isEmpty());
  const QModelIndex root = Child(m, m.ComputerIndex(), QStringLiteral("File System"));
  ASSERT_TRUE(root.isValid());
  EXPECT_EQ(m.PathOf(root), QStringLiteral("/"));
}

TEST_F(ShellViewsTest, BrowsingOpensEachFolderOnTheWayAndSelectsTheLast) {
  TShellFolderTree tree;
  QStringList changes;
  tree.OnChange = [&](TShellFolderTree*, const String& Path) { changes << Path; };
  tree.BrowseTo(fx.Path(QStringLiteral("a/b/c")));
  ASSERT_TRUE(WaitFor([&] { return !tree.Browsing(); }));
  EXPECT_EQ(tree.SelectedPath(), fx.Path(QStringLiteral("a/b/c")));
  EXPECT_EQ(changes, QStringList{fx.Path(QStringLiteral("a/b/c"))});
  // Folders only: the tree lists what find lists as folders.
  TShellFolderModel& m = tree.Model();
  const QModelIndex a = Child(m, m.HomeIndex(), QStringLiteral("a"));
  QStringList names;
  for (int r = 0; r < m.rowCount(a); ++r) names << m.index(r, 0, a).data().toString();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, TShellFixture::FindNames(fx.Path(QStringLiteral("a")), true));
  // A path outside every root leaves the selection alone.
  tree.BrowseTo(QStringLiteral("relative/../../nowhere-at-all-\x01"));
  EXPECT_EQ(tree.SelectedPath(), fx.Path(QStringLiteral("a/b/c")));
}

TEST_F(ShellViewsTest, ALinkBackToAnAncestorCannotBeOpened) {
  TShellFolderTree tree;
  tree.BrowseTo(fx.Path(QStringLiteral("a/b")));
  ASSERT_TRUE(WaitFor([&] { return !tree.Browsing(); }));
  TShellFolderModel& m = tree.Model();
  const QModelIndex a = Child(m, m.HomeIndex(), QStringLiteral("a"));
  const QModelIndex b = Child(m, a, QStringLiteral("b"));
  m.fetchMore(b);
  ASSERT_TRUE(WaitFor([&] { return m.IsListed(b); }));
  struct Case {
    QModelIndex Node;
    bool Loop;
  } cases[] = {{Child(m, a, QStringLiteral("loop")), true},
               {Child(m, b, QStringLiteral("up")), true},
               {Child(m, a, QStringLiteral("sibling")), false},
               {b, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.Node.isValid());
    EXPECT_EQ(m.IsLoop(c.Node), c.Loop) << c.Node.data().toString().toStdString();
    if (c.Loop) {
      EXPECT_FALSE(m.hasChildren(c.Node));
      EXPECT_FALSE(m.canFetchMore(c.Node));
    }
  }
  // A path through the loop stops at the link instead of going round.
  tree.BrowseTo(fx.Path(QStringLiteral("a/loop/loop/loop/b")));
  ASSERT_TRUE(WaitFor([&] { return !tree.Browsing(); }));
  EXPECT_EQ(tree.SelectedPath(), fx.Path(QStringLiteral("a/loop")));
}

TEST_F(ShellViewsTest, TreeAndListFollowEachOther) {
  TShellFolderTree tree;
  TShellFileList list;
  tree.SetLinkedList(&list);
  list.SetLinkedTree(&tree);
  QStringList roots;
  list.OnRootChanging = [&](TShellFileList*, const String& Folder) { roots << Folder; };
  bool listed = false;
  list.Model().OnEnumFinished = [&](bool, const String&) { listed = true; };

  tree.BrowseTo(fx.Path(QStringLiteral("a")));
  ASSERT_TRUE(WaitFor([&] { return !tree.Browsing() && listed; }));
  EXPECT_EQ(list.RootFolder(), fx.Path(QStringLiteral("a")));
  EXPECT_EQ(roots, QStringList{fx.Path(QStringLiteral("a"))});

  // Opening a folder in the list selects it in the tree.
  listed = false;
  const int row = list.Model().RowOf(fx.Path(QStringLiteral("a/b")));
  ASSERT_GE(row, 0);
  emit list.activated(list.Model().index(row, 0));
  ASSERT_TRUE(WaitFor([&] { return !tree.Browsing() && listed; }));
  EXPECT_EQ(tree.SelectedPath(), fx.Path(QStringLiteral("a/b")));
  EXPECT_EQ(list.RootFolder(), fx.Path(QStringLiteral("a/b")));

  // Opening a file goes to the caller.
  String opened;
  list.OnItemDblClick = [&](TShellFileList*, const TShellEntry& E) { opened = E.Path; };
  list.BrowseTo(fx.Path(QStringLiteral("a")));
  ASSERT_TRUE(WaitFor([&] { return listed && list.Model().RowOf(fx.Path("a/file.txt")) >= 0; }));
  emit list.activated(list.Model().index(list.Model().RowOf(fx.Path("a/file.txt")), 0));
  EXPECT_EQ(opened, fx.Path(QStringLiteral("a/file.txt")));
}

TEST_F(ShellViewsTest, AnInPlaceRenameGoesToTheCallerAndLeavesTheModelAsTheDiskIs) {
  TShellFileList list;
  bool listed = false;
  list.Model().OnEnumFinished = [&](bool, const String&) { listed = true; };
  list.BrowseTo(fx.Path(QStringLiteral("a")));
  ASSERT_TRUE(WaitFor([&] { return listed; }));
  std::vector<std::pair<String, String>> edits;
  list.OnEdited = [&](const String& Path, const String& Name) { edits.emplace_back(Path, Name); };
  list.show();
  const QModelIndex at = list.Model().index(list.Model().RowOf(fx.Path("a/file.txt")), 0);
  for (const char* typed : {"file.txt", "renamed.txt"}) {
    list.edit(at);
    auto* editor = list.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QString::fromUtf8(typed));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call and frees the editor later.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The unchanged name is no rename.
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].first, fx.Path(QStringLiteral("a/file.txt")));
  EXPECT_EQ(edits[0].second, QStringLiteral("renamed.txt"));
  EXPECT_EQ(at.data().toString(), QStringLiteral("file.txt"));
}

}  // namespace

namespace {

TEST(ShellFileListRefresh, KeepsTheSelectionAndDropsOnlyWhatAnOperationHandled) {
  TShellFixture fx;
  for (const char* n : {"x.txt", "y.txt", "z.txt"}) fx.MakeFile(QString::fromUtf8(n));
  TShellFileList list;
  bool listed = false;
  list.Model().OnEnumFinished = [&](bool, const String&) { listed = true; };
  list.BrowseTo(fx.Path());
  ASSERT_TRUE(WaitFor([&] { return listed; }));
  list.SelectPaths({fx.Path("y.txt"), fx.Path("z.txt")});
  list.selectionModel()->setCurrentIndex(list.Model().index(list.Model().RowOf(fx.Path("z.txt")), 0),
                                         QItemSelectionModel::NoUpdate);

  // Changed on disk meanwhile: y goes, w comes.
  QFile::remove(fx.Path("y.txt"));
  fx.MakeFile(QStringLiteral("w.txt"));
  listed = false;
  list.Refresh();
  ASSERT_TRUE(WaitFor([&] { return listed; }));
  EXPECT_EQ(list.SelectedPaths(), QStringList{fx.Path("z.txt")});
  EXPECT_EQ(list.currentIndex().row(), list.Model().RowOf(fx.Path("z.txt")));
  EXPECT_EQ(list.Model().rowCount(), 3);

  TShellFileOperations ops;
  TFileOpResult result;
  bool finished = false;
  ops.OnFinished = [&](const TFileOpResult& R) {
    result = R;
    finished = true;
  };
  // y is already gone from the disk but pretend the list still showed it.
  ops.Start(TFileOpKind::Delete, {fx.Path("x.txt"), fx.Path("y.txt")});
  ASSERT_TRUE(WaitFor([&] { return finished; }));
  ASSERT_EQ(result.Errors.size(), 1);
  list.RemoveHandled(result);
  EXPECT_EQ(list.Model().RowOf(fx.Path("x.txt")), -1);
  EXPECT_EQ(list.Model().rowCount(), 2);
  // A copy takes nothing away.
  result.Kind = TFileOpKind::Copy;
  result.Done = QStringList{fx.Path("z.txt")};
  list.RemoveHandled(result);
  EXPECT_EQ(list.Model().rowCount(), 2);
}

}  // namespace

namespace {

TEST(ShellFolderModelReread, AFolderReadAgainFromItsOwnListedEventShowsItsNewFolders) {
  TShellFixture fx;
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(fx.Path()));
  fx.MakeFolder(QStringLiteral("first"));
  {
    TShellFolderModel model;
    int listed = 0;
    model.OnListed = [&](const QModelIndex& Folder) {
      // The first reading is answered at once by a second, from inside the
      // event, as a view refreshing on a change would.
      if (++listed == 1) {
        fx.MakeFolder(QStringLiteral("second"));
        model.Reread(Folder);
      }
    };
    model.fetchMore(model.HomeIndex());
    ASSERT_TRUE(WaitFor([&] { return listed == 2; }));
    ASSERT_EQ(model.rowCount(model.HomeIndex()), 2);
    EXPECT_EQ(model.index(1, 0, model.HomeIndex()).data().toString(), QStringLiteral("second"));
  }
  qputenv("HOME", oldHome);
}

}  // namespace

namespace {

TEST(ShellFileListNotify, AChangeOnDiskRefreshesTheListUnlessAHandlerTookIt) {
  TShellFixture fx;
  fx.MakeFile(QStringLiteral("x.txt"));
  TShellChangeNotifier notifier;
  notifier.SetDelay(50);
  auto list = std::make_unique<TShellFileList>();
  bool listed = false;
  list->Model().OnEnumFinished = [&](bool, const String&) { listed = true; };
  list->SetChangeNotifier(&notifier);
  list->BrowseTo(fx.Path());
  ASSERT_TRUE(WaitFor([&] { return listed; }));
  EXPECT_EQ(notifier.WatchedFolder(list.get()), fx.Path());
  list->SelectPaths({fx.Path("x.txt")});
  QStringList after;
  list->OnAfterShellNotify = [&](TShellFileList*, const String& F) { after << F; };

  listed = false;
  fx.MakeFile(QStringLiteral("y.txt"));
  ASSERT_TRUE(WaitFor([&] { return listed && list->Model().rowCount() == 2; }));
  EXPECT_EQ(list->SelectedPaths(), QStringList{fx.Path("x.txt")});
  EXPECT_EQ(after, QStringList{fx.Path()});

  // Marked handled: the list leaves its rows as they are.
  bool asked = false;
  list->OnShellNotify = [&](TShellFileList*, const String&, bool& Handled) {
    asked = true;
    Handled = true;
  };
  listed = false;
  fx.MakeFile(QStringLiteral("z.txt"));
  ASSERT_TRUE(WaitFor([&] { return asked; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(list->Model().Enumerating());
  EXPECT_FALSE(listed);
  EXPECT_EQ(list->Model().rowCount(), 2);
  EXPECT_EQ(after.size(), 2);

  // A list that goes stops its watch.
  const void* key = list.get();
  list.reset();
  EXPECT_TRUE(notifier.WatchedFolder(key).isEmpty());
}

}  // namespace
