// Dominant colour: the tally's tie order (bucket = key mod 262143, newest
// colour first within a bucket), 1-bit black against white, selections,
// exclusions, several colours and the empty and refused cases.
#include "imaging/container/dominant_color.h"

#include <gtest/gtest.h>

#include "imaging/container/multi_bitmap_services.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// Key R * 65536 + G * 256 + B as a pixel.
TRGB KeyRGB(uint32_t k) { return TRGB{uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16)}; }

// A row of pixels with the given keys.
void Row(TIEBitmap& b, std::initializer_list<uint32_t> keys) {
  b.Allocate(int32_t(keys.size()), 1, ie24RGB, 0.0);
  int32_t x = 0;
  for (uint32_t k : keys) b.SetPixels_ie24RGB(x++, 0, KeyRGB(k));
}

TEST(DominantColor, FlatImageAndTieOrder) {
  TIEBitmap flat(5, 4, ie24RGB, double(MakeTColor(10, 20, 30)));
  TColor c = 0;
  EXPECT_DOUBLE_EQ(TVazuzAdProc::CreateFromBitmap(&flat)->GetDominantColor(c), 100);
  EXPECT_EQ(c, MakeTColor(10, 20, 30));
  struct {
    std::initializer_list<uint32_t> Keys;
    uint32_t Winner;
  } cases[] = {
      {{262140, 5}, 5},                             // bucket 5 comes before bucket 262140
      {{5, 262140}, 5},                             // whatever the scan order
      {{1, 262144}, 262144},                        // one bucket: the colour met later heads the chain
      {{262144, 1}, 1},      {{7, 9, 9, 7, 7}, 7},  // a strict majority wins anyway
  };
  for (const auto& t : cases) {
    TIEBitmap b;
    Row(b, t.Keys);
    TRGB rgb{};
    const double share = TVazuzAdProc::CreateFromBitmap(&b)->GetDominantColor(rgb);
    uint32_t n = 0;
    for (uint32_t k : t.Keys) n += k == t.Winner;
    EXPECT_EQ(rgb, KeyRGB(t.Winner)) << *t.Keys.begin();
    EXPECT_DOUBLE_EQ(share, double(n) / double(t.Keys.size()) * 100);
  }
  // 0 and 262143 tie at 2 each; bucket 0 visits 262143 (newest) first.
  TIEBitmap b;
  Row(b, {0, 262143, 262143, 0});
  TRGB rgb{};
  TVazuzAdProc::CreateFromBitmap(&b)->GetDominantColor(rgb);
  EXPECT_EQ(rgb, KeyRGB(262143));
}

TEST(DominantColor, OneBitImages) {
  struct {
    int32_t White;  // of 4 pixels
    TColor Color;
    double Share;
  } cases[] = {{2, 0xFFFFFF, 50}, {1, 0, 75}, {3, 0xFFFFFF, 75}, {0, 0, 100}};
  for (const auto& t : cases) {
    TIEBitmap b(4, 1, ie1g, 0.0);
    for (int32_t x = 0; x < t.White; ++x) b.SetPixels_ie1g(x, 0, true);
    TColor c = 123;
    EXPECT_DOUBLE_EQ(TVazuzAdProc::CreateFromBitmap(&b)->GetDominantColor(c), t.Share) << t.White;
    EXPECT_EQ(c, t.Color) << t.White;
  }
}

