// Line-end picker items drawn into images, and the picker combo boxes.
#include "imaging/container/line_end_items.h"

#include "imaging/pixel/ie_types.h"
#include "platform/graphics/colors.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage White(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

bool Is(const QImage& img, int x, int y, TColor c) {
  const TColor rgb = ColorToRGB(c);
  const QRgb p = img.pixel(x, y);
  return qRed(p) == int(rgb & 0xFF) && qGreen(p) == int((rgb >> 8) & 0xFF) && qBlue(p) == int((rgb >> 16) & 0xFF);
}

// The anti-aliased one-pixel line on row Y may share itself with the row
// above: some red shows on one of them.
bool RedLineAt(const QImage& img, int x, int y) {
  for (const int row : {y - 1, y}) {
    const QRgb p = img.pixel(x, row);
    if (qRed(p) > 200 && qGreen(p) < 160 && qBlue(p) < 160) return true;
  }
  return false;
}

// m = min(2h, w - 10); the line runs from Left + 6 to Left + m - 4 (or to
// Right - 6 without a caption), ends drawn around or ahead of their point
// stop short, and without AtEnd the line is turned round.
TEST(LineEndItems, LayoutOfAnItem) {
  struct Case {
    TIELineEndShape end;
    bool text, atEnd;
    int start, stop;
  };
  const Case cases[] = {
      {ieesCircle, true, true, 6, 26},     // 36 - 40 div 4
      {ieesDiamond, true, true, 6, 26},
      {ieesArrow, true, true, 6, 36},
      {ieesDecorative, true, true, 6, 20},  // Round(36 - 16)
      {ieesArrow, false, true, 6, 94},      // Right - 6
      {ieesArrow, true, false, 36, 6},
      {ieesCircle, true, false, 36, 16},
      {ieesDecorative, true, false, 36, 22},
  };
  for (const Case& c : cases) {
    const TIELineEndItemLayout l = LineEndListItemLayout(TRect{0, 0, 100, 20}, c.end, c.text, c.atEnd, 12);
    EXPECT_EQ(l.Start, c.start) << int(c.end) << c.text << c.atEnd;
    EXPECT_EQ(l.End, c.stop) << int(c.end) << c.text << c.atEnd;
    EXPECT_EQ(l.Y, 10);
    EXPECT_EQ(l.Size, 18);
    EXPECT_EQ(l.Caption.X, 44);
    EXPECT_EQ(l.Caption.Y, 4);
  }
  // A wide item is limited by its height, and an offset rectangle moves everything.
  const TIELineEndItemLayout l = LineEndListItemLayout(TRect{10, 5, 210, 15}, ieesArrow, true, true, 8);
  EXPECT_EQ(l.Start, 16);
  EXPECT_EQ(l.End, 26);  // m = 20
  EXPECT_EQ(l.Y, 10);
  EXPECT_EQ(l.Caption.X, 34);
  EXPECT_EQ(l.Caption.Y, 6);
}

TEST(LineEndItems, Captions) {
  const std::pair<TIELineEndShape, const char*> cases[] = {
      {ieesNone, "None"},       {ieesArrow, "Arrow"},
      {ieesCircle, "Circle"},   {ieesDiamond, "Diamond"},
      {ieesArrow2, "Arrow 2"},  {ieesReverseArrow, "Reverse Arrow"},
      {ieesBar, "Bar"},         {ieesDot, "Dot"},
      {ieesArrowBar, "Arrow + Bar"}, {ieesDecorative, "Decorative"},
  };
  for (const auto& [end, text] : cases) EXPECT_EQ(LineEndCaption(end), QString::fromLatin1(text)) << int(end);
  EXPECT_EQ(LineEndCaption(TIELineEndShape(kLineEndShapeCount)), QString());
}

