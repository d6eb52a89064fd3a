// Text drawn into the image (position codes, turned text, clipping to a
// rectangle, anti-aliasing on and off, enlarging, measuring, undo, refused
// positions) and the transition frames: fitting, timing, pan-zoom views and
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/pixel/color_packing.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

TFont TestFont(int32_t Points, TColor Color = clBlack) {
  TFont f;
  f.SetSize(Points);
  f.Color = Color;
  return f;
}

TSize Measure(const TFont& Font, const String& Text) {
  TCanvas probe;
  probe.SetFont(Font);
  return probe.TextExtent(Text);
}

// The bounding box (right and bottom exclusive) of the pixels that are not
// Back; empty (0, 0, 0, 0) when there are none.
TRect Ink(TIEBitmap& b, TRGB Back = TRGB{255, 255, 255}) {
  TRect r(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (!(b.GetPixels_ie24RGB(x, y) == Back)) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Right == INT32_MIN ? TRect(0, 0, 0, 0) : r;
}

bool Inside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

TEST(TextOut, PositionCodesPlaceTheMeasuredText) {
  const TFont font = TestFont(14);
  const String text = QStringLiteral("Hello");
  const TSize ext = Measure(font, text);
  struct Case {
    int32_t x, y, wantX, wantY;
  };
  // A 200 x 100 image: margins 10 and 5.
  for (const Case c : {Case{-902, -902, (200 - ext.cx) / 2, (100 - ext.cy) / 2},
                       Case{-901, -901, 10, 5},
                       Case{-903, -903, 200 - ext.cx - 10, 100 - ext.cy - 5},
                       Case{-904, -904, 200 - ext.cx, 100 - ext.cy},
                       Case{7, 3, 7, 3}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    TIEBitmap b(200, 100, ie24RGB, 0.0);
    b.Fill(double(clWhite));
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    const TRect r = p->TextOut(c.x, c.y, text, &font, 0, true, false, false);
    EXPECT_EQ(r, TRect(c.wantX, c.wantY, c.wantX + ext.cx, c.wantY + ext.cy));
    const TRect ink = Ink(b);
    EXPECT_GT(ink.Right - ink.Left, ext.cx / 2);
    EXPECT_TRUE(Inside(ink, r)) << ink.Left << "," << ink.Top << "-" << ink.Right << "," << ink.Bottom;
    EXPECT_EQ(b.Width(), 200);
  }
}

TEST(TextOut, FontArgumentsColourAndAntialiasing) {
  // Black text on white: anti-aliased edges give greys, plain text none.
  for (const bool antiAlias : {true, false}) {
    TIEBitmap b(120, 40, ie24RGB, 0.0);
    b.Fill(double(clWhite));
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->TextOut(2, 2, QStringLiteral("Wave 42"), QStringLiteral("DejaVu Sans"), 16, clBlack, TFontStyles{}, 0,
               antiAlias, false, false);
    int32_t black = 0, grey = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 120; ++x) {
        const TRGB c = b.GetPixels_ie24RGB(x, y);
        if (c == TRGB{0, 0, 0})
          ++black;
        else if (!(c == TRGB{255, 255, 255}))
          ++grey;
      }
    EXPECT_GT(black, 20) << antiAlias;
    if (antiAlias) {
      EXPECT_GT(grey, 20);
    } else {
      EXPECT_EQ(grey, 0);
    }
  }
  // The colour argument is the text's colour.
  TIEBitmap b(80, 30, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->TextOut(0, 0, QStringLiteral("RED"), QString(), 14, clRed, TFontStyles{fsBold}, 0, false, false, false);
  int32_t red = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      const TRGB c = b.GetPixels_ie24RGB(x, y);
      if (c == TRGB{0, 0, 255}) ++red;
      EXPECT_TRUE((c == TRGB{0, 0, 255}) || (c == TRGB{255, 255, 255}));
    }
  EXPECT_GT(red, 10);
}

TEST(TextOut, TurnedTextAndItsExtent) {
  const TFont font = TestFont(14);
  const String text = QStringLiteral("Vertical");
  const TSize ext = Measure(font, text);
  TIEBitmap b(150, 150, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  const TRect r = p->TextOut(20, 10, text, &font, 90, true, false, false);
  // A quarter turn swaps the sides.
  EXPECT_NEAR(r.Right - r.Left, ext.cy, 1);
  EXPECT_NEAR(r.Bottom - r.Top, ext.cx, 1);
  const TRect ink = Ink(b);
  EXPECT_TRUE(Inside(ink, TRect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1)));
  // Taller than wide: the text runs upwards.
  EXPECT_GT(ink.Bottom - ink.Top, 2 * (ink.Right - ink.Left));
}

TEST(TextOut, RectangleFormsClipAndNeverEnlarge) {
  const TFont font = TestFont(20);
  TIEBitmap b(200, 60, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  const TRect box(10, 5, 40, 30);
  p->TextOut(box, QStringLiteral("A rather long line"), &font, 0, false);
  const TRect ink = Ink(b);
  EXPECT_TRUE(Inside(ink, box)) << ink.Left << "," << ink.Top << "-" << ink.Right << "," << ink.Bottom;
  EXPECT_GT(ink.Right, 30);
  EXPECT_EQ(b.Width(), 200);
  // The named-font rectangle form measures only when asked to.
  TIEBitmap c(100, 40, ie24RGB, 0.0);
  c.Fill(double(clWhite));
  auto q = TVazuzAdProc::CreateFromBitmap(&c);
  const TRect m = q->TextOut(TRect(-902, 0, -902 + 50, 20), QStringLiteral("x"), QString(), 12, clBlack,
                             TFontStyles{}, 0, true);
  EXPECT_EQ(Ink(c), TRect(0, 0, 0, 0));
  EXPECT_EQ(m.Left, (100 - (m.Right - m.Left)) / 2);
}

TEST(TextOut, MeasuringTakesUndoAndFinishes) {
  const TFont font = TestFont(12);
  TIEBitmap b(100, 40, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  int32_t finished = 0;
  p->OnFinishWork = [&](TObject*) { ++finished; };
  const TRect r = p->TextOut(-902, -902, QStringLiteral("Hi"), &font, 0, true, true, true);
  EXPECT_EQ(Ink(b), TRect(0, 0, 0, 0));
  EXPECT_GT(r.Right, r.Left);
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(p->UndoCount(), 1);
  TIEUndoSource source;
  int32_t op = 0, index = 0;
  String caption;
  p->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(op, 93);
  EXPECT_EQ(caption, QStringLiteral("Insert Text"));
  // An image without pixels: the box is measured, nothing is drawn.
  TVazuzAdProc none(false);
  const TRect e = none.TextOut(0, 0, QStringLiteral("Hi"), &font, 0, true, false, false);
  EXPECT_EQ(e, TRect(0, 0, r.Right - r.Left, r.Bottom - r.Top));
  EXPECT_EQ(none.IEBitmap()->Width(), 0);
}

TEST(TextOut, AutoEnlargeGrowsOnlyWhereTheTextGoes) {
  const TFont font = TestFont(12);
  const String text = QStringLiteral("abcd");
  const TSize ext = Measure(font, text);
  ASSERT_GT(ext.cx, 10);
  ASSERT_LT(ext.cx, 100);
  struct Case {
    int32_t w, h, x, y, wantW, wantH;
  };
  for (const Case c : {// 100 wide at X = 90: 90 + the larger of 100 and the text.
                       Case{100, 40, 90, 0, 190, 40},
                       Case{100, 40, 0, 35, 100, 75},
                       // fits: nothing grows
                       Case{100, 40, 0, 0, 100, 40},
                       // above the image and too far right: the height is kept
                       Case{50, 40, 40, -30, 90, 40}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    TIEBitmap b(c.w, c.h, ie24RGB, 0.0);
    b.Fill(double(clWhite));
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->SetBackground(clBlue);
    p->TextOut(c.x, c.y, text, &font, 0, true, true, false);
    EXPECT_EQ(b.Width(), c.wantW);
    EXPECT_EQ(b.Height(), c.wantH);
    // The new area takes the background.
    if (c.wantW > c.w) {
      EXPECT_EQ(b.GetPixels_ie24RGB(c.wantW - 1, c.wantH - 1), (TRGB{255, 0, 0}));
    }
  }
  // With an alpha channel the new area takes the alpha of pixel (0, 0).
  TIEBitmap b(100, 40, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  b.AlphaChannel()->Fill(255.0);
  b.AlphaChannel()->SetPixels_ie8(0, 0, 33);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->TextOut(90, 0, text, &font, 0, true, true, false);
  ASSERT_EQ(b.Width(), 190);
  EXPECT_EQ(b.GetAlpha(189, 39), 33);
  EXPECT_EQ(b.GetAlpha(50, 20), 255);
}

TEST(TextOut, PositionsTooFarOutAreRefused) {
  const TFont font = TestFont(12);
  // Past the side limit, or within it on both sides but too many pixels.
  for (const auto& [x, y] :
       std::vector<std::pair<int32_t, int32_t>>{{1000000000, 0}, {0, 2000000000}, {60000, 60000}}) {
    TIEBitmap b(50, 20, ie24RGB, 0.0);
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->SetAutoUndo(true);
    try {
      p->TextOut(x, y, QStringLiteral("x"), &font, 0, true, true, false);
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Text position too far outside the image"));
    }
    EXPECT_EQ(p->UndoCount(), 0);
    EXPECT_EQ(b.Width(), 50);
  }
  // Without enlarging such a position draws nothing and changes nothing.
  TIEBitmap b(50, 20, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  const TRect r = p->TextOut(2147483600, -2147483600, QStringLiteral("far"), &font, 0, true, false, false);
  EXPECT_EQ(r.Left, 2147483600);
  EXPECT_EQ(Ink(b), TRect(0, 0, 0, 0));
}

TEST(TextOutEx, BlocksArePlacedSizedAndFramed) {
  const TFont font = TestFont(14);
  const String text = QStringLiteral("Block");
  // Measured first, then placed by the codes against the block's size.
  TIEBitmap b(200, 100, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  p->SetUndoLimit(10);
  const TSize measured = p->TextOutEx(0, 0, 0, 0, text, &font, 0, iejLeft, ielTop, false, false, true, true);
  EXPECT_EQ(Ink(b), TRect(0, 0, 0, 0));
  EXPECT_EQ(p->UndoCount(), 1);
  const TSize drawn = p->TextOutEx(-902, -902, 0, 0, text, &font, 0, iejLeft, ielTop, false, false, true, false);
  EXPECT_EQ(drawn, measured);
  const TRect box((200 - drawn.cx) / 2, (100 - drawn.cy) / 2, (200 - drawn.cx) / 2 + drawn.cx,
                  (100 - drawn.cy) / 2 + drawn.cy);
  const TRect ink = Ink(b);
  EXPECT_TRUE(Inside(ink, box)) << ink.Left << "," << ink.Top << "-" << ink.Right << "," << ink.Bottom;
  EXPECT_GT(ink.Right - ink.Left, drawn.cx / 2);
  ASSERT_EQ(p->UndoCount(), 2);

  // A filled rectangle frame of a given size: the box is red, the rest white.
  TIEBitmap c(120, 80, ie24RGB, 0.0);
  c.Fill(double(clWhite));
  auto q = TVazuzAdProc::CreateFromBitmap(&c);
  const TSize framed = q->TextOutEx(10, 20, 60, 30, text, &font, 0, iejCenter, ielCenter, 0, 0, 255, 255, 255, gpgNone,
                                    iesRectangle, 0, 0, clRed, clNone, gpgNone, 4, 0, false, false, false, false);
  EXPECT_EQ(framed, TSize(60, 30));
  EXPECT_EQ(Ink(c), TRect(10, 20, 70, 50));
  EXPECT_EQ(c.GetPixels_ie24RGB(12, 22), (TRGB{0, 0, 255}));
  EXPECT_EQ(c.GetPixels_ie24RGB(5, 5), (TRGB{255, 255, 255}));
}

TEST(TextOutEx, WrappingShrinkingBorderAndGradient) {
  const TFont font = TestFont(14);
  const String words = QStringLiteral("one two three four five");
  TIEBitmap b(300, 300, ie24RGB, 0.0);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  const TSize line = p->TextOutEx(0, 0, 0, 0, words, &font, 0, iejLeft, ielTop, false, false, true, true);
  const TSize wrapped = p->TextOutEx(0, 0, 60, 0, words, &font, 0, iejLeft, ielTop, true, false, true, true);
  EXPECT_EQ(wrapped.cx, 60);
  EXPECT_GT(wrapped.cy, 2 * line.cy);

  // Shrunk to fit: no ink outside the box.
  TIEBitmap s(200, 60, ie24RGB, 0.0);
  s.Fill(double(clWhite));
  auto ps = TVazuzAdProc::CreateFromBitmap(&s);
  ps->TextOutEx(5, 5, 50, 20, words, &font, 0, iejLeft, ielTop, false, true, false, false);
  const TRect ink = Ink(s);
  EXPECT_GT(ink.Right, ink.Left);
  EXPECT_TRUE(Inside(ink, TRect(5, 5, 55, 25))) << ink.Left << "," << ink.Top << "-" << ink.Right << "," << ink.Bottom;

  // A green border round black text; a gradient from black to red.
  struct Case {
    int32_t border;
    TIEGDIPlusGradient gradient;
  };
  for (const Case c : {Case{2, gpgNone}, Case{0, gpgHorizontal}}) {
    TIEBitmap t(200, 60, ie24RGB, 0.0);
    t.Fill(double(clWhite));
    auto pt = TVazuzAdProc::CreateFromBitmap(&t);
    pt->TextOutEx(5, 5, 0, 0, QStringLiteral("MMMM"), &font, 0, iejLeft, ielTop, c.border, clLime, 255, 255, clRed,
                  c.gradient, false, false, false, false);
    int32_t green = 0, black = 0, reddish = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 200; ++x) {
        const TRGB px = t.GetPixels_ie24RGB(x, y);
        if (px == TRGB{0, 255, 0}) ++green;
        if (px == TRGB{0, 0, 0}) ++black;
        if (px.r > 100 && px.g < 50 && px.b < 50) ++reddish;
      }
    if (c.border > 0) {
      EXPECT_GT(green, 20);
      EXPECT_GT(black, 20);
    } else {
      EXPECT_EQ(green, 0);
      EXPECT_GT(reddish, 10);
    }
  }
}

// ---- Transition frames ----

uint8_t Green(TIEBitmap& B, int32_t X, int32_t Y) { return B.GetPixels_ie24RGB(X, Y).g; }

TEST(TransitionFrames, PicturesAreFittedToOneFrame) {
  struct Case {
    bool stretchSmall;
    TRGB corner;  // pixel (0, 0) of the start after fitting
  };
  for (const Case c : {Case{false, TRGB{20, 30, 40}}, Case{true, TRGB{255, 0, 0}}}) {
    TIEBitmap start(640, 480, ie24RGB, 0.0), end(800, 600, ie24RGB, 0.0);
    start.Fill(TRGBA{20, 30, 40, 255});
    end.Fill(TRGBA{1, 2, 3, 255});
    TVazuzAdProc p(false);
    p.PrepareTransitionBitmaps(&start, &end, iettCrossDissolve, TRect(0, 0, 0, 0), TRect(0, 0, 0, 0), true, -1, -1,
                               c.stretchSmall, clBlue, rfFastLinear, nullptr);
    EXPECT_EQ(start.Width(), 800);
    EXPECT_EQ(start.Height(), 600);
    EXPECT_EQ(end.Width(), 800);
    EXPECT_EQ(start.GetPixels_ie24RGB(0, 0), c.corner) << c.stretchSmall;
    // The picture's middle stays the picture.
    EXPECT_EQ(start.GetPixels_ie24RGB(400, 300), (TRGB{20, 30, 40}));
    // The frames are of the frame size and start from the fitted start.
    TIEBitmap frame;
    p.CreateTransitionBitmap(0, &frame);
    EXPECT_EQ(frame.Width(), 800);
    EXPECT_EQ(frame.Height(), 600);
    EXPECT_EQ(frame.GetPixels_ie24RGB(0, 0), c.corner);
    p.CreateTransitionBitmap(100, &frame);
    EXPECT_EQ(frame.GetPixels_ie24RGB(400, 300), (TRGB{1, 2, 3}));
  }
  // A smaller frame: both shrink into it keeping their proportions, on the
  // processing object's background.
  TIEBitmap start(400, 100, ie24RGB, 0.0), end(100, 100, ie24RGB, 0.0);
  TVazuzAdProc p(false);
  p.SetBackground(clLime);
  p.PrepareTransitionBitmaps(&start, &end, iettNone, 200, 200, TColor(-1), rfFastLinear, nullptr);
  EXPECT_EQ(start.Width(), 200);
  EXPECT_EQ(start.Height(), 200);
  EXPECT_EQ(start.GetPixels_ie24RGB(100, 10), (TRGB{0, 255, 0}));
  EXPECT_EQ(start.GetPixels_ie24RGB(100, 100), (TRGB{0, 0, 0}));
}

TEST(TransitionFrames, CrossDissolveAndTimingFollowTheProgress) {
  struct Case {
    int32_t Timing;
    float Progress;
    int Level;  // from 0 to 200
  };
  // Exponential: (10^p - 1) / 9; logarithmic: log10(1 + 9p); clamped to 0..100.
  const Case cases[] = {{iettLinear, 50, 100},       {iettLinear, 12.5f, 25},     {iettExponential, 50, 48},
                        {iettLogarithmic, 50, 148},  {iettLinear, -20, 0},        {iettLinear, 130, 200}};
  for (const Case& c : cases) {
    TIEBitmap start(6, 4, ie24RGB, 0.0), end(6, 4, ie24RGB, 0.0);
    end.Fill(TRGBA{200, 200, 200, 255});
    TVazuzAdProc p(false);
    p.PrepareTransitionBitmaps(&start, &end, iettCrossDissolve, TRect(0, 0, 0, 0), TRect(0, 0, 0, 0), true, -1, -1,
                               false, clBlack, rfFastLinear, 96, c.Timing);
    TIEBitmap frame;
    p.CreateTransitionBitmap(c.Progress, &frame);
    EXPECT_EQ(int(Green(frame, 2, 2)), c.Level) << c.Timing << " at " << c.Progress;
  }
}

TEST(TransitionFrames, PanZoomNeedsNoEndAndFramesFollowThePreparation) {
  TVazuzAdProc p(false);
  TIEBitmap frame;
  try {
    p.CreateTransitionBitmap(50, &frame);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Transition has not been prepared!"));
  }
  // Columns numbered by their green level.
  TIEBitmap start(200, 100, ie24RGB, 0.0);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) start.SetPixels_ie24RGB(x, y, TRGB{0, uint8_t(x), 0});
  TIEBitmap original;
  original.Assign(&start);
  try {
    p.PrepareTransitionBitmaps(&start, nullptr, iettCrossDissolve, -1, -1, clBlack, rfFastLinear, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("EndBitmap not assigned"));
  }
  // Pan-zoom: the frame is the start's size; the views are 100 x 50 pieces
  // of the picture as it was given, from the left to the right half.
  p.PrepareTransitionBitmaps(&start, nullptr, iettPanZoom, TRect(0, 0, 100, 50), TRect(100, 50, 200, 100), true,
                             100, 50, false, clBlack, rfFastLinear, 40, 0);
  p.CreateTransitionBitmap(0, &frame);
  ASSERT_EQ(frame.Width(), 100);
  ASSERT_EQ(frame.Height(), 50);
  EXPECT_EQ(Green(frame, 0, 0), 0);
  p.CreateTransitionBitmap(50, &frame);
  EXPECT_EQ(Green(frame, 0, 0), 50);
  EXPECT_EQ(Green(frame, 99, 49), 149);
  // Into a platform bitmap.
  TBitmap shown;
  p.CreateTransitionBitmap(100, &shown);
  EXPECT_EQ(shown.Width(), 100);
  EXPECT_EQ(shown.Height(), 50);
  TIEBitmap back;
  back.CopyFromTBitmap(&shown, false);
  EXPECT_EQ(Green(back, 0, 0), 100);
  // A view of the whole picture reshaped to the frame's proportions keeps
  // the picture undistorted: 200 x 100 into a 50 x 50 frame shows a square.
  p.PrepareTransitionBitmaps(&original, nullptr, iettPanZoom, TRect(0, 0, 0, 0), TRect(0, 0, 0, 0), true, 50, 50,
                             false, clBlack, rfNone, 96, 0);
  p.CreateTransitionBitmap(0, &frame);
  ASSERT_EQ(frame.Width(), 50);
  EXPECT_NEAR(Green(frame, 0, 25), 50, 2);
  EXPECT_NEAR(Green(frame, 49, 25), 148, 2);
}

TEST(TransitionFrames, PlatformBitmapsStayAsTheyWere) {
  TBitmap a(64, 48), b(32, 32);
  TVazuzAdProc p(false);
  p.PrepareTransitionBitmaps(&a, &b, iettCrossDissolve, -1, -1, clWhite, rfFastLinear);
  EXPECT_EQ(a.Width(), 64);
  EXPECT_EQ(b.Width(), 32);
  TIEBitmap frame;
  p.CreateTransitionBitmap(30, &frame);
  EXPECT_EQ(frame.Width(), 64);
  EXPECT_EQ(frame.Height(), 48);
}

TEST(TransitionFrames, RefusalsChangeNothing) {
  struct Case {
    int32_t Effect;
    int32_t w, h, sw, sh;
    bool WithEnd;
    const char* Message;
  };
  const Case cases[] = {
      {12, -1, -1, 64, 48, true, "Transition style 12 is not available"},
      {-3, -1, -1, 64, 48, true, "Transition style -3 is not available"},
      {iettCrossDissolve, 100000, 100000, 10, 10, true, "Invalid transition frame size"},
      {iettCrossDissolve, 0, 50, 10, 10, true, "Invalid transition frame size"},
      {iettCrossDissolve, -1, -1, 0, 0, true, "Invalid transition frame size"},
      {iettPanZoom, -1, -1, 0, 0, false, "Invalid transition frame size"},
      {7, -1, -1, 64, 48, false, "EndBitmap not assigned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    // A larger end picture: a preparation that went ahead would enlarge the start.
    const int32_t ew = c.sw > 0 ? c.sw + 16 : 0, eh = c.sh > 0 ? c.sh + 12 : 0;
    TIEBitmap start(c.sw, c.sh, ie24RGB, 0.0), end(ew, eh, ie24RGB, 0.0);
    TVazuzAdProc p(false);
    try {
      p.PrepareTransitionBitmaps(&start, c.WithEnd ? &end : nullptr, c.Effect, c.w, c.h, clBlack, rfFastLinear,
                                 nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
    }
    EXPECT_EQ(start.Width(), c.sw);
    EXPECT_EQ(end.Width(), ew);
    TIEBitmap frame;
    EXPECT_THROW(p.CreateTransitionBitmap(50, &frame), EIEException);
  }
  TVazuzAdProc p(false);
  try {
    p.PrepareTransitionBitmaps(nullptr, nullptr, iettPanZoom, -1, -1, clBlack, rfFastLinear, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("StartBitmap not assigned"));
  }
}

}  // namespace
