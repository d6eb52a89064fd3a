// The list box: every add goes through the add event, which may delete the
// line it was told of; the list's own moves; the selection calls; the order
// of key and click events; user changes click, code changes do not.
#include "platform/widgets/controls/list_box.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QStringList Lines(TListBox& List) { return List.Items()->ToStringList(); }

// The program's handler: video files are dropped as soon as they arrive.
void DropVideos(TListBox& List, QStringList* Events) {
  List.OnAddString = [&List, Events](TObject* Sender, const String& Item) {
    EXPECT_EQ(Sender, &List);
    if (Events) *Events << Item;
    const String ext = Item.section(u'.', -1).toLower();
    if (ext == QLatin1String("avi") || ext == QLatin1String("wmv") || ext == QLatin1String("mpg")) {
      for (int i = List.Count() - 1; i >= 0; --i)
        if (List.Items()->Get(i) == Item) {
          List.Items()->Delete(i);
          break;
        }
    }
  };
}

class ListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = std::make_unique<TListBox>();
    list->SetMultiSelect(true);
    list->SetExtendedSelect(true);
    list->resize(200, 300);
  }
  void Fill(const QStringList& Items) {
    for (const QString& s : Items) list->Items()->Add(s);
  }
  std::unique_ptr<TListBox> list;
};

TEST_F(ListBoxTest, EveryAddFiresTheEventAndTheHandlerMayDeleteTheLine) {
  QStringList events;
  DropVideos(*list, &events);
  Fill({"a.jpg", "b.png"});
  list->SetSelected(0, true);
  EXPECT_EQ(list->Items()->Add(QStringLiteral("c.WMV")), -1);
  EXPECT_EQ(list->Items()->Add(QStringLiteral("d.jpg")), 2);
  list->Items()->AddStrings(QStringList{QStringLiteral("e.avi"), QStringLiteral("f.jpg")});
  list->Items()->Insert(0, QStringLiteral("g.mpg"));
  EXPECT_EQ(Lines(*list), (QStringList{"a.jpg", "b.png", "d.jpg", "f.jpg"}));
  EXPECT_EQ(events, (QStringList{"a.jpg", "b.png", "c.WMV", "d.jpg", "e.avi", "f.jpg", "g.mpg"}));
  // The earlier selection is untouched.
  EXPECT_TRUE(list->Selected(0));
  EXPECT_EQ(list->SelCount(), 1);
}

TEST_F(ListBoxTest, LoadingAFavouritesFileGoesThroughTheAddEvent) {
  DropVideos(*list, nullptr);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("list.vfl"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString text = QStringLiteral("x.jpg\r\ny.wmv\r\nz.jpg|1|2|\r\n");
    f.write("\xFF\xFE", 2);
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }
  TStringList lines;
  lines.LoadFromFile(path);
  list->BeginUpdate();
  list->Items()->AddStrings(lines);
  list->EndUpdate();
  EXPECT_EQ(Lines(*list), (QStringList{"x.jpg", "z.jpg|1|2|"}));
  list->Items()->SetText(QStringLiteral("p.avi\r\nq.jpg"));
  EXPECT_EQ(Lines(*list), QStringList{"q.jpg"});
}

TEST_F(ListBoxTest, MovesReplacementsAndObjectsFireNoAddEvent) {
  Fill({"a", "b", "c", "d"});
  int adds = 0;
  list->OnAddString = [&](TObject*, const String&) { ++adds; };
  TObject tag;
  list->Items()->PutObject(1, &tag);
  list->Items()->Move(1, 3);
  list->Items()->Exchange(0, 1);
  list->Items()->Put(0, QStringLiteral("C"));
  EXPECT_EQ(Lines(*list), (QStringList{"C", "a", "d", "b"}));
  EXPECT_EQ(list->Items()->GetObject(3), &tag);
  EXPECT_EQ(adds, 0);
  EXPECT_THROW(list->Items()->Delete(9), EListError);
}

