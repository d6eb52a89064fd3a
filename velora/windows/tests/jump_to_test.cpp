// The jump-to window as a user works it: typing, F3, Enter, Esc, and what
// the jump asks of the main window.
#include "velora/windows/jump_to.h"

#include "fake_window_host.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/list_box.h"
#include "testsupport/message_recorder.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

namespace {

TEST(JumpSearch, MatchesAsciiLettersWithoutCase) {
  const QStringList entries = {"", "/p/IMG_01.jpg", "/p/Ünter.jpg", "/p/img_02.jpg|0|8|30|5|Seconds|clDefault|0|clDefault|"};
  struct Case {
    const char* text;
    int start;
    int found;
  } cases[] = {
      {"img_0", 0, 1},   {"IMG_0", 2, 3},   {"ünter", 0, -1},  {"Ünter", 0, 2},
      {"", 0, 1},        {"clDefault", 0, 3}, {"nothing", 0, -1}, {"img", 4, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindJumpEntry(entries, QString::fromUtf8(c.text), c.start), c.found) << c.text << " from " << c.start;
}

TEST(JumpSearch, PreselectsTheImageOnScreen) {
  struct Case {
    int index, count;
    const char* direction;
    int row;
  } cases[] = {
      {-1, 5, "", -1},    // before any image was shown
      {3, 5, "", 2},      {0, 5, "Down", 4}, {3, 5, "Down", 2},
      {0, 1, "Down", 0},  // a one-image list never asks for entry -1
      {0, 5, "Up", 1},    {2, 5, "Up", 3},   {4, 5, "Up", 0},
      {-1, 5, "Up", -1},  {6, 5, "Down", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JumpPreselection(c.index, c.count, QString::fromLatin1(c.direction)), c.row)
        << c.index << "/" << c.count << " " << c.direction;
}

class JumpTo : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 12; ++i) fHost.PictureList << QStringLiteral("/photos/Img_%1.jpg").arg(i, 2, 10, QChar(u'0'));
    fHost.IndexValue = 4;
    fHost.Direction = QStringLiteral("Down");
    fForm = std::make_unique<TJumpToForm>(fHost);
  }
  void Open() {
    ASSERT_TRUE(PrepareJumpTo(fHost, *fForm));
    fForm->resize(300, 140);  // a short list, so scrolling shows
    fForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
    fForm->SearchEdit1->setFocus();
  }
  TFakeWindowHost fHost;
  std::unique_ptr<TJumpToForm> fForm;
};

TEST_F(JumpTo, OpensOnTheImageOnScreenAfterStoppingTheShow) {
  Open();
  EXPECT_EQ(fHost.Calls, QStringList{"StopShow"});
  EXPECT_EQ(fForm->PicturesListBox->Count(), 12);
  EXPECT_EQ(fForm->PicturesListBox->ItemIndex(), 3);
}

TEST_F(JumpTo, RefusesAnEmptyListAndAPositionOutsideIt) {
  TMessageRecorder messages;
  fHost.PictureList.clear();
  EXPECT_FALSE(PrepareJumpTo(fHost, *fForm));
  EXPECT_EQ(messages.Messages, QStringList{NoImagesFoundMessage});
  EXPECT_TRUE(fHost.Calls.isEmpty());

  fHost.PictureList = {"/a.jpg", "/b.jpg"};
  fHost.IndexValue = -1;
  fHost.Direction.clear();
  EXPECT_FALSE(PrepareJumpTo(fHost, *fForm));
  EXPECT_EQ(fForm->PicturesListBox->SelCount(), 0);
}

TEST_F(JumpTo, TypingSelectsAndF3FindsTheNextMatchWithoutWrapping) {
  Open();
  QTest::keyClicks(fForm->SearchEdit1, "img_05");
  EXPECT_EQ(fForm->PicturesListBox->ItemIndex(), 5);
  EXPECT_EQ(fForm->PicturesListBox->TopIndex(), 5);  // scrolled to the top
  fForm->SearchEdit1->clear();
  QTest::keyClicks(fForm->SearchEdit1, "img_1");
  EXPECT_EQ(fForm->PicturesListBox->ItemIndex(), 10);
  QTest::keyClick(fForm->SearchEdit1, Qt::Key_F3);
  EXPECT_EQ(fForm->PicturesListBox->ItemIndex(), 11);
  QTest::keyClick(fForm->SearchEdit1, Qt::Key_F3);  // the last match stays
  EXPECT_EQ(fForm->PicturesListBox->ItemIndex(), 11);
  QTest::keyClicks(fForm->SearchEdit1, "x");  // no match: the selection stays
  EXPECT_EQ(fForm->PicturesListBox->ItemIndex(), 11);
}

TEST_F(JumpTo, EnterJumpsSoTheChosenImageComesNext) {
  struct Case {
    const char* direction;
    bool autoStart, empty;
    QStringList calls;
  } cases[] = {
      {"Up", true, false, {"SetIndex 11", "TransitionViewClick 11", "TransitionViewClick 11"}},
      {"Down", true, false, {"SetIndex 9", "TransitionViewClick 9", "TransitionViewClick 9"}},
      {"", false, true,
       {"SetIndex 9", "TransitionViewClick 9", "SetIndex 9", "TransitionViewClick 9", "TransitionViewClick 9"}},
  };
  for (const Case& c : cases) {
    fHost.Direction = QString::fromLatin1(c.direction);
    fHost.IndexValue = 4;
    Open();
    fHost.AutoStart = c.autoStart;
    fHost.Empty = c.empty;
    fHost.Calls.clear();
    QTest::keyClicks(fForm->SearchEdit1, "Img_10");
    QTest::keyClick(fForm->SearchEdit1, Qt::Key_Return);
    EXPECT_EQ(fHost.Calls, c.calls) << c.direction;
    EXPECT_FALSE(fForm->isVisible());
    fForm->SearchEdit1->clear();
  }
}

TEST_F(JumpTo, EscClosesWithoutJumping) {
  Open();
  fHost.Calls.clear();
  QTest::keyClick(fForm->SearchEdit1, Qt::Key_Escape);
  EXPECT_FALSE(fForm->isVisible());
  EXPECT_TRUE(fHost.Calls.isEmpty());
}

}  // namespace
