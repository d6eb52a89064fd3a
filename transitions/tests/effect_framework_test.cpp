// The frame renderer, the regions, the block transfers and the pixel
// routines, checked against plain per-pixel reckonings of the same rules.
#include "transitions/effect_framework.h"

#include <gtest/gtest.h>

#include <QPolygon>

#include <random>
#include <set>

namespace {

// A W x H 32-bit bitmap whose every pixel tells where it came from: the
// picture's tag in the top byte, then x and y.
std::unique_ptr<TBitmap> Tagged(int32_t W, int32_t H, uint8_t Tag) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint32_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < W; ++x) row[x] = (uint32_t(Tag) << 24) | (uint32_t(x & 0xFFF) << 12) | uint32_t(y & 0xFFF);
  }
  return b;
}

// A 32-bit bitmap of that size, for a frame to be drawn into.
void Blank(TBitmap& B, int32_t W, int32_t H) {
  B.SetPixelFormat(pf32bit);
  B.SetSize(W, H);
}

uint32_t PixelAt(const TBitmap& B, int32_t X, int32_t Y) { return static_cast<const uint32_t*>(B.ScanLine(Y))[X]; }

// Whether two regions hold the same pixels (however each is cut into bands).
bool SameRegion(const QRegion& A, const QRegion& B) { return A.xored(B).isEmpty(); }

bool SamePixels(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t y = 0; y < A.Height(); ++y)
    if (std::memcmp(A.ScanLine(y), B.ScanLine(y), size_t(A.Width()) * 4) != 0) return false;
  return true;
}

TEST(ProgressInPixels, TheLongerSideCarriesThePercentage) {
  struct Case {
    int32_t W, H, Progress, X, Y;
  } cases[] = {{300, 200, 50, 150, 100}, {200, 300, 50, 100, 150}, {256, 256, 33, 84, 84},
               {400, 300, 99, 396, 297}, {1, 1, 50, 1, 1},         {0, 0, 50, 0, 0}};
  for (const Case& c : cases) {
    int32_t x = -1, y = -1;
    ProgressInPixels(c.W, c.H, c.Progress, x, y);
    EXPECT_EQ(x, c.X) << c.W << "x" << c.H << " at " << c.Progress;
    EXPECT_EQ(y, c.Y) << c.W << "x" << c.H << " at " << c.Progress;
  }
}

// Every style the table holds: 0 shows exactly the old picture, 100 exactly
// the new one, and no progress in between reads or writes outside the
// bitmaps, down to a single pixel and a single row or column.
TEST(RenderFrame, EveryStyleStartsOldEndsNewAndStaysInside) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {33, 17}, {64, 48}};
  for (auto [w, h] : sizes) {
    auto old = Tagged(w, h, 1), pic = Tagged(w, h, 2);
    for (TShowStyle style = 0; style <= kTransitionStyleCount; ++style) {
      if (style > 0) {
        ASSERT_NE(TVEffects()[size_t(style - 1)].Proc, nullptr) << "style " << style;
        ASSERT_STRNE(TVEffects()[size_t(style - 1)].Name, "") << "style " << style;
      }
      TEffectContext context;
      TBitmap display;
      Blank(display, w, h);
      RenderTransitionFrame(context, &display, pic.get(), old.get(), style, 0, {});
      EXPECT_TRUE(SamePixels(display, *old)) << "style " << style << " at 0, " << w << "x" << h;
      RenderTransitionFrame(context, &display, pic.get(), old.get(), style, 100, {});
      EXPECT_TRUE(SamePixels(display, *pic)) << "style " << style << " at 100, " << w << "x" << h;
      for (TPercent p : {1, 13, 50, 87, 99}) RenderTransitionFrame(context, &display, pic.get(), old.get(), style, p, {});
    }
  }
}

TEST(RenderFrame, HooksRunInOrderAndStyleZeroWithoutDrawingKeepsTheOldPicture) {
  auto old = Tagged(8, 8, 1), pic = Tagged(8, 8, 2);
  TBitmap display;
  Blank(display, 8, 8);
  TEffectContext context;
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 0, 60, {});
  EXPECT_TRUE(SamePixels(display, *old));

  std::string order;
  TFrameHooks hooks;
  hooks.BeforeNewFrame = [&](TBitmap*, TBitmap* Screen) {
    order += "B";
    EXPECT_TRUE(SamePixels(*Screen, *old)) << "a frame starts from the old picture";
  };
  hooks.CustomDraw = [&](TBitmap* Picture, TBitmap* Screen) {
    order += "C";
    CopyBlock(Screen, 0, 0, 4, 8, Picture, 0, 0);
  };
  hooks.AfterNewFrame = [&](TBitmap*, TBitmap*) { order += "A"; };
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 0, 60, hooks);
  EXPECT_EQ(order, "BCA");
  EXPECT_EQ(PixelAt(display, 3, 5), PixelAt(*pic, 3, 5));
  EXPECT_EQ(PixelAt(display, 4, 5), PixelAt(*old, 4, 5));
  order.clear();
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 0, 100, hooks);
  EXPECT_EQ(order, "BA") << "at 100 the picture is copied, not drawn by the application";
}

// A style drawn through a region alone, or one that draws its whole frame,
// has its frame written in one pass, each pixel from one picture or the
// other: the same frame as the old picture copied in first and the style's
// procedure drawn over it, for every such style (the generator standing at
// the same place for both), on a landscape and a portrait pair of odd
// sides.
TEST(RenderFrame, OnePassStylesAsOverTheOldPicture) {
  int32_t regionStyles = 0, frameStyles = 0;
  for (auto [w, h] : {std::pair{61, 41}, std::pair{40, 57}}) {
    auto old = Tagged(w, h, 1), pic = Tagged(w, h, 2);
    for (TShowStyle style = 1; style <= kTransitionStyleCount; ++style) {
      const TEffect& effect = TVEffects()[size_t(style - 1)];
      if (effect.Region == nullptr && effect.Frame == nullptr) continue;
      regionStyles += effect.Region != nullptr;
      frameStyles += effect.Frame != nullptr;
      for (TPercent p : {1, 13, 41, 50, 51, 59, 87, 99}) {
        TEffectContext onePass, overOld;
        onePass.PictureSeed = overOld.PictureSeed = onePass.Random.Seed = overOld.Random.Seed = 0x5EED;
        TBitmap display, expected;
        Blank(display, w, h);
        Blank(expected, w, h);
        RenderTransitionFrame(onePass, &display, pic.get(), old.get(), style, p, {});
        int32_t x = 0, y = 0;
        ProgressInPixels(w, h, p, x, y);
        CopyBlock(&expected, 0, 0, w, h, old.get(), 0, 0);
        effect.Proc(overOld, &expected, pic.get(), w, h, x, y, p);
        EXPECT_TRUE(SamePixels(display, expected)) << "style " << style << " at " << p << ", " << w << "x" << h;
        EXPECT_EQ(onePass.Random.Seed, overOld.Random.Seed) << "style " << style << " at " << p;
      }
    }
  }
  EXPECT_GT(regionStyles, 0) << "no style is drawn through a region alone";
  EXPECT_GT(frameStyles, 0) << "no style draws its whole frame";
}

