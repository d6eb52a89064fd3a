// Channel moves: disposition texts on 24- and 48-bit pixels, the channel
// shift's edge rules and offsets, selections, undo and progress.
#include "imaging/processing/color/channel_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// Pixel (x, y) of a 24-bit test image: b = x, g = y, r = 100 + x + y.
void Pattern(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(100 + x + y)});
}

TEST(ChannelMoves, DispositionTexts) {
  const TRGB in{10, 20, 30};  // b, g, r
  struct {
    const char* Text;
    TRGB Want;
  } cases[] = {
      {"BGR", {10, 20, 30}},
      {"RGB", {30, 20, 10}},
      {"rgb", {30, 20, 10}},
      {"GGG", {20, 20, 20}},
      {"B0R", {10, 0, 30}},
      {"000", {0, 0, 0}},
      {"RGBX", {30, 20, 10}},
      // Characters that name nothing, and missing ones, keep their channel.
      {"X0?", {10, 0, 30}},
      {"R", {30, 20, 30}},
      {"", {10, 20, 30}},
  };
  for (const auto& c : cases) {
    TIEBitmap b(2, 1, ie24RGB, 0.0);
    b.SetPixels_ie24RGB(1, 0, in);
    RearrangeChannels(&b, QString::fromLatin1(c.Text), nullptr, nullptr);
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), c.Want) << c.Text;
    // The same letters act on the same channels of 16-bit words.
    TIEBitmap w(1, 1, ie48RGB, 0.0);
    w.SetPixels_ie48RGB(0, 0, TRGB48{30000, 20000, 10000});
    RearrangeChannels(&w, QString::fromLatin1(c.Text), nullptr, nullptr);
    EXPECT_EQ(w.GetPixels_ie48RGB(0, 0),
              (TRGB48{uint16_t(c.Want.r * 1000), uint16_t(c.Want.g * 1000), uint16_t(c.Want.b * 1000)}))
        << c.Text;
  }
  // Other formats: untouched, no progress.
  TIEBitmap g(2, 2, ie8g, 7.0);
  int32_t reports = 0;
  RearrangeChannels(
      &g, QStringLiteral("000"), [&](TObject*, int32_t) { ++reports; }, nullptr);
  EXPECT_EQ(g.GetPixels_ie8(1, 1), 7);
  EXPECT_EQ(reports, 0);
}

TEST(ChannelMoves, ShiftEdgesAndFill) {
  const int32_t w = 8, h = 6;
  struct {
    int32_t dx, dy;
    TIEChannel Ch;
    int32_t Fill;
  } cases[] = {
      {5, 0, iecRed, -1},    {0, -3, iecBlue, 0},   {0, 0, iecGreen, 9}, {-2, 1, iecGreen, -1},
      {100, 0, iecBlue, 77}, {0, -100, iecRed, -1}, {3, 2, iecRed, 300},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    Pattern(b, w, h);
    std::vector<int32_t> seen;
    ShiftChannelBitmap(
        &b, c.dx, c.dy, c.Ch, c.Fill, [&](TObject*, int32_t p) { seen.push_back(p); }, nullptr);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 16, 33, 50, 66, 83}));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const TRGB o{uint8_t(x), uint8_t(y), uint8_t(100 + x + y)};
        const int32_t sx = x - c.dx, sy = y - c.dy;
        const bool in = sx >= 0 && sx < w && sy >= 0 && sy < h;
        const int32_t cx = std::clamp(sx, 0, w - 1), cy = std::clamp(sy, 0, h - 1);
        const TRGB s{uint8_t(cx), uint8_t(cy), uint8_t(100 + cx + cy)};
        TRGB want = o;
        auto pick = [&](uint8_t TRGB::*m) { want.*m = (c.Fill < 0 || in) ? s.*m : uint8_t(c.Fill); };
        if (c.Ch == iecRed) pick(&TRGB::r);
        if (c.Ch == iecGreen) pick(&TRGB::g);
        if (c.Ch == iecBlue) pick(&TRGB::b);
        ASSERT_EQ(b.GetPixels_ie24RGB(x, y), want) << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
  // 16-bit words: the red word moves right, the border gets the fill.
  TIEBitmap w48(3, 1, ie48RGB, 0.0);
  for (int32_t x = 0; x < 3; ++x) w48.SetPixels_ie48RGB(x, 0, TRGB48{uint16_t(1000 * (x + 1)), 5, 6});
  ShiftChannelBitmap(&w48, 1, 0, iecRed, 0x12345, nullptr, nullptr);
  EXPECT_EQ(w48.GetPixels_ie48RGB(0, 0), (TRGB48{0x2345, 5, 6}));
  EXPECT_EQ(w48.GetPixels_ie48RGB(2, 0), (TRGB48{2000, 5, 6}));
  // The alpha channel is not touched.
  TIEBitmap a;
  Pattern(a, 4, 1);
  a.EnsureAlphaChannel();
  a.SetAlpha(2, 0, 9);
  ShiftChannelBitmap(&a, 1, 0, iecRed, 0, nullptr, nullptr);
  EXPECT_EQ(a.GetAlpha(2, 0), 9);
  EXPECT_EQ(a.GetAlpha(1, 0), 255);
}

