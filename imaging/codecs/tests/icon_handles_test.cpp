// Icons to bitmaps: the alpha of a 32-bit icon survives, a small picture in
// a 256-pixel canvas is refused or cropped as the mode says, and a file's
// type icon is found without opening the file (a FIFO would block).
#include "imaging/codecs/icon_handles.h"

#include "imaging/container/ie_bitmap.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QIcon IconOf(const QImage& Image) { return QIcon(QPixmap::fromImage(Image)); }

}  // namespace

TEST(IconHandles, AlphaOfA32BitIconIsKept) {
  QImage img(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) img.setPixel(x, y, qRgba(10 + x, 200 - y, 77, x == 0 ? 0 : 100 + 4 * x));
  TIEBitmap bmp;
  ASSERT_TRUE(IEIconToBitmap(IconOf(img), &bmp, 0, 32));
  ASSERT_EQ(bmp.Width(), 32);
  ASSERT_EQ(bmp.Height(), 32);
  EXPECT_EQ(bmp.PixelFormat(), ie24RGB);
  ASSERT_TRUE(bmp.HasAlphaChannel(false));
  struct TPoint {
    int X, Y;
  };
  for (const TPoint p : {TPoint{1, 0}, TPoint{31, 0}, TPoint{16, 5}, TPoint{5, 31}, TPoint{31, 31}}) {
    SCOPED_TRACE(p.X * 100 + p.Y);
    EXPECT_EQ(bmp.Alpha(p.X, p.Y), 100 + 4 * p.X);
    // A pixmap keeps its colours premultiplied: a step or two lost is rounding.
    const TRGB c = bmp.GetPixels_ie24RGB(p.X, p.Y);
    EXPECT_NEAR(int(c.r), 10 + p.X, 3);
    EXPECT_NEAR(int(c.g), 200 - p.Y, 3);
    EXPECT_NEAR(int(c.b), 77, 3);
  }
  // A fully transparent column stays transparent.
  EXPECT_EQ(bmp.Alpha(0, 12), 0);
}

TEST(IconHandles, SmallPictureInALargeCanvasByMode) {
  QImage canvas(256, 256, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  QPainter(&canvas).fillRect(0, 0, 48, 48, QColor(0, 128, 255));
  struct TCase {
    int Mode;
    bool Ok;
    int Side;
  };
  for (const TCase c : {TCase{0, true, 256}, TCase{1, false, 0}, TCase{2, true, 48}}) {
    SCOPED_TRACE(c.Mode);
    TIEBitmap bmp;
    EXPECT_EQ(IEIconToBitmap(IconOf(canvas), &bmp, c.Mode, 256), c.Ok);
    if (!c.Ok) continue;
    EXPECT_EQ(bmp.Width(), c.Side);
    EXPECT_EQ(bmp.Height(), c.Side);
    EXPECT_EQ(bmp.Alpha(10, 10), 255);
  }
  // A picture that fills its canvas is no small picture.
  QImage full(256, 256, QImage::Format_ARGB32);
  full.fill(QColor(1, 2, 3));
  TIEBitmap bmp;
  EXPECT_TRUE(IEIconToBitmap(IconOf(full), &bmp, 1, 256));
  EXPECT_EQ(bmp.Width(), 256);
}

TEST(IconHandles, RefusesWhatIsNoIcon) {
  TIEBitmap bmp;
  EXPECT_FALSE(IEIconToBitmap(QIcon(), &bmp, 0, 48));
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::red);
  EXPECT_FALSE(IEIconToBitmap(IconOf(img), &bmp, 0, 0));
  EXPECT_FALSE(IEIconToBitmap(IconOf(img), &bmp, 0, kIEMaxIconSide + 1));
  EXPECT_FALSE(IEIconToBitmap(IconOf(img), nullptr, 0, 16));
}

TEST(IconHandles, FileIconsComeByTypeWithoutOpeningTheFile) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Each returns (a FIFO opened for reading would wait for a writer for good)
  // and never gives a null icon.
  for (const QString& path : {fifo, dir.path(), dir.filePath(QStringLiteral("gone.jpg")),
                              dir.filePath(QStringLiteral("no extension"))}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(IEGetShellFileIcon(path).isNull());
    TIEBitmap bmp;
    if (IEFileIconToBitmap(path, &bmp, 32)) {
      EXPECT_EQ(bmp.Width(), 32);
      EXPECT_TRUE(bmp.HasAlphaChannel(false));
    }
  }
}