// The frame drawn over the one before it (only what changes sides written)
// is the frame drawn afresh, for every style drawn through a region alone,
// with the progress running forwards, back and jumping, on a landscape and
// a portrait pair of odd sides.
TEST(RenderFrame, AFrameDrawnOverTheOneBeforeIsTheFrameDrawnAfresh) {
  for (auto [w, h] : {std::pair{61, 41}, std::pair{40, 57}}) {
    auto old = Tagged(w, h, 1), pic = Tagged(w, h, 2);
    for (TShowStyle style = 1; style <= kTransitionStyleCount; ++style) {
      if (TVEffects()[size_t(style - 1)].Region == nullptr) continue;
      TEffectContext kept;
      kept.PictureSeed = kept.Random.Seed = 0x5EED;
      TBitmap display;
      Blank(display, w, h);
      for (TPercent p : {1, 2, 13, 41, 50, 51, 59, 87, 99, 60, 20, 3, 98}) {
        TEffectContext fresh;
        fresh.PictureSeed = kept.PictureSeed;
        fresh.Random = kept.Random;
        TBitmap expected;
        Blank(expected, w, h);
        RenderTransitionFrame(fresh, &expected, pic.get(), old.get(), style, p, {});
        RenderTransitionFrame(kept, &display, pic.get(), old.get(), style, p, {});
        ASSERT_TRUE(SamePixels(display, expected)) << "style " << style << " at " << p << ", " << w << "x" << h;
      }
    }
  }
}

// What a frame drawn over the one before must not take for that frame: a
// hook's drawing on it, another display, a display or an old picture
// changed in between (and forgotten), another style; each next frame the
// same as drawn afresh.
TEST(RenderFrame, AFrameDrawnOverAnotherIsDrawnWhole) {
  constexpr int32_t w = 53, h = 37;
  constexpr TShowStyle kCurved = 58, kBars = 60, kShred = 101;
  struct Case {
    const char* What;
    TShowStyle First, Next;
    bool Hook, OtherDisplay, ChangeDisplay, ChangeOld;
  } cases[] = {
      {"a hook drew on the frame", kCurved, kCurved, true, false, false, false},
      {"another display", kBars, kBars, false, true, false, false},
      {"the display written and forgotten", kShred, kShred, false, false, true, false},
      {"the old picture changed and forgotten", kCurved, kCurved, false, false, false, true},
      {"another style", kCurved, kBars, false, false, false, false},
  };
  for (const Case& c : cases) {
    auto old = Tagged(w, h, 1), pic = Tagged(w, h, 2);
    TEffectContext context;
    TBitmap display, other;
    Blank(display, w, h);
    Blank(other, w, h);
    CopyBlock(&other, 0, 0, w, h, pic.get(), 0, 0);
    TFrameHooks hooks;
    if (c.Hook)
      hooks.AfterNewFrame = [](TBitmap*, TBitmap* Screen) {
        for (int32_t y = 0; y < Screen->Height(); ++y) static_cast<uint32_t*>(Screen->ScanLine(y))[0] = 0xABCDEF;
      };
    RenderTransitionFrame(context, &display, pic.get(), old.get(), c.First, 40, hooks);
    if (c.ChangeDisplay) CopyBlock(&display, 0, 0, w, h, pic.get(), 0, 0);
    if (c.ChangeOld) CopyBlock(old.get(), 0, 0, w, h, Tagged(w, h, 3).get(), 0, 0);
    if (c.ChangeDisplay || c.ChangeOld) context.ForgetFrame();
    TBitmap* next = c.OtherDisplay ? &other : &display;
    TEffectContext fresh = context;
    fresh.ForgetFrame();
    TBitmap expected;
    Blank(expected, w, h);
    RenderTransitionFrame(fresh, &expected, pic.get(), old.get(), c.Next, 45, {});
    RenderTransitionFrame(context, next, pic.get(), old.get(), c.Next, 45, {});
    EXPECT_TRUE(SamePixels(*next, expected)) << c.What;
  }
}

// ComposeThroughRegion keeps to the bitmap whatever the region holds beyond
// it, and a null region is the old picture alone.
TEST(ComposeThroughRegion, CutToTheBitmap) {
  auto old = Tagged(20, 10, 1), pic = Tagged(20, 10, 2);
  TBitmap display;
  Blank(display, 20, 10);
  ComposeThroughRegion(&display, pic.get(), old.get(), nullptr);
  EXPECT_TRUE(SamePixels(display, *old));
  const QRegion region = QRegion(-5, -5, 10, 8) + QRegion(15, 6, 30, 30) + QRegion(8, -100, 1, 300);
  ComposeThroughRegion(&display, pic.get(), old.get(), &region);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x)
      EXPECT_EQ(PixelAt(display, x, y), PixelAt(region.contains(QPoint(x, y)) ? *pic : *old, x, y)) << x << "," << y;
}

