// A processing object attached to a view of layers works on the current
// layer: an operation changes that layer's pixels and no other, a switch of
// the current layer takes the next operation along, and an image undo goes
// back into the layer it was taken on, whichever layer is current then.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/layers/image_layer.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/tests/layer_test_picture.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/exceptions.h"

namespace {

bool SameImage(TIEBitmap& A, TIEBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat()) return false;
  for (int32_t y = 0; y < A.Height(); ++y)
    if (std::memcmp(A.GetScanline(y), B.GetScanline(y), size_t(A.Width()) * 3) != 0) return false;
  return true;
}

void Negate(TIEBitmap& Source, TIEBitmap& Out) {
  Out.Assign(&Source);
  for (int32_t y = 0; y < Out.Height(); ++y)
    for (int32_t x = 0; x < Out.Width(); ++x) {
      const TRGB p = Out.GetPixels_ie24RGB(x, y);
      Out.SetPixels_ie24RGB(x, y, TRGB{uint8_t(255 - p.b), uint8_t(255 - p.g), uint8_t(255 - p.r)});
    }
}

// A background and two image layers beside each other on it, each drawn
// fully opaque so that the merged picture shows their own pixels.
struct TwoLayerView {
  TVazuzAdView view;
  TVazuzAdProc proc{true};
  TIEBitmap original[3];

  TwoLayerView() {
    view.IEBitmap()->Assign(LayerTestPicture(40, 30, 10).get());
    view.Update();
    view.LayersAddEx(ielkImage, 4, 3, 0, 0, LayerTestPicture(12, 10, 90).release(), false, false, false);
    view.LayersAddEx(ielkImage, 24, 14, 0, 0, LayerTestPicture(10, 8, 170).release(), false, false, false);
    proc.SetAttachedVazuzAd(&view);
    proc.SetUndoLimit(5);
    for (int32_t i = 0; i < 3; ++i) original[i].Assign(Pixels(i));
  }

  // The user picks layer Index and negates it.
  void NegateLayer(int32_t Index) {
    view.SetLayersCurrent(Index);
    proc.Negative();
  }

  TIEBitmap* Pixels(int32_t Index) { return static_cast<TIEImageLayer*>(view.GetLayer(Index))->Bitmap(); }

  // Whether the first three layers hold their original pixels ("o"), their
  // negative ("n"), something else ("?") or no pixels ("-"), bottom first.
  std::string States() {
    std::string s;
    for (int32_t i = 0; i < 3 && i < view.LayersCount(); ++i) {
      if (view.GetLayer(i)->Kind() != ielkImage) {
        s += '-';
        continue;
      }
      TIEBitmap negative;
      Negate(original[i], negative);
      s += SameImage(*Pixels(i), original[i]) ? 'o' : SameImage(*Pixels(i), negative) ? 'n' : '?';
    }
    return s;
  }
};

}  // namespace

TEST(ViewLayerProcessing, AnOperationChangesTheCurrentLayerAndTheMergedPictureShowsIt) {
  TwoLayerView t;
  t.view.SetLayersCurrent(1);
  ASSERT_EQ(t.proc.IEBitmap(), t.Pixels(1));
  t.proc.Negative();
  EXPECT_EQ(t.States(), "ono");
  // What the user sees: the layer's place in the merged picture is negated,
  // the background around it is not.
  TIEBitmap merged;
  t.view.LayersSaveMergedTo(merged, false);
  TIEBitmap negative;
  Negate(t.original[1], negative);
  EXPECT_TRUE(merged.GetPixels_ie24RGB(4 + 5, 3 + 6) == negative.GetPixels_ie24RGB(5, 6));
  EXPECT_TRUE(merged.GetPixels_ie24RGB(1, 1) == t.original[0].GetPixels_ie24RGB(1, 1));
  // The entry names the layer it holds the pixels of.
  TIEUndoSource source;
  int32_t operation = 0, index = -1;
  String caption;
  t.proc.GetUndoInfo(0, source, operation, caption, index);
  EXPECT_EQ(source, ieuImage);
  EXPECT_EQ(operation, 68);
  EXPECT_EQ(index, 1);

  // The next operation follows a switch of the current layer.
  t.NegateLayer(2);
  EXPECT_EQ(t.States(), "onn");
  t.NegateLayer(0);
  EXPECT_EQ(t.States(), "nnn");
}

