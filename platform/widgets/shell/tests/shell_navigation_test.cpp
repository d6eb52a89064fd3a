// History, recent folders, the folder-button bar and the address box.
#include "platform/widgets/shell/folder_history.h"
#include "platform/widgets/shell/shell_address_box.h"
#include "platform/widgets/shell/shell_toolbar.h"
#include "platform/widgets/shell/shell_views.h"

#include "platform/widgets/dialogs.h"

#include "shell_fixture.h"

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Counts the events of one type a widget gets.
class TEventCounter : public QObject {
 public:
  TEventCounter(QObject* Target, QEvent::Type Type, int& Count) : fType(Type), fCount(Count) {
    Target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == fType) ++fCount;
    return false;
  }

 private:
  QEvent::Type fType;
  int& fCount;
};

// One step on a history, then what it must show.
struct HistoryStep {
  char Op;  // 'a' add, 'b' back, 'f' forward, 'g' go to Arg, 'c' clear
  const char* Arg;
  const char* Returned;  // what back, forward and go to return
  int Index;
  QStringList Back;
  QStringList Forward;
};

TEST(ShellHistory, BackForwardAndVisitsAfterGoingBack) {
  const std::vector<HistoryStep> steps = {
      {'b', "", "", -1, {}, {}},
      {'a', "/a", "", 0, {}, {}},
      {'a', "/a", "", 0, {}, {}},  // the current folder again is no visit
      {'a', "/b", "", 1, {"/a"}, {}},
      {'a', "/c", "", 2, {"/b", "/a"}, {}},
      {'b', "", "/b", 1, {"/a"}, {"/c"}},
      {'b', "", "/a", 0, {}, {"/b", "/c"}},
      {'b', "", "", 0, {}, {"/b", "/c"}},
      {'f', "", "/b", 1, {"/a"}, {"/c"}},
      {'a', "/d", "", 2, {"/b", "/a"}, {}},  // the forward part goes
      {'f', "", "", 2, {"/b", "/a"}, {}},
      {'g', "0", "/a", 0, {}, {"/b", "/d"}},
      {'g', "7", "", 0, {}, {"/b", "/d"}},
      {'c', "", "", -1, {}, {}},
  };
  TShellHistory h;
  std::vector<int> changes;
  h.OnChange = [&](int I) { changes.push_back(I); };
  for (size_t i = 0; i < steps.size(); ++i) {
    const HistoryStep& s = steps[i];
    String got;
    switch (s.Op) {
      case 'a': h.Add(QString::fromUtf8(s.Arg)); break;
      case 'b': got = h.Back(); break;
      case 'f': got = h.Forward(); break;
      case 'g': got = h.GoTo(QString::fromUtf8(s.Arg).toInt()); break;
      case 'c': h.Clear(); break;
    }
    SCOPED_TRACE(i);
    EXPECT_EQ(got, QString::fromUtf8(s.Returned));
    EXPECT_EQ(h.ItemIndex(), s.Index);
    EXPECT_EQ(h.BackList(), s.Back);
    EXPECT_EQ(h.ForwardList(), s.Forward);
    EXPECT_EQ(h.CanBack(), !s.Back.isEmpty());
    EXPECT_EQ(h.CanForward(), !s.Forward.isEmpty());
  }
  // Only real changes are told.
  EXPECT_EQ(changes, (std::vector<int>{0, 1, 2, 1, 0, 1, 2, 0, -1}));
  h.SetLevels(2);
  for (const char* f : {"/1", "/2", "/3"}) h.Add(QString::fromUtf8(f));
  EXPECT_EQ(h.Items(), (QStringList{"/2", "/3"}));
}