// The block styles' cases with a known answer.
TEST(BlockStyles, KnownFrames) {
  auto old = Tagged(400, 300, 1), pic = Tagged(400, 300, 2);
  TBitmap display;
  Blank(display, 400, 300);
  TEffectContext context;
  // 3 at 50: the left half of the new picture fills the right half.
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 3, 50, {});
  EXPECT_EQ(PixelAt(display, 199, 10), PixelAt(*old, 199, 10));
  EXPECT_EQ(PixelAt(display, 200, 10), PixelAt(*pic, 0, 10));
  EXPECT_EQ(PixelAt(display, 399, 299), PixelAt(*pic, 199, 299));
  // 12 at 99 (X = 396): the sides show the new picture, four middle columns the old.
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 12, 99, {});
  for (int32_t x : {0, 197, 202, 399}) EXPECT_EQ(PixelAt(display, x, 7), PixelAt(*pic, x, 7)) << x;
  for (int32_t x : {198, 199, 200, 201}) EXPECT_EQ(PixelAt(display, x, 7), PixelAt(*old, x, 7)) << x;
  // 54 near the end: only the small middle rectangle keeps the old picture.
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 54, 99, {});
  EXPECT_EQ(PixelAt(display, 0, 0), PixelAt(*pic, 0, 0));
  EXPECT_EQ(PixelAt(display, 199, 149), PixelAt(*old, 199, 149));
  // 14 (unroll from the left) at 50: the uncovered part is exact and the
  // roll beyond it shows the mirrored strip after it, shaded.
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 14, 50, {});
  EXPECT_EQ(PixelAt(display, 199, 20), PixelAt(*pic, 199, 20));
  EXPECT_EQ(PixelAt(display, 240, 20), PixelAt(*old, 240, 20)) << "the roll is a tenth of the width";
  EXPECT_NE(PixelAt(display, 220, 20), PixelAt(*old, 220, 20));
}

// A style's procedure called straight, as the renderer would, at any X, Y.
void DrawStyle(TShowStyle Style, TBitmap* Display, TBitmap* Pic, const TBitmap* Old, int32_t X, int32_t Y,
               TPercent Progress) {
  CopyBlock(Display, 0, 0, Old->Width(), Old->Height(), Old, 0, 0);
  TEffectContext context;
  TVEffects()[size_t(Style - 1)].Proc(context, Display, Pic, Pic->Width(), Pic->Height(), X, Y, Progress);
}

TEST(RegionStyles, KnownFrames) {
  const int32_t w = 400, h = 300, s = 300 / 50 + 1;
  auto old = Tagged(w, h, 1), pic = Tagged(w, h, 2);
  TBitmap display;
  Blank(display, w, h);
  const auto isNew = [&](int32_t x, int32_t y) { return PixelAt(display, x, y) == PixelAt(*pic, x, y); };
  // 60 at 50 (2X = W): the even bars full, the odd ones still old.
  DrawStyle(60, &display, pic.get(), old.get(), 200, 150, 50);
  for (int32_t y = 0; y < h; y += 5) EXPECT_EQ(isNew(10, y), (y / s) % 2 == 0) << "row " << y;
  // Bars at the last step cover everything.
  for (TShowStyle style : {60, 64, 75, 98}) {
    DrawStyle(style, &display, pic.get(), old.get(), w, h, 100);
    EXPECT_TRUE(SamePixels(display, *pic)) << "style " << style;
  }
  // 99 at 50: exactly the even horizontal and the even vertical bars.
  DrawStyle(99, &display, pic.get(), old.get(), 200, 150, 50);
  for (int32_t y = 0; y < h; y += 3)
    for (int32_t x = 0; x < w; x += 3)
      ASSERT_EQ(isNew(x, y), (y / s) % 2 == 0 || (x / s) % 2 == 0) << x << "," << y;
  // 85 part way: the corners are new, the middle still old; late: only a small
  // hole at the centre is old.
  DrawStyle(85, &display, pic.get(), old.get(), 160, 120, 40);
  EXPECT_TRUE(isNew(0, 0));
  EXPECT_FALSE(isNew(200, 150));
  DrawStyle(85, &display, pic.get(), old.get(), 380, 285, 95);
  EXPECT_FALSE(isNew(200, 150));
  EXPECT_TRUE(isNew(150, 150));
  // 58 at X = W reaches past the far edge.
  DrawStyle(58, &display, pic.get(), old.get(), w, h, 100);
  EXPECT_TRUE(isNew(w - 1, 0));
  EXPECT_TRUE(isNew(w - 1, h - 1));
}

std::unique_ptr<TBitmap> Filled(int32_t W, int32_t H, uint32_t Value) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) static_cast<uint32_t*>(b->ScanLine(y))[x] = Value;
  return b;
}

TEST(PixelStyles, FadeAndChannelMixWeights) {
  TBitmap display;
  Blank(display, 4, 3);
  TEffectContext context;
  // Fade at 50: 127 both ways (the shift rounds down), fourth byte kept.
  auto black = Filled(4, 3, 0x11000000u), white = Filled(4, 3, 0x22FFFFFFu);
  RenderTransitionFrame(context, &display, white.get(), black.get(), 119, 50, {});
  EXPECT_EQ(PixelAt(display, 2, 1), 0x117F7F7Fu);
  RenderTransitionFrame(context, &display, black.get(), white.get(), 119, 50, {});
  EXPECT_EQ(PixelAt(display, 2, 1), 0x227F7F7Fu);
  // Channel mix: at 33 one channel fully new, at 66 two.
  for (auto [progress, fullChannels] : {std::pair{33, 1}, std::pair{66, 2}}) {
    RenderTransitionFrame(context, &display, white.get(), black.get(), 172, progress, {});
    const uint32_t p = PixelAt(display, 0, 0);
    int full = 0, none = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      full += ((p >> shift) & 0xFF) == 0xFF;
      none += ((p >> shift) & 0xFF) == 0;
    }
    EXPECT_EQ(full, fullChannels) << progress;
    EXPECT_EQ(none, 3 - fullChannels) << progress;
  }
}

// The seeded styles: what was new at one progress stays new later, the same
// progress gives the same frame, and the running sequence is untouched.
TEST(PixelStyles, SeededStylesAreMonotonicAndRepeatable) {
  auto old = Tagged(37, 23, 1), pic = Tagged(37, 23, 2);
  for (TShowStyle style : {169, 170, 171}) {
    TEffectContext context;
    context.Random.Seed = 4242;
    context.PictureSeed = 99;
    TBitmap earlier, later, again;
    for (TBitmap* b : {&earlier, &later, &again}) Blank(*b, 37, 23);
    RenderTransitionFrame(context, &earlier, pic.get(), old.get(), style, 30, {});
    RenderTransitionFrame(context, &later, pic.get(), old.get(), style, 70, {});
    RenderTransitionFrame(context, &again, pic.get(), old.get(), style, 30, {});
    EXPECT_TRUE(SamePixels(earlier, again)) << style;
    EXPECT_EQ(context.Random.Seed, 4242u) << style;
    int shown = 0;
    for (int32_t y = 0; y < 23; ++y)
      for (int32_t x = 0; x < 37; ++x)
        if (PixelAt(earlier, x, y) == PixelAt(*pic, x, y)) {
          ++shown;
          EXPECT_EQ(PixelAt(later, x, y), PixelAt(*pic, x, y)) << style << " at " << x << "," << y;
        }
    EXPECT_GT(shown, 0) << style;
  }
}

