#include "imaging/container/image_window.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

struct TWindowCase {
  const char* Name;
  int32_t BitmapW, BitmapH, Width, Height;
  const char* Caption;
  const char* FileName;
  const char* ExpectedCaption;
  bool Buttons;
};

TEST(ImageWindow, CaptionSizeAndButtons) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  const int borderX = IEGetGlobalSettings()->BorderX(), borderY = IEGetGlobalSettings()->BorderY();
  const TWindowCase cases[] = {
      {"small image, its own caption", 50, 40, -1, -1, "Shown", "", "Shown", false},
      {"file name without folder", 300, 250, -1, -1, "", "/some/folder/picture.jpg", "picture.jpg", true},
      {"no name at all", 300, 150, 260, 0, "", "", "Preview", false},
      {"larger than the screen", 5000, 4000, -1, -1, "", "", "Preview", true},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(c.BitmapW, c.BitmapH, ie24RGB, 0.0));
    b.SetFilename(QString::fromLatin1(c.FileName));
    QDialog* seen = nullptr;
    QSize size;
    QString title;
    bool hasView = false, hasButtons = false;
    IESetImageWindowHook([&](QDialog* Form) {
      seen = Form;
      size = Form->size();
      title = Form->windowTitle();
      hasView = Form->findChild<QWidget*>(QStringLiteral("IEV")) != nullptr;
      hasButtons = Form->findChild<QWidget*>(QStringLiteral("ZoomIn")) != nullptr;
    });
    IEShowImageWindow(&b, QString::fromLatin1(c.Caption), true, false, c.Width, c.Height, false, true);
    IESetImageWindowHook({});
    ASSERT_NE(seen, nullptr) << c.Name;
    EXPECT_EQ(title, QString::fromLatin1(c.ExpectedCaption)) << c.Name;
    EXPECT_TRUE(hasView) << c.Name;
    EXPECT_EQ(hasButtons, c.Buttons) << c.Name;
    auto side = [](int requested, int image, int border, int screenSide) {
      const int s = requested <= 0 ? image + 2 * border : requested;
      return s < 200 ? 200 : (s < 0.8 * screenSide ? s : int(std::lrint(0.8 * screenSide)));
    };
    EXPECT_EQ(size.width(), side(c.Width, c.BitmapW, borderX, area.width())) << c.Name;
    EXPECT_EQ(size.height(), side(c.Height, c.BitmapH, borderY, area.height())) << c.Name;
  }
  EXPECT_THROW(IEShowImageWindow(nullptr), EIEException);
  // Offscreen without a hook nothing is shown and nothing waits.
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 10, ie24RGB, 0.0));
  IEShowImageWindow(&b);
}

}  // namespace