TEST(ChannelMoves, CommandsUndoSelectionAndRefusals) {
  TIEBitmap b;
  Pattern(b, 6, 4);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  p->SetUndoLimit(10);
  int32_t reports = 0;
  p->OnProgress = [&](TObject*, int32_t) { ++reports; };
  // No change, yet an undo entry and progress.
  p->DisposeChannels(QStringLiteral("BGR"));
  EXPECT_EQ(p->UndoCount(), 1);
  EXPECT_GT(reports, 0);
  p->DisposeChannels(QStringLiteral("rgb"));
  EXPECT_EQ(b.GetPixels_ie24RGB(3, 2), (TRGB{105, 2, 3}));
  // A channel that is none of the three: nothing at all.
  p->ShiftChannel(1, 1, TIEChannel(3), 0);
  EXPECT_EQ(p->UndoCount(), 2);
  p->ShiftChannel(0, 0, iecGreen, 0);
  EXPECT_EQ(p->UndoCount(), 3);
  EXPECT_EQ(b.GetPixels_ie24RGB(3, 2), (TRGB{105, 2, 3}));

  // A selection: only its pixels change, the shift uses its own edges.
  TFakeView view;
  Pattern(view.Image, 6, 3);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  view.Select(2, 1, 4, 1);
  proc.ShiftChannel(1, 0, iecBlue, -1);
  for (int32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(view.Image.GetPixels_ie24RGB(x, 0).b, x);
    const int32_t want = x < 2 || x > 4 ? x : std::max(2, x - 1);
    EXPECT_EQ(view.Image.GetPixels_ie24RGB(x, 1).b, want) << x;
  }
  // Selected rectangle without a view: the same.
  TIEBitmap r;
  Pattern(r, 6, 1);
  auto q = TVazuzAdProc::CreateFromBitmap(&r);
  q->SetSelected(true);
  q->SetSelectedRect(TRect(1, 0, 3, 1));
  q->DisposeChannels(QStringLiteral("000"));
  EXPECT_EQ(r.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 100}));
  EXPECT_EQ(r.GetPixels_ie24RGB(1, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(r.GetPixels_ie24RGB(2, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(r.GetPixels_ie24RGB(3, 0), (TRGB{3, 0, 103}));

  // A format it may not convert: refused, no undo entry.
  TIEBitmap g(4, 4, ie8g, 0.0);
  auto s = TVazuzAdProc::CreateFromBitmap(&g);
  s->SetAutoUndo(true);
  s->SetAutoConvertFormat(false);
  s->DisposeChannels(QStringLiteral("RGB"));
  s->ShiftChannel(1, 0, iecRed);
  EXPECT_EQ(s->UndoCount(), 0);
}

}  // namespace
