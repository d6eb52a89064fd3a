// The view's layer edits behind the Layer commands: the selected layers
// moved in the stack, and a new layer made of the selected area.
#include <gtest/gtest.h>

#include <string>

#include "imaging/layers/image_layer.h"
#include "imaging/view/tests/layer_test_picture.h"
#include "imaging/view/vazuzad_view.h"

namespace {

// The background and four layers named A to D, bottom up.
void FourNamedLayers(TVazuzAdView& V) {
  V.IEBitmap()->Assign(LayerTestPicture(40, 30, 10).get());
  V.Update();
  V.SetLayerOptions(LayerOptionBit(loAllowMultiSelect));
  for (const char* name : {"A", "B", "C", "D"}) {
    const int32_t i = V.LayersAdd(ielkShape, 2, 2, 10, 10);
    V.GetLayer(i)->SetName(QString::fromLatin1(name));
  }
}

std::string Order(TVazuzAdView& V) {
  std::string s;
  for (int32_t i = 1; i < V.LayersCount(); ++i) s += V.GetLayer(i)->Name().toStdString();
  return s;
}

}  // namespace

TEST(ViewLayerEdits, ArrangingMovesTheSelectedLayersTogetherAndLeavesTheBackgroundAtTheBottom) {
  struct Case {
    const char* Selected;  // the names of the selected layers
    TIELayersArrangement Arrangement;
    const char* Order;
  };
  const Case cases[] = {
      {"B", ielaToFront, "ACDB"},
      {"B", ielaForward, "ACBD"},
      {"B", ielaBackward, "BACD"},
      {"C", ielaToBack, "CABD"},
      {"AC", ielaToFront, "BDAC"},
      {"BD", ielaToBack, "BDAC"},
      {"AC", ielaForward, "BADC"},
      {"BD", ielaBackward, "BADC"},
      {"CD", ielaForward, "ABCD"},
      {"AB", ielaBackward, "ABCD"},
      {"D", ielaToFront, "ABCD"},
      // Nothing selected: the current layer (C) moves.
      {"", ielaToFront, "ABDC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Selected) + " " + std::to_string(int(c.Arrangement)));
    TVazuzAdView v;
    FourNamedLayers(v);
    for (int32_t i = 1; i < v.LayersCount(); ++i)
      v.GetLayer(i)->SetSelected(std::string(c.Selected).find(v.GetLayer(i)->Name().toStdString()) !=
                                 std::string::npos);
    v.SetLayersCurrent(3);
    TIELayer* current = v.CurrentLayer();
    TIELayer* background = v.GetLayer(0);
    v.LayersArrangeSelected(c.Arrangement);
    EXPECT_EQ(Order(v), c.Order);
    EXPECT_EQ(v.GetLayer(0), background);
    EXPECT_EQ(v.CurrentLayer(), current);
  }
}

TEST(ViewLayerEdits, ALayerFromTheSelectionHoldsItsPixelsAtItsPlaceAndIsClearOutsideAShapedSelection) {
  TVazuzAdView v;
  v.IEBitmap()->Assign(LayerTestPicture(40, 30, 10).get());
  v.Update();
  EXPECT_EQ(v.LayersCreateFromSelection(), -1) << "a layer without a selection";
  EXPECT_EQ(v.LayersCount(), 1);

  // Two rectangles side by side at different heights: an L-like shape.
  v.Select(5, 4, 15, 10);
  v.Select(15, 8, 25, 20, iespAdd);
  const int32_t i = v.LayersCreateFromSelection();
  ASSERT_EQ(i, 1);
  EXPECT_EQ(v.LayersCurrent(), 1);
  auto* l = static_cast<TIEImageLayer*>(v.GetLayer(1));
  ASSERT_EQ(l->Kind(), ielkImage);
  EXPECT_EQ(l->PosX(), 5);
  EXPECT_EQ(l->PosY(), 4);
  ASSERT_EQ(l->Bitmap()->Width(), 20);
  ASSERT_EQ(l->Bitmap()->Height(), 16);
  const TRGB inside = l->Bitmap()->GetPixels_ie24RGB(2, 2), source = v.IEBitmap()->GetPixels_ie24RGB(7, 6);
  EXPECT_EQ(inside.r, source.r);
  EXPECT_EQ(inside.g, source.g);
  EXPECT_EQ(inside.b, source.b);
  ASSERT_TRUE(l->Bitmap()->HasAlphaChannel(false));
  TIEBitmap* alpha = l->Bitmap()->AlphaChannel();
  EXPECT_EQ(alpha->GetPixels_ie8(2, 2), 255);    // in the first rectangle
  EXPECT_EQ(alpha->GetPixels_ie8(15, 10), 255);  // in the second
  EXPECT_EQ(alpha->GetPixels_ie8(2, 12), 0);     // below the first, beside the second
  EXPECT_EQ(alpha->GetPixels_ie8(15, 1), 0);     // above the second

  // A plain rectangle gives an opaque layer.
  v.Select(0, 0, 8, 8);
  const int32_t j = v.LayersCreateFromSelection();
  ASSERT_EQ(j, 2);
  auto* r = static_cast<TIEImageLayer*>(v.GetLayer(j));
  EXPECT_FALSE(r->Bitmap()->HasAlphaChannel(true));
}
