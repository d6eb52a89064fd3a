// Magic wand: the connected region and the colour selection as masks, the
// outline polygon of the region, sampled seed colours, and a region far too
// large for any recursive fill.
#include "imaging/processing/analysis/magic_wand.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

// An image drawn as text: each character a colour ('.' black, '#' white,
// 'r' red, 'g' green, digits grey levels 10 x digit).
std::unique_ptr<TIEBitmap> Drawn(const std::vector<std::string>& rows, TIEPixelFormat f = ie24RGB) {
  auto b = std::make_unique<TIEBitmap>();
  const int32_t w = int32_t(rows[0].size()), h = int32_t(rows.size());
  b->Allocate(w, h, ie24RGB, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const char c = rows[size_t(y)][size_t(x)];
      TRGB v{};
      if (c == '#') v = TRGB{255, 255, 255};
      if (c == 'r') v = TRGB{0, 0, 255};
      if (c == 'g') v = TRGB{0, 255, 0};
      if (c >= '0' && c <= '9') v = TRGB{uint8_t(10 * (c - '0')), uint8_t(10 * (c - '0')), uint8_t(10 * (c - '0'))};
      b->SetPixels_ie24RGB(x, y, v);
    }
  if (f != ie24RGB) b->SetPixelFormat(f);
  return b;
}

std::unique_ptr<TIEMask> MaskFor(TIEBitmap& b) {
  auto m = std::make_unique<TIEMask>();
  m->AllocateBits(b.Width(), b.Height(), 1, 0, true);
  return m;
}

std::vector<std::string> Picture(TIEMask& m) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < m.Height(); ++y) {
    std::string r;
    for (int32_t x = 0; x < m.Width(); ++x) r += m.GetPixel(x, y) ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

using TPoints = std::vector<TPoint>;

// The outline of a filled rectangle: every corner listed twice, because the
// trace reaches each corner by a diagonal step.
TPoints RectOutline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {{x1, y1}, {x2, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y2}, {x1, y1}};
}

TEST(MagicWand, SeedOutsideTheImageChangesNothing) {
  auto b = Drawn({"...", "..."});
  for (TPoint seed : {TPoint{-1, 0}, TPoint{3, 0}, TPoint{0, 2}, TPoint{0, -1}}) {
    auto m = MaskFor(*b);
    IEFloodFillMask(b.get(), seed.X, seed.Y, false, 255, m.get(), 255, 0);
    IESelectColorMask(b.get(), seed.X, seed.Y, 255, m.get(), 255, 0);
    EXPECT_TRUE(m->IsEmpty());
    EXPECT_EQ(Picture(*m), (std::vector<std::string>{"...", "..."}));
    EXPECT_TRUE(IEMagicWandOutline(b.get(), seed.X, seed.Y, false, 255, 0, false).empty());
  }
}