TEST(ShellMRU, LatestFirstEachOnceAndKeptInAFileOfOurOwn) {
  TShellFixture fx;
  TShellMRU mru;
  mru.SetMaxCount(3);
  for (const char* f : {"/a", "/b", "/a", "/c", "/d  "}) mru.Add(QString::fromUtf8(f));
  EXPECT_EQ(mru.Items(), (QStringList{"/d  ", "/c", "/a"}));
  String error;
  ASSERT_TRUE(mru.SaveToFile(fx.Path("ViewerMRU.cfg"), error)) << error.toStdString();
  TShellMRU back;
  back.SetMaxCount(3);
  ASSERT_TRUE(back.LoadFromFile(fx.Path("ViewerMRU.cfg"), error));
  EXPECT_EQ(back.Items(), mru.Items());

  struct Case {
    const char* Label;
    QByteArray Content;
    bool Ok;
    QString Error;
  } cases[] = {
      {"other kind", "Orlenta folder list: folder buttons\n/a\n", false,
       QStringLiteral("\"%1\" is not a list of recent folders.")},
      {"binary", QByteArray("\x00\xff\xfe\x01", 4), false, QStringLiteral("\"%1\" is not a list of recent folders.")},
      {"empty", "", false, QStringLiteral("\"%1\" is not a list of recent folders.")},
      {"huge", "Orlenta folder list: recent folders\n" + QByteArray(2 << 20, '/'), false,
       QStringLiteral("\"%1\" is not a list of recent folders: it is too large.")},
      {"relative lines dropped", "Orlenta folder list: recent folders\r\nrelative\r\n/x\r\n\r\n", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    fx.MakeFile(QStringLiteral("bad.cfg"), c.Content);
    TShellMRU m;
    m.Add(QStringLiteral("/kept"));
    error.clear();
    EXPECT_EQ(m.LoadFromFile(fx.Path("bad.cfg"), error), c.Ok);
    EXPECT_EQ(error, c.Error.isEmpty() ? QString() : c.Error.arg(fx.Path("bad.cfg")));
    EXPECT_EQ(m.Items(), c.Ok ? QStringList{"/x"} : QStringList{"/kept"});
  }
  TShellMRU m;
  EXPECT_FALSE(m.LoadFromFile(fx.Path("none.cfg"), error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read \"%1\": ").arg(fx.Path("none.cfg")))) << error.toStdString();
}

class ShellToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 25; ++i) fx.MakeFolder(QStringLiteral("f%1").arg(i));
    fx.MakeFile(QStringLiteral("file.txt"));
  }
  TShellFixture fx;
};

TEST_F(ShellToolbarTest, HoldsUpToTwentyFolderButtonsThatBrowse) {
  TShellToolbar bar;
  bar.resize(600, 28);
  int builds = 0;
  bar.OnCreateButtons = [&](TShellToolbar*) { ++builds; };
  bar.BeginUpdate();
  for (int i = 0; i < 25; ++i) EXPECT_EQ(bar.Add(fx.Path(QStringLiteral("f%1").arg(i))), i < 20);
  EXPECT_FALSE(bar.Add(fx.Path("file.txt")));
  bar.EndUpdate();
  EXPECT_EQ(builds, 1);  // one build for the whole bracket
  ASSERT_EQ(bar.Count(), 20);
  EXPECT_EQ(bar.Caption(19), QStringLiteral("f19"));
  EXPECT_EQ(bar.Button(19)->text(), QStringLiteral("f19"));
  EXPECT_EQ(bar.Button(19)->toolTip(), fx.Path("f19"));

  EXPECT_TRUE(bar.Delete(2));
  EXPECT_FALSE(bar.Delete(19));
  EXPECT_EQ(bar.Caption(2), QStringLiteral("f3"));

  // A click browses the tree and tells the caller; a handler may remove the
  // very button it came from.
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(fx.Path()));
  {
    TShellFolderTree tree;
    bar.SetLinkedTree(&tree);
    String clicked;
    bar.OnClick = [&](TShellToolbar* Sender, const String& F) {
      clicked = F;
      Sender->Delete(0);
    };
    bar.Button(0)->click();
    ASSERT_TRUE(WaitFor([&] { return !tree.Browsing(); }));
    EXPECT_EQ(clicked, fx.Path("f0"));
    EXPECT_EQ(tree.SelectedPath(), fx.Path("f0"));
    EXPECT_EQ(bar.Count(), 18);
    bar.SetLinkedTree(nullptr);
  }
  qputenv("HOME", oldHome);
}

// The bar in a tool bar of a window, as the Viewer has it: a still window
// lays it out once; a new width moves the same buttons into new rows.
TEST_F(ShellToolbarTest, AStillWindowLaysTheBarOutOnceAndAResizeMakesNoButtons) {
  QMainWindow window;
  auto* tools = new QToolBar(&window);
  window.addToolBar(Qt::BottomToolBarArea, tools);
  auto* bar = new TShellToolbar(tools);
  bar->setMinimumWidth(400);
  tools->addWidget(bar);
  int builds = 0, resizes = 0;
  bar->OnCreateButtons = [&](TShellToolbar*) { ++builds; };
  TEventCounter counter(bar, QEvent::Resize, resizes);
  for (int i = 0; i < 12; ++i) bar->Add(fx.Path(QStringLiteral("f%1").arg(i)));
  window.resize(2000, 600);
  window.show();
  QTest::qWait(300);
  const int settledBuilds = builds, settledResizes = resizes;
  QTest::qWait(500);
  EXPECT_EQ(builds, settledBuilds);
  EXPECT_EQ(resizes, settledResizes);
  EXPECT_GE(bar->width(), 12 * 140);
  EXPECT_EQ(bar->Button(11)->y(), bar->Button(0)->y());  // one row of 12 fits 2,000 pixels
  window.resize(700, 600);
  QTest::qWait(300);
  EXPECT_EQ(builds, settledBuilds);
  EXPECT_GT(bar->Button(11)->y(), bar->Button(0)->y());
  EXPECT_GE(bar->height(), 2 * bar->Button(0)->height());
  EXPECT_EQ(bar->Button(11)->text(), QStringLiteral("f11"));
}