// Dissolve takes each pixel of the new picture where the generator, started
// from the picture seed and drawn once a pixel in memory order (the bottom
// row first), gives a number below the progress: at widths on both sides of
// the eight pixels it draws for at once.
TEST(PixelStyles, DissolveTossesOneCoinAPixelInMemoryOrder) {
  for (int32_t w : {1, 7, 8, 9, 16, 23}) {
    const int32_t h = 5;
    auto old = Tagged(w, h, 1), pic = Tagged(w, h, 2);
    TEffectContext context;
    context.Random.Seed = 4242;
    context.PictureSeed = 0xC0FFEE;
    TBitmap display;
    Blank(display, w, h);
    RenderTransitionFrame(context, &display, pic.get(), old.get(), 169, 45, {});
    TEffectRandom coin{0xC0FFEE};
    for (int32_t y = h - 1; y >= 0; --y)
      for (int32_t x = 0; x < w; ++x) {
        const bool isNew = coin.Next(100) < 45;
        EXPECT_EQ(PixelAt(display, x, y), PixelAt(isNew ? *pic : *old, x, y)) << w << " wide, at " << x << "," << y;
      }
  }
}

TEST(PixelStyles, PixelateBlendsOnlyAroundTheMiddleAndPivotsStartAtTheEdge) {
  auto old = Filled(50, 40, 0x00000010u), pic = Filled(50, 40, 0x000000F0u);
  TBitmap display;
  Blank(display, 50, 40);
  TEffectContext context;
  const auto values = [&] {
    std::set<uint32_t> seen;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 50; ++x) seen.insert(PixelAt(display, x, y));
    return seen;
  };
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 168, 40, {});
  EXPECT_EQ(values(), std::set<uint32_t>{0x10u}) << "at 40 only the old picture, in blocks";
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 168, 41, {});
  EXPECT_TRUE(values().count(0x10u + (0xE0u * 13 >> 8))) << "5 % towards the new picture at 41";
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 168, 60, {});
  EXPECT_EQ(values(), std::set<uint32_t>{0xF0u}) << "at 60 only the new picture";
  // A one-pixel-high picture keeps a 2 x 2 source and reads nothing outside.
  auto thinOld = Filled(9, 1, 1), thinPic = Filled(9, 1, 2);
  TBitmap thin;
  Blank(thin, 9, 1);
  for (TPercent p = 1; p < 100; ++p) RenderTransitionFrame(context, &thin, thinPic.get(), thinOld.get(), 168, p, {});

  for (TShowStyle style : {120, 121, 122, 123}) {
    RenderTransitionFrame(context, &display, pic.get(), old.get(), style, 5, {});
    const bool left = style <= 121;
    int newPixels = 0, newOnTheHingeSide = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 50; ++x)
        if (PixelAt(display, x, y) == 0xF0u) {
          ++newPixels;
          newOnTheHingeSide += left ? x < 25 : x >= 25;
        }
    EXPECT_GT(newPixels, 0) << style;
    EXPECT_LT(newPixels, 50 * 40 / 4) << style;
    EXPECT_EQ(newOnTheHingeSide, newPixels) << "a thin wedge along the hinge's edge, style " << style;
  }
}

TEST(ShredBlindGridStyles, KnownFrames) {
  auto old = Tagged(1000, 600, 1), pic = Tagged(1000, 600, 2);
  TBitmap display;
  Blank(display, 1000, 600);
  const auto isNew = [&](int32_t x, int32_t y) { return PixelAt(display, x, y) == PixelAt(*pic, x, y); };
  // Uneven blind from the left at 50 (X = 500): columns 0..249 and 500..749.
  DrawStyle(139, &display, pic.get(), old.get(), 500, 300, 50);
  for (int32_t x : {0, 249, 500, 749}) EXPECT_TRUE(isNew(x, 100)) << x;
  for (int32_t x : {250, 499, 750, 999}) EXPECT_FALSE(isNew(x, 100)) << x;
  // Random squares: what shows at one progress shows at every later one, and
  // the running sequence is the same afterwards.
  TEffectContext context;
  context.Random.Seed = 7;
  context.PictureSeed = 1234;
  std::vector<bool> shownBefore;
  for (TPercent p : {1, 30, 80}) {
    CopyBlock(&display, 0, 0, 1000, 600, old.get(), 0, 0);
    TVEffects()[127].Proc(context, &display, pic.get(), 1000, 600, 0, 0, p);
    std::vector<bool> shown;
    for (int32_t y = 6; y < 600; y += 26)
      for (int32_t x = 6; x < 1000; x += 26) shown.push_back(isNew(x, y));
    for (size_t i = 0; i < shownBefore.size(); ++i) {
      EXPECT_TRUE(!shownBefore[i] || shown[i]) << "square " << i << " at " << p;
    }
    shownBefore = shown;
  }
  EXPECT_EQ(context.Random.Seed, 7u);
  // Too low a picture for the rectangles' bands: nothing drawn.
  auto lowOld = Tagged(50, 19, 1), lowPic = Tagged(50, 19, 2);
  TBitmap low;
  Blank(low, 50, 19);
  DrawStyle(146, &low, lowPic.get(), lowOld.get(), 25, 9, 50);
  EXPECT_TRUE(SamePixels(low, *lowOld));
  // A blind on a picture 39 wide has slats two pixels apart.
  auto narrowOld = Tagged(39, 10, 1), narrowPic = Tagged(39, 10, 2);
  TBitmap narrow;
  Blank(narrow, 39, 10);
  DrawStyle(137, &narrow, narrowPic.get(), narrowOld.get(), 20, 5, 100);
  EXPECT_TRUE(SamePixels(narrow, *narrowPic));
  // The circles cover everything near the end.
  DrawStyle(153, &display, pic.get(), old.get(), 990, 594, 99);
  EXPECT_TRUE(SamePixels(display, *pic));
}