TEST(ViewLayerProcessing, UndoAndRedoGoBackIntoTheLayerTheStepWasTakenOn) {
  // The layer current when undoing and redoing: the one edited, another
  // image layer, the background.
  for (const int32_t currentAtUndo : {1, 2, 0}) {
    SCOPED_TRACE(currentAtUndo);
    TwoLayerView t;
    t.NegateLayer(1);
    ASSERT_EQ(t.States(), "ono");
    t.view.SetLayersCurrent(currentAtUndo);

    t.proc.Undo(true);
    EXPECT_EQ(t.States(), "ooo");
    EXPECT_EQ(t.proc.UndoCount(), 0);
    ASSERT_EQ(t.proc.RedoCount(), 1);

    t.proc.Redo(true);
    EXPECT_EQ(t.States(), "ono");
    EXPECT_EQ(t.proc.RedoCount(), 0);
    // Undo without moving entries restores the same layer again.
    t.proc.Undo(false);
    t.proc.Undo(false);
    EXPECT_EQ(t.States(), "ooo");
    EXPECT_EQ(t.view.LayersCurrent(), currentAtUndo);
  }
}

TEST(ViewLayerProcessing, ASelectionReachingPastTheLayerKeepsTheEditInsideIt) {
  TwoLayerView t;
  // The selection is made on the background, larger than layer 1 itself.
  t.view.Select(2, 2, 30, 25);
  t.view.SetLayersCurrent(1);
  t.proc.Negative();
  EXPECT_EQ(t.States()[0], 'o');
  EXPECT_EQ(t.States()[2], 'o');
  EXPECT_EQ(t.Pixels(1)->Width(), 12);
  EXPECT_EQ(t.Pixels(1)->Height(), 10);
  EXPECT_FALSE(SameImage(*t.Pixels(1), t.original[1]));
  t.proc.Undo(true);
  EXPECT_EQ(t.States(), "ooo");
}

TEST(ViewLayerProcessing, UndoRectCopiesBackIntoTheLayerTheStepWasTakenOn) {
  TwoLayerView t;
  t.NegateLayer(1);
  t.view.SetLayersCurrent(0);
  t.proc.UndoRect(0, 0, 11, 9);
  EXPECT_EQ(t.States(), "ooo");
}

TEST(ViewLayerProcessing, ASnapshotOfALayerThatWentGoesToTheLastLayerLeft) {
  TwoLayerView t;
  t.NegateLayer(2);
  t.view.LayersRemove(2);
  t.proc.Undo(true);
  // Layer 2's pixels are held to the layers there are: layer 1 takes them.
  EXPECT_TRUE(SameImage(*t.Pixels(1), t.original[2]));
  EXPECT_TRUE(SameImage(*t.Pixels(0), t.original[0]));
}

TEST(ViewLayerProcessing, ALayerWithoutPixelsRefusesOperationsAndUndoWithAMessage) {
  TwoLayerView t;
  // An operation on a text layer: refused before any snapshot is taken.
  t.view.LayersAdd(ielkText, 2, 2, 20, 10);
  ASSERT_EQ(t.view.LayersCurrent(), 3);
  try {
    t.proc.Negative();
    ADD_FAILURE() << "no failure";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Active layer does not contain bitmap"));
  }
  EXPECT_EQ(t.States(), "ooo");
  EXPECT_EQ(t.proc.UndoCount(), 0);

  // A step whose layer became a text layer since: refused, both stores and
  // every layer as they were.
  t.view.LayersRemove(3);
  t.NegateLayer(2);
  t.view.LayersRemove(2);
  t.view.LayersAdd(ielkText, 2, 2, 20, 10);
  ASSERT_EQ(t.view.GetLayer(2)->Kind(), ielkText);
  try {
    t.proc.Undo(true);
    ADD_FAILURE() << "no failure";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The layer of this step does not contain a bitmap"));
  }
  EXPECT_EQ(t.proc.UndoCount(), 1);
  EXPECT_EQ(t.proc.RedoCount(), 0);
  EXPECT_TRUE(SameImage(*t.Pixels(0), t.original[0]));
  EXPECT_TRUE(SameImage(*t.Pixels(1), t.original[1]));
}