TEST_F(ListBoxTest, MoveSelectedKeepsSelectionAndStopsAtTheEdges) {
  Fill({"a", "b", "c", "d", "e"});
  list->SetSelected(0, true);
  list->SetSelected(2, true);
  list->SetSelected(3, true);
  list->SetItemIndex(2);
  list->MoveSelectedUp();
  EXPECT_EQ(Lines(*list), (QStringList{"a", "c", "d", "b", "e"}));
  EXPECT_EQ(list->SelCount(), 3);
  EXPECT_TRUE(list->Selected(0) && list->Selected(1) && list->Selected(2));
  EXPECT_EQ(list->ItemIndex(), 1);  // the focus went with its line
  list->MoveSelectedDown();
  list->MoveSelectedDown();
  EXPECT_EQ(Lines(*list), (QStringList{"b", "e", "a", "c", "d"}));
  list->MoveSelectedDown();  // "d" is at the bottom: the block stays
  EXPECT_EQ(Lines(*list), (QStringList{"b", "e", "a", "c", "d"}));
}

TEST_F(ListBoxTest, SelectionCalls) {
  Fill({"a", "b", "c"});
  list->SelectAll();
  EXPECT_EQ(list->SelCount(), 3);
  list->SetItemIndex(1);
  EXPECT_EQ(list->SelCount(), 3) << "the focus moves without touching a multi-selection";
  list->SetSelected(0, false);
  list->DeleteSelected();
  EXPECT_EQ(Lines(*list), QStringList{"a"});
  list->ClearSelection();
  EXPECT_EQ(list->SelCount(), 0);
  list->SetItemIndex(7);
  EXPECT_EQ(list->ItemIndex(), -1);

  TListBox single;
  single.Items()->Add(QStringLiteral("x"));
  single.Items()->Add(QStringLiteral("y"));
  single.SetItemIndex(1);
  EXPECT_TRUE(single.Selected(1));
  single.SelectAll();
  EXPECT_EQ(single.SelCount(), 1);
}

TEST_F(ListBoxTest, KeyDownComesFirstCanSwallowAndMovesClick) {
  Fill({"a", "b", "c"});
  list->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
  list->setFocus();
  list->SetItemIndex(0);
  list->SetSelected(0, true);
  QStringList order;
  list->OnKeyDown = [&](TObject*, int& Key, Qt::KeyboardModifiers Shift) {
    order << QStringLiteral("key %1").arg(Key);
    if (Key == Qt::Key_Left && Shift == Qt::NoModifier) Key = 0;
  };
  list->OnClick = [&](TObject*) { order << QStringLiteral("click %1").arg(list->ItemIndex()); };
  QTest::keyClick(list.get(), Qt::Key_Down);
  QTest::keyClick(list.get(), Qt::Key_Left);
  EXPECT_EQ(order, (QStringList{QStringLiteral("key %1").arg(int(Qt::Key_Down)), QStringLiteral("click 1"),
                                QStringLiteral("key %1").arg(int(Qt::Key_Left))}));
  order.clear();
  list->SetItemIndex(2);  // code changes do not click
  list->Items()->Add(QStringLiteral("d"));
  EXPECT_TRUE(order.isEmpty());
  const QRect r = list->visualItemRect(list->item(0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  EXPECT_EQ(order, QStringList{QStringLiteral("click 0")});
}

}  // namespace

namespace {

TEST(ListBoxSteps, KeyDownFromAnotherWindowMovesAndClicks) {
  TListBox list;
  list.SetMultiSelect(true);
  for (const char* s : {"a", "b", "c"}) list.Items()->Add(QString::fromLatin1(s));
  list.SetItemIndex(0);
  list.SetSelected(0, true);
  QStringList order;
  list.OnKeyDown = [&](TObject*, int& Key, Qt::KeyboardModifiers) { order << QStringLiteral("key %1").arg(Key); };
  list.OnClick = [&](TObject*) { order << QStringLiteral("click %1").arg(list.ItemIndex()); };
  list.KeyDown(Qt::Key_Down);
  EXPECT_EQ(order, (QStringList{QStringLiteral("key %1").arg(int(Qt::Key_Down)), QStringLiteral("click 1")}));
  EXPECT_EQ(list.SelCount(), 1);
  EXPECT_TRUE(list.Selected(1));
  order.clear();
  list.KeyDown(Qt::Key_Down);
  list.KeyDown(Qt::Key_Down);  // at the last line nothing moves: no click
  EXPECT_EQ(order.size(), 3);
  EXPECT_EQ(list.ItemIndex(), 2);
}

TEST(ListBoxSteps, HorizontalScrollBarOnlyForWideLines) {
  TListBox list;
  list.resize(100, 100);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  list.Items()->Add(QStringLiteral("short"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(list.HasHorizontalScrollBar());
  list.Items()->Add(QString(400, u'W'));
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.HasHorizontalScrollBar(); }, 2000));
}

}  // namespace