TEST(PolygonStyles, KnownFrames) {
  auto old = Tagged(300, 200, 1), pic = Tagged(300, 200, 2);
  TBitmap display;
  Blank(display, 300, 200);
  const auto isNew = [&](int32_t x, int32_t y) { return PixelAt(display, x, y) == PixelAt(*pic, x, y); };
  const auto newCount = [&] {
    int n = 0;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 300; ++x) n += isNew(x, y);
    return n;
  };
  // 110 at 50: the triangle above the line from the top-right to the
  // bottom-left corner.
  DrawStyle(110, &display, pic.get(), old.get(), 150, 100, 50);
  EXPECT_TRUE(isNew(10, 10));
  EXPECT_TRUE(isNew(140, 100));
  EXPECT_FALSE(isNew(160, 100));
  EXPECT_FALSE(isNew(290, 190));
  // Clock sweeps at 26: a quarter from twelve o'clock, clockwise to three,
  // anticlockwise to nine; at 1 nothing.
  DrawStyle(144, &display, pic.get(), old.get(), 78, 52, 26);
  EXPECT_TRUE(isNew(200, 50));
  EXPECT_FALSE(isNew(100, 50));
  EXPECT_FALSE(isNew(200, 150));
  DrawStyle(145, &display, pic.get(), old.get(), 78, 52, 26);
  EXPECT_TRUE(isNew(100, 50));
  EXPECT_FALSE(isNew(200, 50));
  for (TShowStyle style : {144, 145}) {
    DrawStyle(style, &display, pic.get(), old.get(), 3, 2, 1);
    EXPECT_EQ(newCount(), 0) << style;
  }
  // 166 at 1: only small triangles at the corners.
  DrawStyle(166, &display, pic.get(), old.get(), 3, 2, 1);
  EXPECT_TRUE(isNew(0, 0));
  EXPECT_TRUE(isNew(299, 199));
  EXPECT_FALSE(isNew(150, 100));
  EXPECT_LT(newCount(), 300 * 200 / 20);
  // The turning rectangle turns the way the picture seed's lowest bit says:
  // two seeds of opposite bits give mirror-image frames.
  std::vector<bool> frames[2];
  for (uint32_t seed : {2u, 3u}) {
    CopyBlock(&display, 0, 0, 300, 200, old.get(), 0, 0);
    TEffectContext context;
    context.PictureSeed = seed;
    TVEffects()[149].Proc(context, &display, pic.get(), 300, 200, 120, 80, 40);
    for (int32_t y = 0; y < 200; y += 4)
      for (int32_t x = 0; x < 300; x += 4) frames[seed & 1].push_back(isNew(seed & 1 ? 299 - x - 1 : x, y));
  }
  size_t differ = 0;
  for (size_t i = 0; i < frames[0].size(); ++i) differ += frames[0][i] != frames[1][i];
  EXPECT_LT(differ, frames[0].size() / 50) << "mirror images, up to the edge pixels";
  // A picture narrower than 10 pixels: the zigzag has no step and shows nothing.
  auto thinOld = Tagged(9, 40, 1), thinPic = Tagged(9, 40, 2);
  TBitmap thin;
  Blank(thin, 9, 40);
  DrawStyle(162, &thin, thinPic.get(), thinOld.get(), 4, 20, 50);
  EXPECT_TRUE(SamePixels(thin, *thinOld));
}

TEST(PushSqueezeSlideStyles, KnownFrames) {
  auto old = Tagged(400, 300, 1), pic = Tagged(400, 300, 2);
  TBitmap display;
  Blank(display, 400, 300);
  // Push right at X = W / 2: the new picture's right half on the left, the
  // old picture's left half on the right.
  DrawStyle(129, &display, pic.get(), old.get(), 200, 150, 50);
  EXPECT_EQ(PixelAt(display, 0, 9), PixelAt(*pic, 200, 9));
  EXPECT_EQ(PixelAt(display, 399, 9), PixelAt(*old, 199, 9));
  // Slide out from the left: the old right half on the left, the new right
  // half in its place.
  DrawStyle(174, &display, pic.get(), old.get(), 200, 150, 50);
  EXPECT_EQ(PixelAt(display, 0, 9), PixelAt(*old, 200, 9));
  EXPECT_EQ(PixelAt(display, 300, 9), PixelAt(*pic, 300, 9));
  // Squeeze left at 50: the whole old picture in the left half.
  DrawStyle(132, &display, pic.get(), old.get(), 200, 150, 50);
  // (nearest pixel: each destination pixel takes one of its two sources)
  EXPECT_LE(PixelAt(display, 0, 9) - PixelAt(*old, 0, 9), PixelAt(*old, 1, 9) - PixelAt(*old, 0, 9));
  EXPECT_EQ(PixelAt(display, 199, 9), PixelAt(*old, 399, 9));
  EXPECT_EQ(PixelAt(display, 200, 9), PixelAt(*pic, 0, 9));
  // One pixel high: once Y = H the squeeze has no height, only the strip.
  auto lineOld = Tagged(50, 1, 1), linePic = Tagged(50, 1, 2);
  TBitmap line;
  Blank(line, 50, 1);
  DrawStyle(135, &line, linePic.get(), lineOld.get(), 25, 1, 50);
  EXPECT_TRUE(SamePixels(line, *linePic));
}

TEST(StretchBlock, MirroredExtentsCoverTheSamePixels) {
  auto src = Tagged(10, 1, 2);
  TBitmap dst;
  Blank(dst, 10, 1);
  std::memset(dst.Bits(), 0, 40);
  // Runs leftward from x = 5: pixels 5, 4, 3 take source 0, 1, 2.
  StretchBlock(&dst, 5, 0, -3, 1, src.get(), 0, 0, 3, 1);
  EXPECT_EQ(PixelAt(dst, 5, 0), PixelAt(*src, 0, 0));
  EXPECT_EQ(PixelAt(dst, 3, 0), PixelAt(*src, 2, 0));
  EXPECT_EQ(PixelAt(dst, 2, 0), 0u);
  EXPECT_EQ(PixelAt(dst, 6, 0), 0u);
  // A doubling stretch takes each source pixel twice; a source partly
  // outside the bitmap leaves those destination pixels alone.
  std::memset(dst.Bits(), 0, 40);
  StretchBlock(&dst, 0, 0, 6, 1, src.get(), 8, 0, 3, 1);
  EXPECT_EQ(PixelAt(dst, 0, 0), PixelAt(*src, 8, 0));
  EXPECT_EQ(PixelAt(dst, 1, 0), PixelAt(*src, 8, 0));
  EXPECT_EQ(PixelAt(dst, 3, 0), PixelAt(*src, 9, 0));
  EXPECT_EQ(PixelAt(dst, 4, 0), 0u);
  // A block moved onto itself reads the block as it was.
  CopyBlock(src.get(), 1, 0, 9, 1, src.get(), 0, 0);
  EXPECT_EQ(PixelAt(*src, 9, 0), (2u << 24) | (8u << 12));
}

