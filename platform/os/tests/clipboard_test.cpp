// The clipboard on Qt's offscreen platform: text, MIME items, and refusal
// outside the GUI thread.
#include "platform/os/clipboard.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class Clipboard : public ::testing::Test {
 protected:
  void TearDown() override { ClipboardClear(); }
};

TEST_F(Clipboard, TextRoundTrip) {
  ASSERT_TRUE(ClipboardSetText(QStringLiteral("Grüße \u2603")));
  EXPECT_EQ(ClipboardGetText(), QStringLiteral("Grüße \u2603"));
  ASSERT_TRUE(ClipboardSetText(QString()));
  EXPECT_EQ(ClipboardGetText(), QString());
}

TEST_F(Clipboard, ItemsGoOnTogetherAndReplaceWhatWasThere) {
  ASSERT_TRUE(ClipboardSetText(QStringLiteral("old")));
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0, 1, 2};
  const std::vector<uint8_t> raw = {0, 0, 0, 255};
  ASSERT_TRUE(ClipboardSetItems({{QStringLiteral("image/png"), png}, {QStringLiteral("application/x-test-raw"), raw}}));
  EXPECT_TRUE(ClipboardHasFormat(QStringLiteral("image/png")));
  EXPECT_TRUE(ClipboardHasFormat(QStringLiteral("application/x-test-raw")));
  EXPECT_FALSE(ClipboardHasFormat(QStringLiteral("text/plain")));
  EXPECT_EQ(ClipboardGetData(QStringLiteral("image/png")), png);
  EXPECT_EQ(ClipboardGetData(QStringLiteral("application/x-test-raw")), raw);
  EXPECT_TRUE(ClipboardFormats().contains(QStringLiteral("image/png")));
  EXPECT_TRUE(ClipboardGetData(QStringLiteral("image/bmp")).empty());
  EXPECT_EQ(ClipboardGetText(), QString());

  ASSERT_TRUE(ClipboardSetData(QStringLiteral("image/bmp"), {'B', 'M'}));
  EXPECT_FALSE(ClipboardHasFormat(QStringLiteral("image/png")));
  EXPECT_EQ(ClipboardGetData(QStringLiteral("image/bmp")), (std::vector<uint8_t>{'B', 'M'}));
  ClipboardClear();
  EXPECT_FALSE(ClipboardHasFormat(QStringLiteral("image/bmp")));
}

TEST_F(Clipboard, OtherThreadsAreRefused) {
  ASSERT_TRUE(ClipboardSetText(QStringLiteral("kept")));
  bool set = true;
  String text = QStringLiteral("unset");
  bool has = true;
  std::thread worker([&] {
    set = ClipboardSetText(QStringLiteral("from a worker"));
    text = ClipboardGetText();
    has = ClipboardHasFormat(QStringLiteral("text/plain"));
  });
  worker.join();
  EXPECT_FALSE(set);
  EXPECT_EQ(text, QString());
  EXPECT_FALSE(has);
  EXPECT_EQ(ClipboardGetText(), QStringLiteral("kept"));
}

}  // namespace