// A circle end in a 100 x 20 item: the line in the line colour from 6, the
// circle filled around 26 and nothing beyond it; disabled, the fill turns grey.
TEST(LineEndItems, CircleItemDrawsLineAndEnd) {
  for (const bool enabled : {true, false}) {
    QImage img = White(100, 20);
    TCanvas c(&img);
    c.Brush()->Color = clWhite;
    DrawLineEndListItem(&c, TRect{0, 0, 100, 20}, enabled, ieesCircle, clRed, clBlue, false, true);
    // Without a caption the line runs to 94 and the circle sits at 84.
    EXPECT_TRUE(Is(img, 2, 10, clWhite));
    EXPECT_TRUE(RedLineAt(img, 20, 10)) << enabled;
    EXPECT_TRUE(Is(img, 84, 5, enabled ? clBlue : clGrayText)) << enabled;
    EXPECT_TRUE(Is(img, 84, 15, enabled ? clBlue : clGrayText)) << enabled;
    EXPECT_TRUE(Is(img, 97, 10, clWhite));
    EXPECT_TRUE(Is(img, 50, 3, clWhite));
  }
}

// Without AtEnd the end is on the left.
TEST(LineEndItems, TurnedItemEndsOnTheLeft) {
  QImage img = White(100, 20);
  TCanvas c(&img);
  c.Brush()->Color = clWhite;
  DrawLineEndListItem(&c, TRect{0, 0, 100, 20}, true, ieesCircle, clRed, clBlue, false, false);
  EXPECT_TRUE(Is(img, 16, 5, clBlue));
  EXPECT_TRUE(RedLineAt(img, 60, 10));
  EXPECT_TRUE(Is(img, 84, 5, clWhite));
}

// Every line end draws something at its end and nothing above the item's
// middle band far from it; ieesNone only the line.
TEST(LineEndItems, EveryEndDrawsNearItsPoint) {
  for (int e = 0; e < kLineEndShapeCount; ++e) {
    QImage img = White(100, 20);
    TCanvas c(&img);
    c.Brush()->Color = clWhite;
    DrawLineEndListItem(&c, TRect{0, 0, 100, 20}, true, TIELineEndShape(e), clBlack, clBlack, false, true);
    int offRow = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x)
        if (std::abs(y - 10) > 1 && qRed(img.pixel(x, y)) < 128) {
          ++offRow;
          EXPECT_GT(x, 60) << e << " at " << x << "," << y;
        }
    if (e == ieesNone)
      EXPECT_EQ(offRow, 0);
    else
      EXPECT_GT(offRow, 0) << e;
  }
}

TEST(PickerCombo, InitFillsNumbersAndRaisesItemHeight) {
  TComboBox box;
  box.SetItems({"a", "b"});
  InitOwnerDrawCombo(&box, 0);
  EXPECT_EQ(box.Items(), (QStringList{"a", "b"})) << "count 0 leaves the items";
  InitOwnerDrawCombo(&box, 3);
  EXPECT_EQ(box.Items(), (QStringList{"1", "2", "3"}));

  const int wanted = QFontMetrics(box.font()).height() + 2;
  box.SetItemHeight(1);
  InitOwnerDrawCombo(&box, 0);
  EXPECT_EQ(box.ItemHeight(), 1) << "not owner-drawn";
  box.SetStyle(csOwnerDrawFixed);
  InitOwnerDrawCombo(&box, 0);
  EXPECT_EQ(box.ItemHeight(), wanted);
  box.SetItemHeight(wanted + 7);
  InitOwnerDrawCombo(&box, 0);
  EXPECT_EQ(box.ItemHeight(), wanted + 7) << "never lowered";

  InitOwnerDrawCombo(&box, 70000);
  EXPECT_EQ(box.ItemCount(), 3) << "an absurd count is refused quietly";
  InitOwnerDrawCombo(nullptr, 3);
}

TEST(PickerCombo, EnsureCountAddsEmptyItems) {
  TComboBox box;
  box.SetItems({"a", "b"});
  EnsureComboItemCount(&box, 1);
  EXPECT_EQ(box.ItemCount(), 2);
  EnsureComboItemCount(&box, 4);
  EXPECT_EQ(box.Items(), (QStringList{"a", "b", "", ""}));
  try {
    EnsureComboItemCount(&box, 1 << 30);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Too many combo box items");
  }
  EXPECT_EQ(box.ItemCount(), 4);
}

}  // namespace
