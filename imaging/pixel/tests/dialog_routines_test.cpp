#include "imaging/pixel/dialog_routines.h"

#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/font.h"
#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

namespace {

struct PackCase {
  int32_t x, y;
  int32_t packed;
  TPoint unpacked;
};

TEST(DialogPosition, PacksIntoOneIntegerAndBack) {
  const PackCase cases[] = {
      {0, 0, 524288000, {0, 0}},
      {100, -50, (-50 + 16000) * 32767 + 100 + 16000, {100, -50}},
      {16000, 16000, 32000 * 32767 + 32000, {16000, 16000}},
      {16001, 0, 0, {0, 0}},
      {0, -16001, 0, {0, 0}},
      // The lowest corner packs to 0, which means "no position".
      {-16000, -16000, 0, {0, 0}},
  };
  for (const PackCase& c : cases) {
    EXPECT_EQ(PackDialogPosition(c.x, c.y), c.packed) << c.x << "," << c.y;
    EXPECT_EQ(UnpackDialogPosition(c.packed), c.unpacked) << c.x << "," << c.y;
  }
}

// Each test answers the dialogs itself and starts from the built-in custom colours.
class DialogRoutines : public ::testing::Test {
 protected:
  void SetUp() override { IEGetGlobalSettings()->SetColorDialogCustomColors(String()); }
  void TearDown() override { IEGetGlobalSettings()->SetColorDialogCustomColors(String()); }
};

TEST_F(DialogRoutines, ConfirmedColourComesBackWithItsCustomColours) {
  String seen;
  TDialogHandler handler;
  handler.Color = [&](TColor& color, String& custom) {
    seen = custom;
    EXPECT_EQ(color, clGreen);
    color = clRed;
    custom = QStringLiteral("ColorA=0000FF");
    return true;
  };
  TScopedDialogHandler scoped(handler);
  TColor c = clGreen;
  EXPECT_TRUE(ExecuteColorDialog(c, 100, 200));
  EXPECT_EQ(c, clRed);
  EXPECT_EQ(seen, TIEGlobalSettings::DefaultColorDialogCustomColors());
  EXPECT_EQ(IEGetGlobalSettings()->ColorDialogCustomColors(), QStringLiteral("ColorA=0000FF"));
}

TEST_F(DialogRoutines, CancelledColourKeepsTheColourButSavesCustomColours) {
  IEGetGlobalSettings()->SetColorDialogCustomColors(QStringLiteral("ColorA=111111"));
  TDialogHandler handler;
  handler.Color = [](TColor& color, String& custom) {
    EXPECT_EQ(custom, QStringLiteral("ColorA=111111"));
    color = clYellow;
    custom = QStringLiteral("ColorA=222222");
    return false;
  };
  TScopedDialogHandler scoped(handler);
  TColor c = clBlue;
  EXPECT_FALSE(ExecuteColorDialog(c, 0, 0));
  EXPECT_EQ(c, clBlue);
  EXPECT_EQ(IEGetGlobalSettings()->ColorDialogCustomColors(), QStringLiteral("ColorA=222222"));
}

TEST_F(DialogRoutines, FontDialogWorksOnACopyUntilConfirmed) {
  TFont font;
  font.Name = QStringLiteral("Before");
  bool confirm = false;
  TDialogHandler handler;
  handler.Font = [&](TFont& f) {
    EXPECT_EQ(f.Name, QStringLiteral("Before"));
    f.Name = QStringLiteral("After");
    f.Style = TFontStyles{fsBold};
    return confirm;
  };
  TScopedDialogHandler scoped(handler);
  EXPECT_FALSE(ExecuteFontDialog(&font, 0, 0));
  EXPECT_EQ(font.Name, QStringLiteral("Before"));
  confirm = true;
  EXPECT_TRUE(ExecuteFontDialog(&font, 10, 10));
  EXPECT_EQ(font.Name, QStringLiteral("After"));
  EXPECT_TRUE(font.Style.Contains(fsBold));
  EXPECT_FALSE(ExecuteFontDialog(nullptr, 0, 0));
}

}  // namespace
