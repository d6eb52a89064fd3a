// The histogram box: the counts of an attached image per channel, the
// scale of the channels shown, and painting every style.
#include "imaging/view/histogram_box.h"

#include "imaging/container/ie_bitmap.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

namespace {

// W x 2 pixels: the top row Top, the bottom row Bottom (blue, green, red).
std::unique_ptr<TIEBitmap> TwoRows(int W, TRGB Top, TRGB Bottom) {
  auto b = std::make_unique<TIEBitmap>();
  EXPECT_TRUE(b->Allocate(W, 2, ie24RGB));
  for (int y = 0; y < 2; ++y) {
    auto* row = static_cast<TRGB*>(b->Scanline(y));
    for (int x = 0; x < W; ++x) row[x] = y == 0 ? Top : Bottom;
  }
  return b;
}

TEST(HistogramBox, CountsEachChannelOfTheAttachedImage) {
  THistogramBox box;
  auto bitmap = TwoRows(5, TRGB{30, 20, 10}, TRGB{200, 200, 200});
  box.AttachBitmap(bitmap.get());
  const TIEHistogram& h = box.Histogram();
  ASSERT_EQ(h.size(), 256u);
  EXPECT_EQ(h[10].R, 5);
  EXPECT_EQ(h[20].G, 5);
  EXPECT_EQ(h[30].B, 5);
  EXPECT_EQ(h[200].R, 5);
  EXPECT_EQ(h[200].Gray, 5);
  int64_t grey = 0;
  for (const THistogramItem& i : h) grey += i.Gray;
  EXPECT_EQ(grey, 10);

  struct TCase {
    THistogramKind Kind;
    int64_t Maximum;
  } cases[] = {{{hkRed}, 5}, {{hkGray, hkRed, hkGreen, hkBlue}, 5}, {{}, 0}};
  for (const TCase& c : cases) {
    box.SetHistogramKind(c.Kind);
    EXPECT_EQ(box.ShownMaximum(), c.Maximum);
  }
  // A new image replaces the counts; no image clears them.
  box.SetHistogramKind({hkRed});
  auto wide = TwoRows(40, TRGB{0, 0, 7}, TRGB{0, 0, 7});
  box.AttachBitmap(wide.get());
  EXPECT_EQ(box.Histogram()[7].R, 80);
  EXPECT_EQ(box.Histogram()[10].R, 0);
  box.AttachBitmap(nullptr);
  EXPECT_EQ(box.ShownMaximum(), 0);
}

TEST(HistogramBox, PaintsEveryStyleInTheChannelColours) {
  THistogramBox box;
  box.resize(300, 120);
  auto bitmap = TwoRows(8, TRGB{0, 0, 128}, TRGB{0, 0, 128});
  box.AttachBitmap(bitmap.get());
  box.SetHistogramKind({hkRed});
  for (THistogramBoxStyle style : {hsBars, hsLines, hsFilledLines}) {
    box.SetHistogramStyle(style);
    const QImage shot = box.grab().toImage();
    // Some pixel near the middle of the plot is drawn in red.
    bool red = false;
    for (int y = 0; y < shot.height() && !red; ++y)
      for (int x = 140; x < 160 && !red; ++x) {
        const QColor c = shot.pixelColor(x, y);
        red = c.red() > 150 && c.green() < 100 && c.blue() < 100;
      }
    EXPECT_TRUE(red) << int(style);
  }
}

}  // namespace