TEST(MagicWand, RegionsJoinAtEdgesNotAtCorners) {
  const std::vector<std::string> image = {
      "##....",
      "##....",
      "..##..",
      "..##.#",
      ".....#",
  };
  struct Case {
    const char* Name;
    TIEPixelFormat Format;
    bool Global;
    bool MaxFilter;
    std::vector<std::string> Expected;
  } cases[] = {
      {"connected", ie24RGB, false, false, {"##....", "##....", "......", "......", "......"}},
      {"connected, 8-bit grey", ie8g, false, false, {"##....", "##....", "......", "......", "......"}},
      {"every matching pixel", ie24RGB, true, false, {"##....", "##....", "..##..", "..##.#", ".....#"}},
      {"grown by one pixel", ie24RGB, false, true, {"###...", "###...", "###...", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto b = Drawn(image, c.Format);
    auto m = MaskFor(*b);
    if (c.Global)
      IESelectColorMask(b.get(), 0, 0, 0, m.get(), 255, 0);
    else
      IEFloodFillMask(b.get(), 0, 0, c.MaxFilter, 0, m.get(), 255, 0);
    EXPECT_EQ(Picture(*m), c.Expected);
  }
}

TEST(MagicWand, ToleranceBoundsEveryChannel) {
  // Grey levels 30, 40, 50 ... from the seed's 30.
  auto b = Drawn({"3456789"});
  struct Case {
    int32_t Tolerance;
    const char* Expected;
  } cases[] = {{0, "#......"}, {9, "#......"}, {10, "##....."}, {25, "###...."}, {60, "#######"}};
  for (const Case& c : cases) {
    auto m = MaskFor(*b);
    IEFloodFillMask(b.get(), 0, 0, false, c.Tolerance, m.get(), 1, 0);
    EXPECT_EQ(Picture(*m)[0], c.Expected) << c.Tolerance;
  }
  // One channel out of range is enough to stop the region.
  auto rg = Drawn({"rrg"});
  auto m = MaskFor(*rg);
  IEFloodFillMask(rg.get(), 0, 0, false, 254, m.get(), 1, 0);
  EXPECT_EQ(Picture(*m)[0], "##.");
}

TEST(MagicWand, SampledSeedColourAveragesTheDisc) {
  // SampleSize 3: all nine pixels of the square; a 90 among eight 0s gives 10.
  auto b3 = Drawn({
      ".....",
      ".9...",
      ".....",
      ".....",
  });
  for (int32_t tolerance : {9, 10}) {
    auto m = MaskFor(*b3);
    IEFloodFillMask(b3.get(), 2, 2, false, tolerance, m.get(), 1, 3);
    // With the sampled colour 10 the black pixels match only from 10 on;
    // the seed itself is one of them.
    EXPECT_EQ(m->IsEmpty(), tolerance < 10) << tolerance;
  }
  // SampleSize 5 leaves the four corners of the 5 x 5 square out: bright
  // corners do not move the sampled colour off black.
  auto b5 = Drawn({
      "9...9",
      ".....",
      ".....",
      ".....",
      "9...9",
  });
  auto m = MaskFor(*b5);
  IEFloodFillMask(b5.get(), 2, 2, false, 0, m.get(), 1, 5);
  EXPECT_EQ(Picture(*m), (std::vector<std::string>{".###.", "#####", "#####", "#####", ".###."}));
}

TEST(MagicWand, OutlineRunsAlongPixelCorners) {
  struct Case {
    const char* Name;
    std::vector<std::string> Image;
    TPoint Seed;
    bool MaxFilter;
    TPoints Expected;
  } cases[] = {
      {"a uniform image", {"....", "....", "...."}, {1, 1}, false, RectOutline(0, 0, 4, 3)},
      {"a single pixel", {"#.", ".."}, {0, 0}, false, RectOutline(0, 0, 1, 1)},
      {"a rectangle inside the image", {"......", "..###.", "..###.", "......"}, {3, 2}, false,
       RectOutline(2, 1, 5, 3)},
      // The grown region stays within the bounding box of the region.
      {"a rectangle grown", {"......", "..###.", "..###.", "......"}, {3, 2}, true, RectOutline(2, 1, 5, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto b = Drawn(c.Image);
    EXPECT_EQ(IEMagicWandOutline(b.get(), c.Seed.X, c.Seed.Y, c.MaxFilter, 0, 0, false), c.Expected);
  }
  // An L: a vertex at every turn, the inner corner included.
  auto l = Drawn({"#.", "##"});
  const TPoints outline = IEMagicWandOutline(l.get(), 0, 0, false, 0, 0, false);
  ASSERT_FALSE(outline.empty());
  for (TPoint corner : {TPoint{0, 0}, TPoint{1, 0}, TPoint{1, 1}, TPoint{2, 1}, TPoint{2, 2}, TPoint{0, 2}})
    EXPECT_NE(std::find(outline.begin(), outline.end(), corner), outline.end()) << corner.X << "," << corner.Y;
  for (TPoint p : outline) {
    EXPECT_TRUE(p.X >= 0 && p.X <= 2 && p.Y >= 0 && p.Y <= 2);
    EXPECT_FALSE(p.X == 2 && p.Y == 0) << "the missing pixel's corner is not on the outline";
  }
}

TEST(MagicWand, OutlineCanRequireTheSeedsAlpha) {
  auto b = Drawn({"....", "....", "...."});
  TIEBitmap* alpha = b->EnsureAlphaChannel();
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 2; x < 4; ++x) alpha->SetPixels_ie8(x, y, 0);
  alpha->SetFull(false);
  EXPECT_EQ(IEMagicWandOutline(b.get(), 0, 0, false, 10, 0, true), RectOutline(0, 0, 2, 3));
  EXPECT_EQ(IEMagicWandOutline(b.get(), 0, 0, false, 10, 0, false), RectOutline(0, 0, 4, 3));
  // A sampled seed counts as opaque: from the transparent side nothing is
  // found, since the seed itself does not pass.
  EXPECT_EQ(IEMagicWandOutline(b.get(), 1, 1, false, 10, 3, true), RectOutline(0, 0, 2, 3));
  EXPECT_TRUE(IEMagicWandOutline(b.get(), 3, 1, false, 10, 3, true).empty());
}

// A 10000 x 10000 1-bit image whose free pixels form one serpentine
// corridor: a recursive fill would need a frame per pixel.
TEST(MagicWand, HugeSerpentineFillsWithoutRecursion) {
  const int32_t n = 10000;
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(n, n, ie1g, 0));
  int64_t walls = 0;
  // A wall on every fourth row, open at alternate ends.
  for (int32_t y = 3; y < n; y += 4) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    std::fill(row, row + (n + 7) / 8, uint8_t(0xFF));
    const int32_t gap = (y / 4) % 2 ? 0 : n - 1;
    row[gap >> 3] &= uint8_t(~(0x80u >> (gap & 7)));
    walls += n - 1;
  }
  b.UnmapAllRows();
  TIEMask m;
  m.AllocateBits(n, n, 1, 0, true);
  IEFloodFillMask(&b, 5, 0, false, 0, &m, 255, 0);
  int64_t selected = 0;
  for (int32_t y = 0; y < n; ++y) {
    const uint8_t* row = m.GetScanline(y);
    for (int32_t i = 0; i < n / 8; ++i) selected += std::popcount(row[i]);
  }
  EXPECT_EQ(selected, int64_t(n) * n - walls);
  EXPECT_EQ(m.X1(), 0);
  EXPECT_EQ(m.Y2(), n - 1);
}

}  // namespace
