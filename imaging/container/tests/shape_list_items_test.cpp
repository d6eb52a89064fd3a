// Shape picker items and the canvas helpers beside them, drawn into images.
#include "imaging/container/shape_list_items.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage White(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

TEST(ShapeListItems, LayoutOfAnItem) {
  const TIEListItemLayout l = ShapeListItemLayout(TRect{0, 0, 30, 20}, 10);
  EXPECT_EQ(l.Picture, (TRect{3, 3, 17, 17}));
  EXPECT_EQ(l.Caption.X, 22);
  EXPECT_EQ(l.Caption.Y, 5);
}

// Only the low byte of the opacity counts.
TEST(ShapeListItems, AlphaFillUsesTheLowByte) {
  for (const auto& [alpha, red] : std::initializer_list<std::pair<int, int>>{{255, 255}, {0, 0}, {256, 0}, {511, 255}}) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    TCanvas c(&img);
    AlphaFillRect(&c, TRect{0, 0, 4, 4}, clRed, alpha);
    EXPECT_EQ(qRed(img.pixel(1, 1)), red) << alpha;
  }
}

TEST(ShapeListItems, TilesCoverTheArea) {
  TBitmap tile(3, 2);
  tile.Canvas()->Brush()->Color = clBlue;
  tile.Canvas()->FillRect(TRect{0, 0, 3, 2});
  QImage img = White(8, 5);
  TCanvas c(&img);
  TileGraphic(&c, 8, 5, &tile);
  EXPECT_EQ(qBlue(img.pixel(7, 4)), 255);
  EXPECT_EQ(qRed(img.pixel(7, 4)), 0);
  TileGraphic(&c, 8, 5, nullptr);
}

// The shape lands inside the picture square; with no text nothing else
// changes colour.
TEST(ShapeListItems, ShapeItemDrawsInsideItsSquare) {
  for (const TIEShape s : {iesHeart, iesStar5, iesBalloon, iesCandy}) {
    QImage img = White(60, 40);
    TCanvas c(&img);
    c.Brush()->Color = clWhite;
    DrawShapeListItem(&c, TRect{0, 0, 60, 40}, true, s, clBlack, false);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool dark = qRed(img.pixel(x, y)) < 128;
        const bool inSquare = x >= 3 && x < 38 && y >= 3 && y < 38;
        (inSquare ? inside : outside) += dark;
      }
    EXPECT_GT(inside, 30) << s;
    EXPECT_EQ(outside, 0) << s;
  }
}

}  // namespace