// A transfer within one bitmap reads the bitmap as it was before the
// transfer, whichever way the block moves, shrinks or grows: the same
// pixels as the transfer from a separate copy.
TEST(StretchBlock, OntoItsOwnBitmapAsFromACopy) {
  struct Case {
    int32_t DX, DY, DW, DH, SX, SY, SW, SH;
  } cases[] = {
      {0, 0, 23, 20, 0, 0, 37, 20},   // squeezed to the left
      {14, 0, 23, 20, 0, 0, 37, 20},  // to the right
      {0, 0, 37, 9, 0, 0, 37, 20},    // up
      {0, 11, 37, 9, 0, 0, 37, 20},   // down
      {5, 3, 20, 12, 0, 0, 37, 20},   // towards a corner-less middle
      {0, 0, 1, 1, 0, 0, 37, 20},     // to one pixel
      {-6, -4, 49, 28, 3, 2, 31, 16}, // blown up about the middle
      {36, 0, -23, 20, 0, 0, 37, 20}, // mirrored
      {3, 2, 30, 15, 0, 0, 30, 15},   // moved down and right
      {0, 0, 30, 15, 4, 3, 30, 15},   // moved up and left
      {4, 0, 33, 20, 0, 2, 33, 18},   // moved right and up
  };
  for (const Case& c : cases) {
    auto self = Tagged(37, 20, 1), expected = Tagged(37, 20, 1);
    const auto from = Tagged(37, 20, 1);
    StretchBlock(self.get(), c.DX, c.DY, c.DW, c.DH, self.get(), c.SX, c.SY, c.SW, c.SH);
    StretchBlock(expected.get(), c.DX, c.DY, c.DW, c.DH, from.get(), c.SX, c.SY, c.SW, c.SH);
    EXPECT_TRUE(SamePixels(*self, *expected)) << c.DX << "," << c.DY << " " << c.DW << "x" << c.DH << " from "
                                              << c.SX << "," << c.SY << " " << c.SW << "x" << c.SH;
  }
}

// The banded union against a pixel-by-pixel one, over random sets of
// overlapping, touching and empty rectangles.
TEST(RegionOfRects, EqualsThePixelUnion) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> at(-5, 40), size(0, 15);
    std::vector<TRect> rects;
    const int count = int(seed % 13) + 1;
    for (int i = 0; i < count; ++i) {
      const int32_t l = at(random), t = at(random);
      rects.emplace_back(l, t, l + size(random), t + size(random));
    }
    const QRegion region = RegionOfRects(rects);
    for (int32_t y = -6; y < 58; ++y)
      for (int32_t x = -6; x < 58; ++x) {
        bool inside = false;
        for (const TRect& r : rects) inside |= x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        ASSERT_EQ(region.contains(QPoint(x, y)), inside) << "seed " << seed << " at " << x << "," << y;
      }
  }
}

TEST(ComplexRegion, NothingAddedIsNoRegionAndEmptyRectanglesAnEmptyOne) {
  TComplexRegion region;
  EXPECT_EQ(region.CreateRegion(), nullptr);
  EXPECT_EQ(region.Bounds(), TRect(INT_MAX, INT_MAX, -INT_MAX, -INT_MAX));
  region.AddRect(5, 5, 5, 9);
  region.AddRect(1, 2, 0, 2);
  const TEffectRegion made = region.CreateRegion();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isEmpty());
  EXPECT_EQ(region.Bounds(), TRect(1, 2, 5, 9));
  EXPECT_EQ(region.Capacity(), 500);
  for (int i = 0; i < 499; ++i) region.AddRect(0, 0, 1, 1);
  EXPECT_EQ(region.Capacity(), 1000) << "grown by 500 rectangles at a time";
  region.Clear();
  EXPECT_EQ(region.Count(), 0);
  EXPECT_EQ(region.CreateRegion(), nullptr);
}

TEST(BarRegion, PhasesFillEvenThenOddBars) {
  const int32_t w = 200, h = 100, s = 100 / 50 + 1;  // bars 3 rows thick
  const TEffectRegion first = BarRegion(w, 0, w, h, 4, 0);
  ASSERT_NE(first, nullptr);
  for (int32_t y = 0; y < h; ++y) {
    const bool even = (y / s) % 2 == 0;
    EXPECT_EQ(first->contains(QPoint(0, y)), even) << y;
    EXPECT_EQ(first->contains(QPoint(w - 1, y)), even) << y;
  }
  const TEffectRegion both = BarRegion(2 * w, 0, w, h, 4, 0);
  EXPECT_TRUE(SameRegion(*both & QRegion(0, 0, w, h), QRegion(0, 0, w, h))) << "at twice the width every bar is full";
  EXPECT_EQ(BarRegion(2 * w, 0, w, h, 0, 0), nullptr) << "no direction, no rectangles";
}

TEST(ShredAndSpeckleRegions, NoJitterOnceTheEdgeIsReached) {
  TEffectContext context;
  context.Random.Seed = 12345;
  const QRegion whole(0, 0, 120, 80);
  for (int32_t kind : {1, 2}) {
    TEffectRegion shred = UnevenShredRegion(context, 120, 0, 120, 80, kind, 0);
    ASSERT_NE(shred, nullptr);
    EXPECT_TRUE(SameRegion(*shred & whole, whole)) << "shred kind " << kind;
    EXPECT_EQ(shred->boundingRect().right(), 119) << "shred kind " << kind;
    TEffectRegion speckle = SpeckleRegion(context, 120, 0, 120, 80, kind, 0);
    ASSERT_NE(speckle, nullptr);
    EXPECT_TRUE(SameRegion(*speckle & whole, whole)) << "speckle kind " << kind;
    EXPECT_EQ(speckle->boundingRect().left(), 0) << "no loose cells beyond the edges, kind " << kind;
  }
  // Before the edge the shreds jitter: two frames at one progress differ.
  const TEffectRegion a = UnevenShredRegion(context, 60, 0, 120, 80, 2, 0);
  const TEffectRegion b = UnevenShredRegion(context, 60, 0, 120, 80, 2, 0);
  EXPECT_FALSE(SameRegion(*a, *b));
}

