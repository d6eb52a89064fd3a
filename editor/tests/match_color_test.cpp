// Colour matching: each channel of the target moved to the reference's
// integer mean and spread, in the exact arithmetic of the command.
#include "editor/enhance_forms.h"

#include "imaging/container/ie_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A bitmap of one row of pixels given as blue, green, red.
std::unique_ptr<TIEBitmap> Row(const std::vector<TRGB>& Pixels, int32_t Rows = 1) {
  auto b = std::make_unique<TIEBitmap>();
  EXPECT_TRUE(b->Allocate(int32_t(Pixels.size()), Rows, ie24RGB));
  for (int32_t y = 0; y < Rows; ++y)
    for (size_t x = 0; x < Pixels.size(); ++x) b->SetPixels_ie24RGB(int32_t(x), y, Pixels[x]);
  return b;
}

std::vector<TRGB> PixelsOf(TIEBitmap& B) {
  std::vector<TRGB> out;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) out.push_back(B.GetPixels_ie24RGB(x, y));
  return out;
}

TEST(MatchColor, ChannelsTakeTheReferencesMeanAndSpread) {
  const struct {
    const char* Case;
    std::vector<TRGB> Target;
    std::vector<TRGB> Reference;
    int32_t ReferenceRows;
    std::vector<TRGB> Want;
  } cases[] = {
      // Reference deviation 0: every pixel becomes its colour.
      {"flat reference", {{0, 50, 250}, {90, 10, 30}}, {{7, 80, 200}}, 3, {{7, 80, 200}, {7, 80, 200}}},
      // Target deviation 0 counts as 1: the reference mean everywhere
      // (means 10 and 30, deviation 10 in each channel).
      {"flat target", {{60, 60, 60}, {60, 60, 60}}, {{10, 10, 10}, {30, 30, 30}}, 1, {{20, 20, 20}, {20, 20, 20}}},
      // Target 0 and 100 (mean 50, deviation 50) onto 100 and 140 (mean 120,
      // deviation 20): 120 -/+ 20.
      {"spread scaled", {{0, 0, 0}, {100, 100, 100}}, {{100, 100, 100}, {140, 140, 140}}, 1,
       {{100, 100, 100}, {140, 140, 140}}},
      // Sizes differ: only the statistics meet. Truncation toward zero:
      // target 0, 1, 2 (mean 1, deviation trunc(sqrt(2/3)) = 0 -> 1).
      {"different sizes", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{10, 10, 10}, {14, 14, 14}}, 2,
       {{10, 10, 10}, {12, 12, 12}, {14, 14, 14}}},
  };
  for (const auto& c : cases) {
    auto target = Row(c.Target);
    auto reference = Row(c.Reference, c.ReferenceRows);
    TMatchColorForm::CorrectColor(target.get(), reference.get());
    const std::vector<TRGB> got = PixelsOf(*target);
    EXPECT_EQ(got, c.Want) << c.Case;
  }
}

TEST(MatchColor, ResultsPastTheEndsAreClampedNeverWrapped) {
  // The reference 0 and 255: mean 127, deviation 127. A target whose one
  // outlier lies two of its deviations out lands past the end of the scale.
  auto wide = Row({{0, 0, 0}, {255, 255, 255}});
  auto bright = Row({{0, 0, 0}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {250, 250, 250}});
  TMatchColorForm::CorrectColor(bright.get(), wide.get());
  EXPECT_EQ(bright->GetPixels_ie24RGB(4, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(bright->GetPixels_ie24RGB(0, 0), (TRGB{61, 61, 61}));
  auto dark = Row({{255, 255, 255}, {253, 253, 253}, {253, 253, 253}, {253, 253, 253}, {5, 5, 5}});
  TMatchColorForm::CorrectColor(dark.get(), wide.get());
  EXPECT_EQ(dark->GetPixels_ie24RGB(4, 0), (TRGB{0, 0, 0}));
}

}  // namespace
