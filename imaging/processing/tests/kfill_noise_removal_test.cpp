// kFill salt-and-pepper removal: the rule tables, the pass order, the
// untouched border, inversion, 8-bit alpha input, larger windows, strips,
// the command's selection and undo.
#include "imaging/processing/morphology/kfill_noise_removal.h"

#include "imaging/processing/tests/bilevel_text.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

namespace {

using namespace bilevel_text;

TEST(KFill, RuleTableForThreeByThree) {
  const std::vector<uint8_t> black = IEKFillRuleTable(3, true, true, true);
  const std::vector<uint8_t> white = IEKFillRuleTable(3, false, true, true);
  ASSERT_EQ(black.size(), 256u);
  // Bits: top row 0 1 2, right 3, bottom 4 5 6 (right to left), left 7.
  EXPECT_EQ(black[0x00], 1);                                     // all black
  EXPECT_EQ(black[0x07], 1);                                     // top row white: corner, side, corner
  EXPECT_EQ(black[0x0E], 0);                                     // side, corner, side: r = 1
  EXPECT_EQ(black[0x01], 0);                                     // seven black but strict rule
  EXPECT_EQ(IEKFillRuleTable(3, true, true, false)[0x01], 1);    // not strict: 7 > 5
  EXPECT_EQ(white[0xFF], 1);                                     // all white
  EXPECT_EQ(white[0x22], 0);                                     // two white sides apart: one line, c = 2
  EXPECT_EQ(white[0xEF], 1);                                     // seven white in one group
  EXPECT_EQ(white[0x77], 0);                                     // six white in two groups (a thin line)
  EXPECT_EQ(IEKFillRuleTable(3, false, false, false)[0x77], 1);  // no connectivity check
  EXPECT_EQ(IEKFillRuleTable(6, true, true, true).size(), size_t(1) << 20);
}

TEST(KFill, SpecksLinesAndPassLimit) {
  // A white speck in black goes in the first pass; a black speck in white
  // needs the second.
  TIEBitmap a;
  auto img = Filled(7, 7, '#');
  img[3][3] = '.';
  FromText(a, img);
  IERemoveNoise(&a, true, true, 1, 3, false);
  EXPECT_EQ(ToText(a), Filled(7, 7, '#'));

  TIEBitmap b;
  img = Filled(7, 7, '.');
  img[3][3] = '#';
  FromText(b, img);
  IERemoveNoise(&b, true, true, 1, 3, false);  // first pass only: stays
  EXPECT_EQ(ToText(b)[3][3], '#');
  IERemoveNoise(&b, true, true, 2, 3, false);
  EXPECT_EQ(ToText(b)[3][3], '.');

  // A one-pixel line loses one pixel at each end per white-filling pass.
  TIEBitmap line;
  img = Filled(12, 5, '.');
  for (int x = 2; x <= 9; ++x) img[2][size_t(x)] = '#';
  FromText(line, img);
  IERemoveNoise(&line, true, true, 2, 3, false);
  EXPECT_EQ(ToText(line)[2], std::string("...######..."));
  IERemoveNoise(&line, true, true, 4, 3, false);  // two white-filling passes
  EXPECT_EQ(ToText(line)[2], std::string("....####...."));
}

TEST(KFill, BorderInversionAndGreyInput) {
  // Black specks on the outermost ring stay; the inner one goes.
  TIEBitmap a;
  auto img = Filled(6, 6, '.');
  img[0][2] = img[5][5] = img[3][0] = '#';
  img[2][3] = '#';
  FromText(a, img);
  IERemoveNoise(&a, true, true, 5, 3, false);
  auto want = img;
  want[2][3] = '.';
  EXPECT_EQ(ToText(a), want);

  // Inverted, the first pass fills the visible black speck white.
  TIEBitmap b;
  img = Filled(7, 7, '.');
  img[3][3] = '#';
  FromText(b, img);
  IERemoveNoise(&b, true, true, 1, 3, true);
  EXPECT_EQ(ToText(b), Filled(7, 7, '.'));

  // An 8-bit plane: thresholded above 128, the interior comes back 0 / 255,
  // the border keeps its bytes.
  TIEBitmap g(12, 12, ie8g, 200.0);
  g.SetPixels_ie8(0, 0, 77);
  g.SetPixels_ie8(6, 6, 100);  // black speck
  g.SetPixels_ie8(5, 5, 129);
  IERemoveNoise(&g, false, false, 6, 6, false);
  EXPECT_EQ(g.GetPixels_ie8(0, 0), 77);
  EXPECT_EQ(g.GetPixels_ie8(6, 6), 255);
  EXPECT_EQ(g.GetPixels_ie8(5, 5), 255);
  EXPECT_EQ(g.GetPixels_ie8(8, 4), 255);
  EXPECT_EQ(g.GetPixels_ie8(11, 11), 200);

  // Images without an interior and Iterations 0 change nothing.
  TIEBitmap tiny;
  FromText(tiny, {"#.", ".#"});
  IERemoveNoise(&tiny, true, true, 5, 3, false);
  EXPECT_EQ(ToText(tiny), (std::vector<std::string>{"#.", ".#"}));
}

TEST(KFill, LargerWindowsClearBiggerSpecks) {
  // A 2 x 2 white speck in black: too big for 3 x 3 windows, cleared by 4 x 4.
  auto img = Filled(10, 10, '#');
  img[4][4] = img[4][5] = img[5][4] = img[5][5] = '.';
  TIEBitmap three, four;
  FromText(three, img);
  FromText(four, img);
  IERemoveNoise(&three, true, true, 1, 3, false);
  IERemoveNoise(&four, true, true, 1, 4, false);
  EXPECT_EQ(ToText(three), img);
  EXPECT_EQ(ToText(four), Filled(10, 10, '#'));
}

TEST(KFill, CommandUndoAndSelection) {
  TFakeView view;
  auto img = Filled(9, 6, '.');
  img[2][2] = img[2][6] = '#';
  FromText(view.Image, img);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.RemoveNoise(0, false);
  EXPECT_EQ(proc.UndoCount(), 0);
  view.Select(0, 0, 4, 5);  // only the left speck
  proc.RemoveNoise(3, false);
  auto want = img;
  want[2][2] = '.';
  EXPECT_EQ(ToText(view.Image), want);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Remove Noise"));
  TIEUndoSource src;
  int32_t op = 0, index = 0;
  String caption;
  proc.GetUndoInfo(0, src, op, caption, index);
  EXPECT_EQ(op, 80);

  // A refused format leaves the undo store as it was.
  TFakeView colour;
  colour.Image.Allocate(5, 5, ie24RGB, 0.0);
  TVazuzAdProc p2;
  p2.SetAttachedVazuzAd(&colour);
  p2.SetAutoConvertFormat(false);
  p2.RemoveNoise(3, false);
  EXPECT_EQ(p2.UndoCount(), 0);
  EXPECT_EQ(colour.Image.PixelFormat(), ie24RGB);
}

TEST(KFill, StripsGiveTheSameImageAsOneThread) {
  // Scanned-page-like noise on a large image: text strokes and specks of
  // both colours. One thread and several must agree pixel for pixel.
  auto make = [](TIEBitmap& b) {
    b.Allocate(700, 400, ie1g, 0.0);
    uint32_t r = 5;
    for (int32_t y = 0; y < 400; ++y)
      for (int32_t x = 0; x < 700; ++x) {
        r = r * 1664525u + 1013904223u;
        const bool stroke = (x / 9 + y / 13) % 5 == 0;
        const bool speck = (r >> 24) < 12;
        b.SetPixels_ie1g(x, y, stroke == speck);
      }
  };
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const int32_t oldMax = s->ImageProcMaxThreads();
  const int64_t oldMin = s->ImageProcThreadsMinSize();
  s->SetImageProcThreadsMinSize(1);
  std::vector<std::vector<std::string>> results;
  for (int32_t threads : {1, 4}) {
    s->SetImageProcMaxThreads(threads);
    TIEBitmap b;
    make(b);
    IERemoveNoise(&b, true, true, 10, 3, false);
    results.push_back(ToText(b));
  }
  s->SetImageProcMaxThreads(oldMax);
  s->SetImageProcThreadsMinSize(oldMin);
  EXPECT_EQ(results[0], results[1]);
  TIEBitmap orig;
  make(orig);
  EXPECT_NE(results[0], ToText(orig));  // the run did clean something
}

}  // namespace
