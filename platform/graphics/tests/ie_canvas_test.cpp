// The anti-aliased drawing layer: its transform moves what is drawn, its
// opacities blend, and freeing it runs the owner's handler exactly once.
#include "platform/graphics/ie_canvas.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"

#include <gtest/gtest.h>

namespace {

void FillWhite(TBitmap& b, int w, int h) {
  b.SetSize(w, h);
  b.Canvas()->Brush()->Color = clWhite;
  b.Canvas()->FillRect(TRect(0, 0, w, h));
}

TEST(IECanvasTest, TranslationMovesTheDrawing) {
  TBitmap b;
  FillWhite(b, 10, 10);
  TIECanvas canvas(b.Canvas(), false);
  canvas.TranslateTransform(-3, -4);
  canvas.TranslateTransform(1, 1);
  canvas.Brush()->Color = clBlack;
  canvas.FillRect(5, 6, 6, 7);  // lands at (3, 3)
  EXPECT_EQ(b.Canvas()->Pixels(3, 3), clBlack);
  EXPECT_EQ(b.Canvas()->Pixels(5, 6), clWhite);
  canvas.ResetTransform();
  canvas.FillRect(5, 6, 6, 7);
  EXPECT_EQ(b.Canvas()->Pixels(5, 6), clBlack);
}

TEST(IECanvasTest, BrushOpacityBlendsOverWhatIsThere) {
  TBitmap b;
  FillWhite(b, 4, 4);
  TIECanvas canvas(b.Canvas(), false);
  canvas.Brush()->Color = clBlack;
  canvas.SetBrushOpacity(0.5);
  canvas.FillRect(0, 0, 4, 4);
  const uint32_t rgb = uint32_t(b.Canvas()->Pixels(1, 1));
  EXPECT_NEAR(int(rgb & 0xFF), 128, 2);
  canvas.SetBrushOpacity(7.0);  // clamped to opaque
  EXPECT_DOUBLE_EQ(canvas.BrushOpacity(), 1.0);
}

TEST(IECanvasTest, ClearStylesDrawNothing) {
  TBitmap b;
  FillWhite(b, 6, 6);
  TIECanvas canvas(b.Canvas());
  canvas.Pen()->Style = psClear;
  canvas.Brush()->Style = bsClear;
  canvas.Rectangle(0, 0, 6, 6);
  canvas.Ellipse(0, 0, 6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.Canvas()->Pixels(x, y), clWhite);
}

TEST(IECanvasTest, DestroyHandlerRunsOnce) {
  TBitmap b;
  FillWhite(b, 2, 2);
  int calls = 0;
  {
    TIECanvas canvas(b.Canvas());
    canvas.OnDestroy = [&calls](TIECanvas*) { ++calls; };
  }
  EXPECT_EQ(calls, 1);
}

}  // namespace