TEST(DominantColor, SelectionCountsItsWholeBoundingRectangle) {
  TFakeView view;
  view.Image.Allocate(6, 1, ie24RGB, double(TColor(0x0000FF)));
  for (int32_t x = 2; x < 5; ++x) view.Image.SetPixels_ie24RGB(x, 0, TRGB{0, 255, 0});
  // Mask: pixels 1 and 4 only; the bounding rectangle 1..4 counts whole.
  view.Select(1, 0, 4, 0);
  view.Mask.SetPixel(2, 0, 0);
  view.Mask.SetPixel(3, 0, 0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  TColor c = 0;
  EXPECT_DOUBLE_EQ(proc.GetDominantColor(c), 75);
  EXPECT_EQ(c, TColor(0x00FF00));
  EXPECT_EQ(proc.UndoCount(), 0);
}

TEST(DominantColor, ExclusionsAndSeveralColours) {
  // 6 white, 3 red, 2 green, 1 blue.
  TIEBitmap b(12, 1, ie24RGB, double(TColor(0xFFFFFF)));
  for (int32_t x = 6; x < 9; ++x) b.SetPixels_ie24RGB(x, 0, TRGB{0, 0, 200});
  for (int32_t x = 9; x < 11; ++x) b.SetPixels_ie24RGB(x, 0, TRGB{0, 150, 0});
  b.SetPixels_ie24RGB(11, 0, TRGB{100, 0, 0});
  auto proc = TVazuzAdProc::CreateFromBitmap(&b);
  TColor plain = 0, none = 0, skip = 0;
  const double s1 = proc->GetDominantColor(plain);
  EXPECT_DOUBLE_EQ(proc->GetDominantColor(none, {}), s1);
  EXPECT_EQ(none, plain);
  EXPECT_DOUBLE_EQ(proc->GetDominantColor(skip, {TColor(0xFFFFFF)}), 25);
  EXPECT_EQ(skip, MakeTColor(200, 0, 0));
  TColor all = 77;
  EXPECT_EQ(
      proc->GetDominantColor(all, {0xFFFFFF, MakeTColor(200, 0, 0), MakeTColor(0, 150, 0), MakeTColor(0, 0, 100)}), -1);
  EXPECT_EQ(all, TColor(0));

  std::vector<TColor> list(6, 0x123456);
  EXPECT_EQ(proc->GetDominantColor(list, 6, -1, -1), 4);
  EXPECT_EQ(list, (std::vector<TColor>{0xFFFFFF, MakeTColor(200, 0, 0), MakeTColor(0, 150, 0), MakeTColor(0, 0, 100),
                                       clNone, clNone}));
  // Lighter than 200 skips white; darker than 60 skips the blue (lightness 50).
  std::vector<TColor> two(2, 0x123456);
  EXPECT_EQ(proc->GetDominantColor(two, 2, 200, 60), 2);
  EXPECT_EQ(two, (std::vector<TColor>{MakeTColor(200, 0, 0), MakeTColor(0, 150, 0)}));
  // A colour already in the caller's array is skipped.
  std::vector<TColor> pre{0x123456, 0x123456, 0xFFFFFF};
  EXPECT_EQ(proc->GetDominantColor(pre, 2, -1, -1), 2);
  EXPECT_EQ(pre[0], MakeTColor(200, 0, 0));
  EXPECT_EQ(pre[1], MakeTColor(0, 150, 0));
  std::vector<TColor> zero(1, 5);
  EXPECT_EQ(proc->GetDominantColor(zero, 0, -1, -1), 0);
  EXPECT_EQ(zero[0], TColor(5));
}

TEST(DominantColor, EmptyAndRefusedImages) {
  TIEBitmap empty;
  empty.Allocate(0, 0, ie24RGB, 0.0);
  auto p = TVazuzAdProc::CreateFromBitmap(&empty);
  TColor c = 42;
  EXPECT_EQ(p->GetDominantColor(c), -1);
  EXPECT_EQ(c, TColor(42));
  std::vector<TColor> list(2, 9);
  EXPECT_EQ(p->GetDominantColor(list, 2, -1, -1), 0);
  EXPECT_EQ(list[0], TColor(9));
  // An object of its own (an empty bitmap) finds nothing either.
  TVazuzAdProc none;
  EXPECT_EQ(none.GetDominantColor(c), -1);
  // A format the analysis does not take, without conversion: -1, untouched.
  TIEBitmap grey(2, 2, ie8g, 0.0);
  auto pg = TVazuzAdProc::CreateFromBitmap(&grey);
  pg->SetAutoConvertFormat(false);
  EXPECT_EQ(pg->GetDominantColor(c), -1);
  EXPECT_EQ(c, TColor(42));
  EXPECT_EQ(pg->GetDominantColor(list, 2, -1, -1), -1);
  EXPECT_EQ(list[0], TColor(9));
}

TEST(DominantColor, ContainerHookCountsLikeTheEngine) {
  TRGB c{};
  TIEBitmap b;
  Row(b, {1, 262144});
  EXPECT_DOUBLE_EQ(IEDominantColorOfBitmap(&b, c), 50);
  EXPECT_EQ(c, KeyRGB(262144));
  TIEBitmap g(3, 1, ie8g, 0.0);
  g.SetPixels_ie8(2, 0, 200);
  EXPECT_NEAR(IEDominantColorOfBitmap(&g, c), 200.0 / 3, 1e-9);
  EXPECT_EQ(c, (TRGB{0, 0, 0}));
  TIEBitmap e;
  EXPECT_EQ(IEDominantColorOfBitmap(&e, c), -1);
}

}  // namespace