TEST(SectorRegion, FanFromTheCentre) {
  // Steps 4 from 0 to pi: the centre and the points at 0, pi/4, pi/2 and
  // 3 pi/4 (the last one a step short of pi), so the lower half-disc up to
  // the 3 pi/4 ray.
  const TEffectRegion sector = SectorRegion(50, 50, 40, 0.0, M_PI, 4);
  ASSERT_NE(sector, nullptr);
  EXPECT_TRUE(sector->contains(QPoint(70, 55)));
  EXPECT_TRUE(sector->contains(QPoint(50, 80)));
  EXPECT_FALSE(sector->contains(QPoint(50, 30))) << "nothing above the centre";
  EXPECT_FALSE(sector->contains(QPoint(25, 55))) << "nothing past the last ray";
}

// Our own polygon fill gives the pixels of Qt's polygon region, the
// judge here, shape by shape: simple and crossing, with level and upright
// edges, edges that meet, and corners far outside the frame it is cut to.
TEST(PolygonRegion, SamePixelsAsQtsWindingFill) {
  std::vector<std::vector<TPoint>> shapes = {
      {{0, 0}, {40, 0}, {0, 30}},
      {{10, 10}, {50, 10}, {50, 40}, {10, 40}},
      {{5, 50}, {30, -20}, {55, 50}, {-10, 5}, {70, 5}},  // a five-point star, crossing itself
      {{0, 20}, {60, 20}, {30, 20}},                      // all on one row
      {{20, 0}, {20, 60}, {20, 30}},                      // all in one column
      {{0, 0}, {60, 60}, {60, 0}, {0, 60}},               // a bow tie
      {{-5000, 30}, {30, -4000}, {7000, 30}, {30, 9000}},  // a diamond far larger than the frame
      {{-300, 10}, {31, 3}, {400, 47}, {2, 55}, {-77, -80}, {90, 120}},
      {{0, 0}, {1, 1}},  // too few corners
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> coordinate(-40, 110), corners(3, 9);
  for (int i = 0; i < 300; ++i) {
    std::vector<TPoint> shape(size_t(corners(random)));
    for (TPoint& p : shape) p = TPoint(coordinate(random), coordinate(random));
    shapes.push_back(shape);
  }
  const QRect frame(0, 0, 64, 48);
  for (size_t i = 0; i < shapes.size(); ++i) {
    QPolygon polygon;
    for (const TPoint& p : shapes[i]) polygon << QPoint(p.X, p.Y);
    const QRegion qt(polygon, Qt::WindingFill);
    const TEffectRegion whole = PolygonRegion(shapes[i]);
    const TEffectRegion cut = PolygonRegion(shapes[i], frame);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(SameRegion(*whole, qt)) << "shape " << i;
    EXPECT_TRUE(SameRegion(*cut, qt & frame)) << "shape " << i << " cut to the frame";
  }
}

// The ellipses the circular shred is made of: the pixels of Qt's ellipse
// region, boxes of odd and even sides, thin ones and none.
TEST(EllipseRegion, SamePixelsAsQtsEllipse) {
  for (int32_t w = 0; w <= 40; w += 3)
    for (int32_t h : {0, 1, 2, 5, 16, 33, 120}) {
      const QRect box(-7, 4, w, h);
      const TEffectRegion ours = EllipseRegion(box.left(), box.top(), box.left() + w, box.top() + h);
      ASSERT_NE(ours, nullptr);
      EXPECT_TRUE(SameRegion(*ours, QRegion(box, QRegion::Ellipse))) << w << "x" << h;
    }
  // As large as a shred's circles on a large screen.
  for (int32_t side : {163, 326, 651}) {
    const TEffectRegion ours = EllipseRegion(10, 20, 10 + side, 20 + side + 3);
    EXPECT_TRUE(SameRegion(*ours, QRegion(QRect(10, 20, side, side + 3), QRegion::Ellipse))) << side;
  }
}

TEST(PixelRoutines, ShadeBlendAndRotate) {

  // A band of one row has no ramp; a longer one darkens its first row by the
  // whole depth (its bottom row, walked first) and leaves the fourth byte.
  auto grey = Filled(4, 10, 0x7F808080u);
  ShadeRows(grey.get(), 64, 2, 1);
  EXPECT_EQ(PixelAt(*grey, 0, 2), 0x7F808080u);
  ShadeRows(grey.get(), 64, 2, 6);
  EXPECT_EQ(PixelAt(*grey, 0, 7), 0x7F404040u);
  EXPECT_EQ(PixelAt(*grey, 0, 1), 0x7F808080u) << "rows outside the band stay";
  auto columns = Filled(10, 2, 0x00101010u);
  ShadeColumns(columns.get(), 64, 0, 10);
  EXPECT_EQ(PixelAt(*columns, 0, 0), 0x00000000u) << "clamped at 0";

  auto dark = Filled(3, 3, 0x11000000u), light = Filled(3, 3, 0x22C8C8C8u);
  BlendRect(dark.get(), light.get(), 50, 0, 0, 2, 3);
  EXPECT_EQ(PixelAt(*dark, 1, 2), 0x11646464u) << "half way, fourth byte kept";
  EXPECT_EQ(PixelAt(*dark, 2, 2), 0x11000000u);

  // A half turn about (4, 4), rows counted from the bottom and pixels
  // measured from their far corner (the +1 of the rule): the destination's
  // (4, 4) takes the source's (3, 5), its (1, 1) the source's (6, 8); a
  // destination whose source lies outside keeps its pixel.
  auto src = Tagged(9, 9, 3), dst = Filled(9, 9, 0x55);
  RotateBitmap(dst.get(), src.get(), 4, 4, M_PI);
  EXPECT_EQ(PixelAt(*dst, 4, 4), PixelAt(*src, 3, 5));
  EXPECT_EQ(PixelAt(*dst, 1, 1), PixelAt(*src, 6, 8));
  EXPECT_EQ(PixelAt(*dst, 8, 3), 0x55u);

  // The rule pixel by pixel, as written, against the interval walk, over
  // angles of every quadrant and centres inside and outside the picture.
  for (double angle : {0.0, 0.3, 1.2, M_PI / 2, 2.0, M_PI, 4.0, -0.7, -M_PI / 2}) {
    for (auto [cx, cy] : {std::pair{-1, -1}, std::pair{20, 6}, std::pair{31, 13}, std::pair{3, 40}}) {
      auto from = Tagged(31, 13, 4), got = Filled(31, 13, 0x77), want = Filled(31, 13, 0x77);
      RotateBitmap(got.get(), from.get(), cx, cy, angle);
      const int64_t s16 = int64_t(std::sin(-angle) * 65536.0), c16 = int64_t(std::cos(-angle) * 65536.0);
      for (int32_t v = 0; v < 13; ++v)
        for (int32_t u = 0; u < 31; ++u) {
          const int64_t du = u + 1 - cx, dv = v + 1 - cy;
          const int64_t sx = cx + ((du * c16 - dv * s16) >> 16), sy = cy + ((du * s16 + dv * c16) >> 16);
          if (sx >= 0 && sx < 31 && sy >= 0 && sy < 13)
            static_cast<uint32_t*>(want->ScanLine(12 - v))[u] = PixelAt(*from, int32_t(sx), int32_t(12 - sy));
        }
      ASSERT_TRUE(SamePixels(*got, *want)) << "angle " << angle << " about " << cx << "," << cy;
    }
  }

  std::vector<TPoint> points = {{10, 0}, {0, 0}};
  RotatePoints(points, 0, 0, 0, M_PI / 2);
  EXPECT_EQ(points[0], TPoint(0, 10));
  EXPECT_EQ(points[1], TPoint(0, 0)) << "only points up to High turn";
}

// Four pixels at a time and the pixels left over agree with the rule byte
// by byte: every pair of byte values, the weights at and next to both ends
// (where a 16-bit lane is fullest), apart and in place.
TEST(PixelRoutines, BlendPixelsIsTheRuleForEveryPairOfBytes) {
  constexpr int32_t kCount = 256 * 256 + 3;  // a few pixels past the last group of four
  std::vector<uint32_t> from(kCount), to(kCount);
  for (int32_t i = 0; i < kCount; ++i) {
    const uint32_t f = uint32_t(i) & 0xFF, t = (uint32_t(i) >> 8) & 0xFF;
    from[size_t(i)] = (uint32_t(i * 7) << 24) | (f << 16) | (t << 8) | f;
    to[size_t(i)] = (uint32_t(i * 13) << 24) | (t << 16) | (f << 8) | t;
  }
  for (int32_t a : {0, 1, 77, 128, 255, 256}) {
    std::vector<uint32_t> apart(kCount), inPlace = from;
    BlendPixels(apart.data(), from.data(), to.data(), kCount, a);
    BlendPixels(inPlace.data(), inPlace.data(), to.data(), kCount, a);
    for (int32_t i = 0; i < kCount; ++i) {
      const uint32_t f = from[size_t(i)], t = to[size_t(i)];
      uint32_t want = f & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t fc = int32_t((f >> shift) & 0xFF), tc = int32_t((t >> shift) & 0xFF);
        want |= uint32_t(fc + ((a * (tc - fc)) >> 8)) << shift;
      }
      ASSERT_EQ(apart[size_t(i)], want) << "weight " << a << ", pixel " << i;
      ASSERT_EQ(inPlace[size_t(i)], want) << "in place, weight " << a << ", pixel " << i;
    }
  }
}

