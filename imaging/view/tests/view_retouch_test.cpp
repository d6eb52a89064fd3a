// The view's retouch and clone brushes driven with the mouse: every mode
// changes pixels along the dragged path and none outside the brush's reach,
// a stroke is one undo step that gives the image back whole, the clone tool
// copies from its Ctrl+clicked source, and the brush settings dialog.
#include "imaging/layers/image_layer.h"
#include "imaging/view/brush_dialog.h"
#include "imaging/view/vazuzad_view.h"

#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/tests/processing_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <vector>

using enum TIESelectionTool;

namespace {

constexpr int32_t W = 120, H = 80;

void Mouse(TVazuzAdView& View, QEvent::Type Type, int X, int Y, Qt::MouseButtons Buttons,
           Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  const QPointF at(X, Y);
  const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(Type, at, View.mapToGlobal(at), button, Buttons, Keys);
  QCoreApplication::sendEvent(&View, &event);
}

// A left-button drag through Points (client pixels, here bitmap pixels too).
void Drag(TVazuzAdView& View, const std::vector<TPoint>& Points, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  Mouse(View, QEvent::MouseButtonPress, Points.front().X, Points.front().Y, Qt::LeftButton, Keys);
  for (size_t i = 1; i < Points.size(); ++i) Mouse(View, QEvent::MouseMove, Points[i].X, Points[i].Y, Qt::LeftButton, Keys);
  Mouse(View, QEvent::MouseButtonRelease, Points.back().X, Points.back().Y, Qt::NoButton, Keys);
}

struct BrushView {
  TVazuzAdView view;
  TIEBitmap before;
  int32_t strokes = 0;

  BrushView() {
    proc_test::FillPattern(*view.IEBitmap(), W, H);
    view.resize(W, H);
    view.Update();
    before.Assign(view.IEBitmap());
    view.OnBrushStroke = [this](TObject*) { ++strokes; };
  }
  bool Same(int32_t X, int32_t Y) { return view.IEBitmap()->GetPixels_ie24RGB(X, Y) == before.GetPixels_ie24RGB(X, Y); }
  bool Unchanged() {
    for (int32_t y = 0; y < H; ++y)
      if (std::memcmp(view.IEBitmap()->GetScanline(y), before.GetScanline(y), size_t(W) * 3) != 0) return false;
    return true;
  }
};

}  // namespace

TEST(ViewRetouch, EveryModeChangesThePathOnlyAndOneUndoGivesTheImageBack) {
  const struct {
    const char* Name;
    TIERetouchMode Mode;
  } cases[] = {{"blur", iermBlur},         {"motion blur", iermMotionBlur}, {"unsharpen", iermUnsharpen},
               {"smooth", iermSmooth},     {"sharpen", iermSharpen},        {"auto-sharpen", iermAutoSharpen},
               {"brightness", iermBrightness}, {"smudge", iermSmudge},      {"pixelize", iermPixelize},
               {"saturation", iermSaturation}, {"wave", iermWave}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BrushView t;
    t.view.SetMouseInteract(MouseInteractBit(miRetouchTool));
    t.view.SetRetouchMode(c.Mode);
    t.view.SetBrushSettings({20, 100, 30});
    const int32_t r = 10, y0 = 40;
    Drag(t.view, {{20, y0}, {45, y0}, {70, y0}, {100, y0}});
    int32_t changedOnPath = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const bool reach = x >= 20 - r && x <= 100 + r && std::abs(y - y0) <= r;
        if (!t.Same(x, y)) {
          ASSERT_TRUE(reach) << "changed outside the brush's reach at " << x << "," << y;
          ++changedOnPath;
        }
      }
    // Along the whole path, not at one end only.
    int32_t changedColumns = 0;
    for (int32_t x = 20; x <= 100; ++x) {
      bool any = false;
      for (int32_t y = y0 - r; y <= y0 + r; ++y) any = any || !t.Same(x, y);
      changedColumns += any;
    }
    EXPECT_GT(changedColumns, 60) << changedOnPath << " pixels changed";
    EXPECT_EQ(t.strokes, 1);
    ASSERT_EQ(t.view.Proc()->UndoCount(), 1);
    EXPECT_EQ(t.view.Proc()->UndoCaptions(0), QStringLiteral("Retouch"));
    t.view.Proc()->Undo();
    EXPECT_TRUE(t.Unchanged());
  }
}

