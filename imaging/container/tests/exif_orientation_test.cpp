#include "imaging/container/exif_orientation.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pixel values of a 24-bit bitmap, row by row, as the red byte.
std::vector<std::vector<int>> Reds(TIEBitmap& b) {
  std::vector<std::vector<int>> rows;
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* px = static_cast<TRGB*>(b.Scanline(y));
    std::vector<int> row;
    for (int32_t x = 0; x < b.Width(); ++x) row.push_back(px[x].r);
    rows.push_back(row);
  }
  return rows;
}

// A bitmap whose every pixel is marked by its position: red = 1 + y * W + x.
void Mark(TIEBitmap& b, int32_t W, int32_t H) {
  ASSERT_TRUE(b.Allocate(W, H, ie24RGB));
  for (int32_t y = 0; y < H; ++y) {
    auto* px = static_cast<TRGB*>(b.Scanline(y));
    for (int32_t x = 0; x < W; ++x) px[x] = TRGB{uint8_t(200 - x), uint8_t(100 + y), uint8_t(1 + y * W + x)};
  }
}

struct TOrientationCase {
  int32_t Orientation;
  std::vector<std::vector<int>> Expected;  // of the 3 x 2 image A B C / D E F (1 to 6)
};

// The EXIF standard's meanings: 5 is transpose, 7 transverse.
const TOrientationCase kOrientations[] = {
    {1, {{1, 2, 3}, {4, 5, 6}}},
    {2, {{3, 2, 1}, {6, 5, 4}}},        // mirror horizontal
    {3, {{6, 5, 4}, {3, 2, 1}}},        // rotate 180
    {4, {{4, 5, 6}, {1, 2, 3}}},        // mirror vertical
    {5, {{1, 4}, {2, 5}, {3, 6}}},      // transpose
    {6, {{4, 1}, {5, 2}, {6, 3}}},      // rotate 90 clockwise
    {7, {{6, 3}, {5, 2}, {4, 1}}},      // transverse
    {8, {{3, 6}, {2, 5}, {1, 4}}},      // rotate 270 clockwise
    {0, {{1, 2, 3}, {4, 5, 6}}},
    {9, {{1, 2, 3}, {4, 5, 6}}},
};

TEST(ExifOrientation, MarkedPixelsLandWhereTheStandardSays) {
  // In memory and in a temporary file (where only one row is mapped at a time).
  for (TIELocation location : {ieMemory, ieFile}) {
    for (const auto& c : kOrientations) {
      TIEBitmap b;
      Mark(b, 3, 2);
      b.SetLocation(location);
      IEApplyExifOrientation(&b, c.Orientation);
      EXPECT_EQ(Reds(b), c.Expected) << "orientation " << c.Orientation << " location " << int(location);
      EXPECT_EQ(b.PixelFormat(), ie24RGB);
    }
  }
}

TEST(ExifOrientation, WholePixelsAndTheAlphaChannelMoveTogether) {
  TIEBitmap b;
  Mark(b, 3, 2);
  TIEBitmap* alpha = b.AlphaChannel();
  for (int32_t y = 0; y < 2; ++y) {
    auto* a = static_cast<uint8_t*>(alpha->Scanline(y));
    for (int32_t x = 0; x < 3; ++x) a[x] = uint8_t(10 * (1 + y * 3 + x));
  }
  IEApplyExifOrientation(&b, 6);
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 3);
  ASSERT_TRUE(b.HasAlphaChannel(false));
  TIEBitmap* turned = b.AlphaChannel();
  ASSERT_EQ(turned->Width(), 2);
  ASSERT_EQ(turned->Height(), 3);
  for (int32_t y = 0; y < 3; ++y) {
    auto* px = static_cast<TRGB*>(b.Scanline(y));
    for (int32_t x = 0; x < 2; ++x) {
      EXPECT_EQ(static_cast<uint8_t*>(turned->Scanline(y))[x], 10 * px[x].r);
      // Green and blue came from the same stored pixel as red.
      const int index = px[x].r - 1;
      EXPECT_EQ(px[x].g, 100 + index / 3);
      EXPECT_EQ(px[x].b, 200 - index % 3);
    }
  }
}

