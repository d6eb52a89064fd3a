// The gradient picker item and the icon loader, drawn into images.
#include "imaging/processing/drawing/picker_images.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/colors.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/image_list.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <vector>

namespace {

QImage White(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

QRgb Rgb(TColor c) {
  const TColor v = ColorToRGB(c);
  return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

bool Near(QRgb a, QRgb b, int tol) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol;
}

// Icons under the names Prefix1 .. PrefixCount, each one plain Colour.
void RegisterPlainIcons(const QString& Prefix, int Count, QColor Colour) {
  for (int i = 1; i <= Count; ++i) {
    QPixmap p(16, 16);
    p.fill(Colour);
    RegisterNamedIcon(Prefix + QString::number(i), QIcon(p));
  }
}

// The swatch is the 14 x 14 picture square at (3, 3) of a 30 x 20 item.
TEST(GradientComboItem, SwatchFillsThePictureSquare) {
  struct Case {
    TIEGDIPlusGradient gradient;
    bool enabled;
    TColor left, right;  // expected near the swatch's left and right edges
  };
  const Case cases[] = {
      {gpgNone, true, clRed, clRed},
      {gpgHorizontal, true, clRed, clBlue},
      {gpgHorizontal, false, clGrayText, TColor(0xC0C0C0)},
      {gpgNone, false, clGrayText, clGrayText},
  };
  for (const Case& c : cases) {
    QImage img = White(30, 20);
    TCanvas canvas(&img);
    canvas.Brush()->Color = clWhite;
    DrawGradientComboItem(&canvas, TRect{0, 0, 30, 20}, c.enabled, c.gradient, clRed, clBlue, QString());
    EXPECT_TRUE(Near(img.pixel(3, 10), Rgb(c.left), 40)) << int(c.gradient) << c.enabled;
    EXPECT_TRUE(Near(img.pixel(16, 10), Rgb(c.right), 40)) << int(c.gradient) << c.enabled;
    for (const QPoint p : {QPoint(2, 10), QPoint(17, 10), QPoint(10, 2), QPoint(10, 17), QPoint(25, 10)})
      EXPECT_EQ(img.pixel(p), qRgb(255, 255, 255)) << int(c.gradient) << " outside at " << p.x() << "," << p.y();
  }
}

// The other directions draw something between the two colours too.
TEST(GradientComboItem, EveryDirectionMixesTheColours) {
  for (int g = gpgVertical; g <= gpgBottomRight; ++g) {
    QImage img = White(30, 20);
    TCanvas canvas(&img);
    canvas.Brush()->Color = clWhite;
    DrawGradientComboItem(&canvas, TRect{0, 0, 30, 20}, true, TIEGDIPlusGradient(g), clRed, clBlue, QString());
    bool red = false, blue = false;
    for (int y = 3; y < 17; ++y)
      for (int x = 3; x < 17; ++x) {
        const QRgb p = img.pixel(x, y);
        red |= qRed(p) > qBlue(p);
        blue |= qBlue(p) > qRed(p);
      }
    EXPECT_TRUE(red && blue) << g;
  }
}

// A caption starts at x = 22 and only there.
TEST(GradientComboItem, CaptionAfterTheSwatch) {
  QImage img = White(80, 20);
  TCanvas canvas(&img);
  canvas.Brush()->Color = clWhite;
  canvas.Font()->Color = clBlack;
  DrawGradientComboItem(&canvas, TRect{0, 0, 80, 20}, true, gpgNone, clWhite, clWhite, QStringLiteral("Mix"));
  int minX = 80;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x)
      if (qRed(img.pixel(x, y)) < 128) minX = std::min(minX, x);
  EXPECT_GE(minX, 22);
  EXPECT_LT(minX, 30);
}

TEST(IconLoader, LoadsTheRangeAtTheListSize) {
  RegisterPlainIcons(QStringLiteral("test_plain_"), 4, Qt::red);
  TCustomImageList list;
  LoadImageListFromResources(2, 4, 16, &list, 0, 0, nullptr, false, QStringLiteral("test_plain_"));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Width(), 16);
  EXPECT_EQ(list.Image(0).pixel(8, 8), qRgb(255, 0, 0));
  LoadImageListFromResources(3, 2, 16, &list, 0, 0, nullptr, false, QStringLiteral("test_plain_"));
  EXPECT_EQ(list.Count(), 0) << "an empty range still clears the list";
}