TEST_F(ShellToolbarTest, StoredButtonsComeBackAndALongListKeepsItsFirstTwenty) {
  QByteArray list = "Orlenta folder list: folder buttons\n";
  for (int i = 0; i < 25; ++i) list += fx.Path(QStringLiteral("f%1").arg(i)).toUtf8() + "\n";
  fx.MakeFile(QStringLiteral("ViewerToolBarSettings.cfg"), list);
  TShellToolbar bar;
  String error;
  ASSERT_TRUE(bar.LoadFromFile(fx.Path("ViewerToolBarSettings.cfg"), error));
  ASSERT_EQ(bar.Count(), 20);
  EXPECT_EQ(bar.Folder(19), fx.Path("f19"));
  bar.Delete(0);
  ASSERT_TRUE(bar.SaveToFile(fx.Path("saved.cfg"), error));
  TShellToolbar back;
  ASSERT_TRUE(back.LoadFromFile(fx.Path("saved.cfg"), error));
  EXPECT_EQ(back.Count(), 19);
  EXPECT_EQ(back.Folder(0), fx.Path("f1"));
  // A recent-folders list is not a button list.
  TShellMRU mru;
  mru.Add(fx.Path("f0"));
  ASSERT_TRUE(mru.SaveToFile(fx.Path("mru.cfg"), error));
  EXPECT_FALSE(back.LoadFromFile(fx.Path("mru.cfg"), error));
  EXPECT_EQ(error, QStringLiteral("\"%1\" is not a list of folder buttons.").arg(fx.Path("mru.cfg")));
  EXPECT_EQ(back.Count(), 19);
}

TEST_F(ShellToolbarTest, DroppedFoldersBecomeButtonsAndFilesDoNot) {
  TShellToolbar bar;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(fx.Path("f1")), QUrl::fromLocalFile(fx.Path("file.txt")),
                QUrl(QStringLiteral("https://example.org/")), QUrl::fromLocalFile(fx.Path("f2"))});
  // Qt hands a drop only to a widget that took the drag on entering.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &drop);
  EXPECT_EQ(bar.Count(), 2);
  EXPECT_EQ(bar.Folder(0), fx.Path("f1"));
  EXPECT_EQ(bar.Folder(1), fx.Path("f2"));
}

TEST_F(ShellToolbarTest, TheAddressBoxGoesOnlyWhereSomethingIs) {
  TShellAddressBox box;
  std::vector<TMessageRequest> messages;
  TDialogHandler handler;
  handler.Message = [&](const TMessageRequest& R) {
    messages.push_back(R);
    return mrOk;
  };
  TScopedDialogHandler scope(handler);
  QStringList folders, files;
  box.OnPathChosen = [&](TShellAddressBox*, const String& P) { folders << P; };
  box.OnFileChosen = [&](TShellAddressBox*, const String& P) { files << P; };
  box.SetPath(fx.Path("f1"));
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(fx.Path()));
  struct Case {
    QString Typed;
    bool Ok;
    QString Folder;  // the path afterwards
  } cases[] = {
      {QStringLiteral("../f2"), true, fx.Path("f2")},
      {QStringLiteral("~/f3/"), true, fx.Path("f3")},
      {fx.Path("file.txt"), true, fx.Path()},
      {QStringLiteral("  ") + fx.Path("nothing here") + QStringLiteral(" "), false, fx.Path()},
  };
  for (const Case& c : cases) {
    box.lineEdit()->setText(c.Typed);
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box.Path(), c.Folder) << c.Typed.toStdString();
    EXPECT_EQ(box.currentText(), c.Folder);
  }
  qputenv("HOME", oldHome);
  EXPECT_EQ(folders, (QStringList{fx.Path("f2"), fx.Path("f3"), fx.Path()}));
  EXPECT_EQ(files, QStringList{fx.Path("file.txt")});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text,
            QStringLiteral("\"%1\" cannot be found. Check the spelling and try again.").arg(fx.Path("nothing here")));
  EXPECT_EQ(messages[0].Type, mtError);

  TShellMRU mru;
  mru.Add(fx.Path("f4"));
  mru.Add(fx.Path("f5"));
  box.SetRecentFolders(mru);
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.itemText(0), fx.Path("f5"));
  emit box.activated(1);
  EXPECT_EQ(box.Path(), fx.Path("f4"));
}

}  // namespace