TEST(ExifOrientation, OneBitAndPaletteImages) {
  // 1-bit 10 x 2: only the pixel at (9, 0) is set.
  TIEBitmap mono;
  ASSERT_TRUE(mono.Allocate(10, 2, ie1g, 0.0));
  for (int32_t y = 0; y < 2; ++y) std::memset(mono.Scanline(y), 0, size_t(mono.RowLen()));
  static_cast<uint8_t*>(mono.Scanline(0))[1] = 0x40;  // bit of x = 9
  IEApplyExifOrientation(&mono, 6);                    // rotate 90 clockwise
  ASSERT_EQ(mono.Width(), 2);
  ASSERT_EQ(mono.Height(), 10);
  for (int32_t y = 0; y < 10; ++y) {
    const uint8_t row = static_cast<uint8_t*>(mono.Scanline(y))[0] & 0xC0;
    // Stored top row becomes the right column; x = 9 becomes the bottom row.
    EXPECT_EQ(row, y == 9 ? 0x40 : 0x00) << "row " << y;
  }

  TIEBitmap pal;
  ASSERT_TRUE(pal.Allocate(2, 1, ie8p));
  pal.SetPalette(7, TRGB{1, 2, 3});
  static_cast<uint8_t*>(pal.Scanline(0))[0] = 7;
  static_cast<uint8_t*>(pal.Scanline(0))[1] = 9;
  IEApplyExifOrientation(&pal, 3);
  EXPECT_EQ(static_cast<uint8_t*>(pal.Scanline(0))[0], 9);
  EXPECT_EQ(static_cast<uint8_t*>(pal.Scanline(0))[1], 7);
  EXPECT_EQ(pal.Palette(7), (TRGB{1, 2, 3}));
}

// ImageMagick's -auto-orient as an outside judge over a larger marked image.
TEST(ExifOrientation, AgreesWithImageMagick) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
  constexpr int32_t W = 5, H = 3;
  QByteArray ppm = QByteArrayLiteral("P6\n5 3\n255\n");
  for (int i = 0; i < W * H; ++i) ppm.append(char(1 + i)).append(char(0)).append(char(0));
  const char* names[] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  for (int32_t o = 1; o <= 8; ++o) {
    QProcess p;
    p.start(convert, {QStringLiteral("ppm:-"), QStringLiteral("-orient"), QString::fromLatin1(names[o]),
                      QStringLiteral("-auto-orient"), QStringLiteral("-compress"), QStringLiteral("none"),
                      QStringLiteral("ppm:-")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(ppm);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList words = QString::fromLatin1(p.readAllStandardOutput()).split(QRegularExpression(
        QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_GE(words.size(), 4);
    const int ow = words[1].toInt(), oh = words[2].toInt();
    std::vector<std::vector<int>> expected(size_t(oh), std::vector<int>(size_t(ow), 0));
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) expected[size_t(y)][size_t(x)] = words[4 + 3 * (y * ow + x)].toInt();
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(W, H, ie24RGB));
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) static_cast<TRGB*>(b.Scanline(y))[x] = TRGB{0, 0, uint8_t(1 + y * W + x)};
    IEApplyExifOrientation(&b, o);
    EXPECT_EQ(Reds(b), expected) << "orientation " << o;
  }
}

TEST(ExifOrientation, TwoByOneEdgeCases) {
  TIEBitmap b;
  Mark(b, 2, 1);
  IEApplyExifOrientation(&b, 3);
  EXPECT_EQ(Reds(b), (std::vector<std::vector<int>>{{2, 1}}));
  TIEBitmap c;
  Mark(c, 2, 1);
  IEApplyExifOrientation(&c, 6);
  EXPECT_EQ(Reds(c), (std::vector<std::vector<int>>{{1}, {2}}));
}

struct TSquareCase {
  int32_t DpiX, DpiY, Width, Height;
  int32_t ExpectedWidth, ExpectedHeight, ExpectedDpiX, ExpectedDpiY;
};