// Without Resample a 16-pixel icon is padded with opaque black to 20,
// centred; with it the icon is scaled to fill the whole square.
TEST(IconLoader, PadsOrResamples) {
  RegisterPlainIcons(QStringLiteral("test_pad_"), 1, Qt::red);
  TCustomImageList list;
  LoadImageListFromResources(1, 1, 16, &list, 20, 0, nullptr, false, QStringLiteral("test_pad_"));
  ASSERT_EQ(list.Count(), 1);
  QImage img = list.Image(0).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(list.Width(), 20);
  EXPECT_EQ(img.pixel(0, 0), qRgba(0, 0, 0, 255));
  EXPECT_EQ(img.pixel(1, 10), qRgba(0, 0, 0, 255));
  EXPECT_EQ(img.pixel(2, 10), qRgba(255, 0, 0, 255));
  EXPECT_EQ(img.pixel(17, 17), qRgba(255, 0, 0, 255));
  EXPECT_EQ(img.pixel(18, 18), qRgba(0, 0, 0, 255));
  LoadImageListFromResources(1, 1, 16, &list, 20, 0, nullptr, true, QStringLiteral("test_pad_"));
  img = list.Image(0).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(img.pixel(0, 0), qRgba(255, 0, 0, 255));
}

// The rainbow code shifts successive icons by -160, -133, ..., 164, then
// -169, -142: Qt's own HSL reading of the result is the check.
TEST(IconLoader, RainbowHues) {
  RegisterPlainIcons(QStringLiteral("test_hue_"), 16, Qt::red);
  TCustomImageList list;
  LoadImageListFromResources(1, 16, 16, &list, 16, kIEHueRainbow, nullptr, false, QStringLiteral("test_hue_"));
  ASSERT_EQ(list.Count(), 16);
  const int shifts[16] = {-160, -133, -106, -79, -52, -25, 2, 29, 56, 83, 110, 137, 164, -169, -142, -115};
  for (int i = 0; i < 16; ++i) {
    const int hue = QColor(list.Image(i).pixel(8, 8)).hslHue();
    EXPECT_LE(std::abs(hue - (shifts[i] + 360) % 360), 2) << "icon " << i + 1 << " shift " << shifts[i];
  }
}

// The grey codes take the colour out at three lightness levels; a plain
// code shifts the hue by that many degrees.
TEST(IconLoader, GreyAndHueCodes) {
  RegisterPlainIcons(QStringLiteral("test_grey_"), 1, QColor(200, 40, 40));
  auto load = [](int32_t code) {
    TCustomImageList list;
    LoadImageListFromResources(1, 1, 16, &list, 16, code, nullptr, false, QStringLiteral("test_grey_"));
    return QColor(list.Image(0).pixel(8, 8));
  };
  const QColor mid = load(-999), dark = load(-998), light = load(-990);
  for (const QColor& c : {mid, dark, light}) EXPECT_EQ(c.hslSaturation(), 0) << c.name().toStdString();
  EXPECT_LT(dark.lightness(), mid.lightness());
  EXPECT_LT(mid.lightness(), light.lightness());
  EXPECT_LE(std::abs(load(120).hslHue() - 120), 2);
  EXPECT_EQ(load(0).rgb(), qRgb(200, 40, 40));
}

// The caller's handler runs first, then each settings instance's; a
// handler may hand back a bitmap of its own.
TEST(IconLoader, HandlersSeeAndReplaceIcons) {
  RegisterPlainIcons(QStringLiteral("test_hand_"), 2, Qt::red);
  TCustomImageList list;
  std::vector<std::pair<int, int>> calls;  // (which handler, icon number)
  TObject* sender = nullptr;
  IEGetGlobalSettings()->SetOnAddToolbarButtonImage([&](TObject*, int32_t id, TIEBitmap*& b) {
    calls.push_back({2, id});
    if (id == 2) b = new TIEBitmap(16, 16, clLime, 255);
  });
  LoadImageListFromResources(
      1, 2, 16, &list, 16, 0,
      [&](TObject* s, int32_t id, TIEBitmap*&) {
        sender = s;
        calls.push_back({1, id});
      },
      false, QStringLiteral("test_hand_"));
  IEGetGlobalSettings()->SetOnAddToolbarButtonImage(nullptr);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
  EXPECT_EQ(sender, &list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Image(0).pixel(8, 8), qRgb(255, 0, 0));
  EXPECT_EQ(list.Image(1).pixel(8, 8), qRgb(0, 255, 0));
}

// A missing icon ends the load with the resource loader's message and
// keeps what was loaded before it.
TEST(IconLoader, MissingIconStopsTheLoad) {
  RegisterPlainIcons(QStringLiteral("test_gap_"), 2, Qt::red);
  TCustomImageList list;
  try {
    LoadImageListFromResources(1, 4, 16, &list, 16, 0, nullptr, false, QStringLiteral("test_gap_"));
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Resource test_gap_3 not found");
  }
  EXPECT_EQ(list.Count(), 2);
  try {
    LoadImageListFromResources(1, 1, 0, &list, 0, 0, nullptr, false, QStringLiteral("test_gap_"));
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid icon size");
  }
}

}  // namespace