// Shading clamps each of blue, green and red at 0 and keeps the fourth byte,
// whatever the byte, in the groups of four pixels and in the pixels after
// them: the first row walked of a band and its first column take the whole
// depth.
TEST(PixelRoutines, ShadingClampsEveryByteValue) {
  constexpr int32_t kWide = 259;
  const auto ramp = [](int32_t X) {
    const uint32_t v = uint32_t(X) & 0xFF;
    return ((255 - v) << 24) | (v << 16) | (((v + 85) & 0xFF) << 8) | ((v + 170) & 0xFF);
  };
  const auto darker = [](uint32_t P, int32_t Depth) {
    uint32_t out = P & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
      out |= uint32_t(std::max(int32_t((P >> shift) & 0xFF) - Depth, 0)) << shift;
    return out;
  };
  struct Case {
    const char* What;
    bool Rows;
    uint8_t Depth;
  } cases[] = {{"rows, depth 64", true, 64}, {"rows, depth 255", true, 255},
               {"columns, depth 64", false, 64}, {"columns, depth 200", false, 200}};
  for (const Case& c : cases) {
    // For rows: one row of every byte value, the bottom row of the band.
    // For columns: one column of the band, every byte value down it.
    auto b = c.Rows ? Filled(kWide, 6, 0) : Filled(4, kWide, 0);
    for (int32_t i = 0; i < kWide; ++i) {
      if (c.Rows)
        static_cast<uint32_t*>(b->ScanLine(5))[i] = ramp(i);
      else
        static_cast<uint32_t*>(b->ScanLine(i))[0] = ramp(i);
    }
    if (c.Rows)
      ShadeRows(b.get(), c.Depth, 0, 6);
    else
      ShadeColumns(b.get(), c.Depth, 0, 4);
    for (int32_t i = 0; i < kWide; ++i) {
      const uint32_t got = c.Rows ? PixelAt(*b, i, 5) : PixelAt(*b, 0, i);
      ASSERT_EQ(got, darker(ramp(i), c.Depth)) << c.What << ", pixel " << i;
    }
  }
}

TEST(EffectRandom, SeededDrawingPutsTheRunningSequenceBack) {
  TEffectContext context;
  context.Random.Seed = 0;
  EXPECT_EQ(context.Random.Next(100), 0u);  // seed 1
  EXPECT_EQ(context.Random.Seed, 1u);
  EXPECT_EQ(context.Random.Next(0), 0u);
  EXPECT_EQ(context.Random.Seed, 134775814u);
  context.PictureSeed = 77;
  uint32_t first = 0, again = 0;
  {
    TSeededDrawing seeded(context);
    first = context.Random.Next(1000);
  }
  EXPECT_EQ(context.Random.Seed, 134775814u);
  {
    TSeededDrawing seeded(context);
    again = context.Random.Next(1000);
  }
  EXPECT_EQ(first, again) << "the same numbers in every frame";
}

}  // namespace