TEST(SquarePixels, RecordAndBitmapFollowTheRatio) {
  const TSquareCase cases[] = {
      {300, 150, 1000, 500, 1000, 1000, 300, 300},
      {300, 150, 500, 1000, 250, 1000, 150, 150},
      {300, 300, 40, 20, 40, 20, 300, 300},  // square already: nothing happens
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(c.Width, c.Height, ie24RGB, 0.0));
    TIOParams p;
    p.SetWidth(c.Width);
    p.SetHeight(c.Height);
    p.SetDpiX(c.DpiX);
    p.SetDpiY(c.DpiY);
    IEResampleToSquarePixels(&b, &p, false);
    EXPECT_EQ(p.Width(), c.ExpectedWidth);
    EXPECT_EQ(p.Height(), c.ExpectedHeight);
    EXPECT_EQ(p.DpiX(), c.ExpectedDpiX);
    EXPECT_EQ(p.DpiY(), c.ExpectedDpiY);
    EXPECT_EQ(b.Width(), c.ExpectedWidth);
    EXPECT_EQ(b.Height(), c.ExpectedHeight);
  }
}

TEST(SquarePixels, NearestStretchKeepsFormatAndValues) {
  TIEBitmap b;
  Mark(b, 2, 2);
  TIOParams p;
  p.SetWidth(2);
  p.SetHeight(2);
  p.SetDpiX(100);
  p.SetDpiY(200);  // W not above H: the width doubles
  IEResampleToSquarePixels(&b, &p, false);
  EXPECT_EQ(Reds(b), (std::vector<std::vector<int>>{{1, 1, 2, 2}, {3, 3, 4, 4}}));
}

TEST(XmpApp1, PacketSearchAndPayload) {
  const std::string id(kIEXMPAPP1Identifier, kIEXMPAPP1IdentifierSize);
  const std::string payload = id + "<x:xmpmeta/>";
  const auto* data = reinterpret_cast<const uint8_t*>(payload.data());
  EXPECT_EQ(IEFindXMPPacket(data, int64_t(payload.size())), data + 29);
  EXPECT_EQ(IEFindXMPPacket(data, 29), nullptr);  // 29 bytes are too few
  const std::string other = "http://ns.example.com/other/" + std::string(1, '\0') + "<x/>";
  EXPECT_EQ(IEFindXMPPacket(reinterpret_cast<const uint8_t*>(other.data()), int64_t(other.size())), nullptr);
  // No zero byte anywhere: nothing found, nothing read beyond the length.
  const std::string unterminated = std::string(kIEXMPAPP1Identifier, 28) + "xxxxxx";
  EXPECT_EQ(IEFindXMPPacket(reinterpret_cast<const uint8_t*>(unterminated.data()), int64_t(unterminated.size())),
            nullptr);

  TIOParams p;
  ASSERT_TRUE(IEReadXMPFromAPP1(data, int64_t(payload.size()), &p));
  EXPECT_EQ(p.XMP_Info(), "<x:xmpmeta/>");
  const std::vector<uint8_t> made = IEMakeXMPAPP1(&p);
  EXPECT_EQ(std::string(made.begin(), made.end()), payload);
}

TEST(PlatformPalette, CopiedOnlyFromEightBitBitmaps) {
  TBitmap platform;
  platform.SetPixelFormat(pf8bit);
  platform.SetSize(2, 2);
  TRGBQuad entries[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  platform.SetDIBColorTable(0, 2, entries);
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie8p));
  IECopyTBitmapPalette(&platform, &b);
  EXPECT_EQ(b.Palette(1), (TRGB{40, 50, 60}));

  TBitmap rgb;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(2, 2);
  TIEBitmap c;
  ASSERT_TRUE(c.Allocate(2, 2, ie8p));
  c.SetPalette(1, TRGB{7, 7, 7});
  IECopyTBitmapPalette(&rgb, &c);
  EXPECT_EQ(c.Palette(1), (TRGB{7, 7, 7}));
}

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

TEST(ChooseValues, TwoWayChoice) {
  EXPECT_EQ(IEChooseInt(true, 1, 2), 1);
  EXPECT_EQ(IEChooseInt(false, 1, 2), 2);
  EXPECT_EQ(IEChooseFloat(false, 1.5, 2.5), 2.5);
}

}  // namespace
