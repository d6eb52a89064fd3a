// Field morphing frames: still lines, a pure translation, the frame count
// and the refusals.
#include "imaging/processing/geometry/field_morph.h"

#include <gtest/gtest.h>

#include "imaging/processing/tests/processing_test_support.h"

namespace {

using namespace proc_test;

TEST(MorphFrames, StillLinesAndTranslation) {
  TIEBitmap src;
  FillPattern(src, 40, 30, 6);
  // Identical source and destination lines: every frame is the source.
  {
    std::vector<std::unique_ptr<TIEBitmap>> frames;
    const std::vector<TRect> lines{{5, 5, 30, 8}, {10, 25, 12, 3}};
    IEMorphFrames(&src, lines, lines, 2, 4, frames);
    ASSERT_EQ(frames.size(), 3u);
    for (auto& f : frames) EXPECT_EQ(AllBytes(*f), AllBytes(src));
  }
  // One line moved 8 pixels right and 4 down: frame j is the source moved
  // by j / Steps of that, the border repeated where the shift reaches out.
  {
    std::vector<std::unique_ptr<TIEBitmap>> frames;
    IEMorphFrames(&src, {{5, 10, 25, 14}}, {{13, 14, 33, 18}}, 1, 4, frames);
    ASSERT_EQ(frames.size(), 3u);
    for (int32_t j = 1; j <= 3; ++j) {
      const int32_t sx = 2 * j, sy = j;
      TIEBitmap& f = *frames[size_t(j - 1)];
      ASSERT_EQ(f.PixelFormat(), ie24RGB);
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
          ASSERT_EQ(f.GetPixels_ie24RGB(x, y), src.GetPixels_ie24RGB(std::max(x - sx, 0), std::max(y - sy, 0)))
              << "frame " << j << " at " << x << "," << y;
    }
  }
  // Steps 1 (or less) appends nothing, Steps 2 one frame half way.
  std::vector<std::unique_ptr<TIEBitmap>> frames;
  IEMorphFrames(&src, {{5, 10, 25, 10}}, {{15, 10, 35, 10}}, 1, 1, frames);
  IEMorphFrames(&src, {{5, 10, 25, 10}}, {{15, 10, 35, 10}}, 1, -5, frames);
  EXPECT_TRUE(frames.empty());
  IEMorphFrames(&src, {{5, 10, 25, 10}}, {{15, 10, 35, 10}}, 1, 2, frames);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->GetPixels_ie24RGB(20, 12), src.GetPixels_ie24RGB(15, 12));
  // A line that shrinks to a point half way weighs nothing there: with no
  // other line the frame is the source.
  frames.clear();
  IEMorphFrames(&src, {{5, 10, 25, 10}}, {{25, 10, 5, 10}}, 1, 2, frames);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(AllBytes(*frames[0]), AllBytes(src));
}

TEST(MorphFrames, Refusals) {
  TIEBitmap src;
  FillPattern(src, 10, 10);
  TIEBitmap grey(10, 10, ie8g, 0.0);
  const std::vector<TRect> one{{1, 1, 5, 5}};
  const std::vector<TRect> many(101, TRect{1, 1, 5, 5});
  const struct {
    TIEBitmap* Image;
    std::vector<TRect> Src, Dst;
    int32_t Count;
    const char* Message;
  } cases[] = {
      {&grey, one, one, 1, "Morphing needs a 24-bit image"},
      {nullptr, one, one, 1, "Morphing needs a 24-bit image"},
      {&src, many, many, 101, "Invalid number of morph lines"},
      {&src, one, one, -1, "Invalid number of morph lines"},
      {&src, one, one, 2, "Invalid number of morph lines"},
      {&src, {{3, 3, 3, 3}}, one, 1, "A morph line has no length"},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<TIEBitmap>> frames;
    try {
      IEMorphFrames(c.Image, c.Src, c.Dst, c.Count, 3, frames);
      ADD_FAILURE() << c.Message;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_TRUE(frames.empty()) << c.Message;
  }
}

}  // namespace