TEST(ViewRetouch, OnlyTheBrushInteractionAloneWithNoSelectionToolPaints) {
  const struct {
    const char* Name;
    TIEMouseInteract Interact;
    TIESelectionTool Tool;
  } cases[] = {{"scroll", MouseInteractBit(miScroll), iestNone},
               {"retouch beside scrolling", TIEMouseInteract(MouseInteractBit(miRetouchTool) | MouseInteractBit(miScroll)),
                iestNone},
               {"a selection tool over the brush", MouseInteractBit(miRetouchTool), iestRectangle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BrushView t;
    t.view.SetMouseInteract(c.Interact);
    t.view.SetSelectionTool(c.Tool);
    t.view.SetRetouchMode(iermBrightness);
    Drag(t.view, {{20, 40}, {100, 40}});
    EXPECT_TRUE(t.Unchanged());
    EXPECT_EQ(t.strokes, 0);
  }
}

TEST(ViewRetouch, CloneCopiesFromTheCtrlClickedSourceAndNothingWithoutOne) {
  BrushView t;
  t.view.SetMouseInteract(MouseInteractBit(miCloneTool));
  t.view.SetBrushSettings({10, 100, 0});
  // Without a source a stroke paints nothing and leaves no undo step.
  Drag(t.view, {{80, 60}, {100, 60}});
  EXPECT_TRUE(t.Unchanged());
  EXPECT_EQ(t.view.Proc()->UndoCount(), 0);

  Drag(t.view, {{20, 20}}, Qt::ControlModifier);
  ASSERT_TRUE(t.view.CloneSourceSet());
  EXPECT_EQ(t.view.CloneSource(), TPoint(20, 20));
  EXPECT_TRUE(t.Unchanged()) << "setting the source painted";
  Drag(t.view, {{80, 60}, {90, 60}, {100, 60}});
  // The hard brush at full strength copies the source's pixels exactly.
  for (int32_t x = 80; x <= 100; ++x)
    for (int32_t dy = -3; dy <= 3; ++dy)
      ASSERT_TRUE(t.view.IEBitmap()->GetPixels_ie24RGB(x, 60 + dy) == t.before.GetPixels_ie24RGB(x - 60, 20 + dy))
          << x << "," << 60 + dy;
  EXPECT_TRUE(t.Same(60, 60)) << "painted before the stroke's start";
  ASSERT_EQ(t.view.Proc()->UndoCount(), 1);
  EXPECT_EQ(t.view.Proc()->UndoCaptions(0), QStringLiteral("Clone"));
  t.view.Proc()->Undo();
  EXPECT_TRUE(t.Unchanged());
  t.view.CancelCloneSource();
  EXPECT_FALSE(t.view.CloneSourceSet());
}

TEST(ViewRetouch, TheCurrentImageLayerIsPaintedInItsOwnPixelsAndTheBackgroundOnlyWhenItIsCurrent) {
  // A 20 x 10 picture drawn twice its size at (40, 30): a point of the image
  // lies at half its distance from the layer's corner in the layer's pixels.
  const struct {
    const char* Name;
    TIEMouseInteract Interact;
  } cases[] = {{"brightness", MouseInteractBit(miRetouchTool)}, {"clone", MouseInteractBit(miCloneTool)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BrushView t;
    auto picture = std::make_unique<TIEBitmap>();
    proc_test::FillPattern(*picture, 20, 10);
    TIEBitmap layerBefore;
    layerBefore.Assign(picture.get());
    const int32_t index = t.view.LayersAddEx(ielkImage, 40, 30, 40, 20, picture.release(), false, false, false);
    ASSERT_EQ(index, 1);
    t.view.SetLayersCurrent(index);
    TIEBitmap* pixels = static_cast<TIEImageLayer*>(t.view.GetLayer(index))->Bitmap();
    ASSERT_NE(pixels, nullptr);
    t.view.SetMouseInteract(c.Interact);
    t.view.SetRetouchMode(iermBrightness);
    t.view.SetBrushSettings({4, 100, 0});
    // The clone's source: 8 image pixels (4 layer pixels) left of the stroke.
    if (c.Interact == MouseInteractBit(miCloneTool)) Drag(t.view, {{50, 40}}, Qt::ControlModifier);
    Drag(t.view, {{58, 40}, {62, 40}});
    EXPECT_TRUE(t.Unchanged()) << "the background was painted";
    // Image (60, 40) is the layer's pixel (10, 5).
    EXPECT_FALSE(pixels->GetPixels_ie24RGB(10, 5) == layerBefore.GetPixels_ie24RGB(10, 5));
    if (c.Interact == MouseInteractBit(miCloneTool))
      EXPECT_TRUE(pixels->GetPixels_ie24RGB(10, 5) == layerBefore.GetPixels_ie24RGB(6, 5));
    EXPECT_TRUE(pixels->GetPixels_ie24RGB(1, 1) == layerBefore.GetPixels_ie24RGB(1, 1)) << "painted out of reach";
    ASSERT_EQ(t.view.Proc()->UndoCount(), 1);
    t.view.Proc()->Undo();
    TIEBitmap* restored = static_cast<TIEImageLayer*>(t.view.GetLayer(1))->Bitmap();
    ASSERT_NE(restored, nullptr);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 20; ++x)
        ASSERT_TRUE(restored->GetPixels_ie24RGB(x, y) == layerBefore.GetPixels_ie24RGB(x, y)) << x << "," << y;
  }
  // With the background current the same stroke paints the image under the layer.
  BrushView t;
  auto picture = std::make_unique<TIEBitmap>();
  proc_test::FillPattern(*picture, 20, 10);
  t.view.LayersAddEx(ielkImage, 40, 30, 40, 20, picture.release(), false, false, false);
  t.view.SetLayersCurrent(0);
  t.view.SetMouseInteract(MouseInteractBit(miRetouchTool));
  t.view.SetRetouchMode(iermBrightness);
  t.view.SetBrushSettings({4, 100, 0});
  Drag(t.view, {{58, 40}, {62, 40}});
  EXPECT_FALSE(t.Same(60, 40));
}

TEST(ViewRetouch, BrushSettingsAreHeldToTheirRangesAndTheDialogGivesThemOnOkOnly) {
  TVazuzAdView view;
  view.SetBrushSettings({0, 500, -3});
  EXPECT_TRUE((view.BrushSettings() == TIEBrushSettings{1, 100, 0}));
  view.SetBrushSettings({kIEBrushMaxSize + 1, 0, 101});
  EXPECT_TRUE((view.BrushSettings() == TIEBrushSettings{kIEBrushMaxSize, 1, 100}));

  view.SetBrushSettings({30, 50, 50});
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    QTimer::singleShot(0, [ok] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* d = static_cast<TIEBrushDialog*>(dialog);
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Brush Properties"));
      EXPECT_EQ(d->SizeEdit->value(), 30);
      d->SizeEdit->setValue(64);
      d->StrengthEdit->setValue(80);
      d->SoftnessEdit->setValue(0);
      (ok ? d->OkButton : d->CancelButton)->click();
    });
    EXPECT_EQ(view.BrushShowPropertiesDialog(), ok);
    EXPECT_TRUE((view.BrushSettings() == (ok ? TIEBrushSettings{64, 80, 0} : TIEBrushSettings{30, 50, 50})));
  }
}
