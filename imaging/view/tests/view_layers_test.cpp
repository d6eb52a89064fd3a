// The view's layers on Qt's offscreen platform: what it draws against the
// layers' own merge and against the blending formula, the current index
// through removing, arranging and merging, the layer events, the layers
// document through the view (round trip, damage, append), merging all
// layers, the boxes and grips of selected layers, and converting layers to
// polylines.
#include "imaging/view/vazuzad_view.h"

#include "imaging/layers/image_layer.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/view/tests/layer_test_picture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kW = 40, kH = 30;

std::unique_ptr<TVazuzAdView> ShownView() {
  auto v = std::make_unique<TVazuzAdView>();
  v->resize(kW, kH);
  v->SetBackground(clWhite);
  v->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
  return v;
}

std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, int Seed) { return LayerTestPicture(W, H, Seed); }

TIEImageLayer* AddImage(TVazuzAdView& V, std::unique_ptr<TIEBitmap> B, int32_t X, int32_t Y) {
  const int32_t i = V.LayersAddEx(ielkImage, X, Y, 0, 0, B.release(), false, false, false);
  return static_cast<TIEImageLayer*>(V.GetLayer(i));
}

TRGB BackPixel(TVazuzAdView& V, int32_t X, int32_t Y) {
  const auto* row = static_cast<const uint8_t*>(V.BackBuffer()->ScanLine(Y));
  return TRGB{row[X * 3], row[X * 3 + 1], row[X * 3 + 2]};
}

// Background, a half transparent image layer and a shape layer with the
// blend mode Op, overlapping.
void BuildThreeLayers(TVazuzAdView& V, TIERenderOperation Op) {
  V.IEBitmap()->Assign(Picture(kW, kH, 10).get());
  V.Update();
  TIEImageLayer* a = AddImage(V, Picture(20, 12, 90), 4, 3);
  a->SetTransparency(128);
  const int32_t s = V.LayersAdd(ielkShape, 12, 8, 22, 16);
  TIELayer* shape = V.GetLayer(s);
  shape->SetFillColor(TColor(0x3366CC));
  shape->SetBorderColor(clNone);
  shape->SetOperation(Op);
}

// The layers' own merge, chained bottom up as a flattening does.
std::unique_ptr<TIEBitmap> MergedByTheLayers(TVazuzAdView& V) {
  std::unique_ptr<TIEImageLayer> lower;
  TIELayer* below = V.GetLayer(0);
  for (int32_t i = 1; i < V.LayersCount(); ++i) {
    auto out = std::make_unique<TIEBitmap>();
    IEMergeLayers(below, V.GetLayer(i), nullptr, *out, rfNone, clWhite, false, true);
    lower = std::make_unique<TIEImageLayer>(nullptr, std::move(out));
    lower->SetBorderWidth(0);
    below = lower.get();
  }
  auto result = std::make_unique<TIEBitmap>();
  result->Assign(lower->Bitmap());
  return result;
}

// ---- Drawing --------------------------------------------------------------------------

TEST(ViewLayers, DrawsTheLayersInOrderWithTheirBlendModes) {
  const TIERenderOperation ops[] = {ielNormal, ielMul, ielScreen, ielSub, ielAverage, ielMAX};
  for (const TIERenderOperation op : ops) {
    SCOPED_TRACE(int(op));
    auto v = ShownView();
    BuildThreeLayers(*v, op);
    v->repaint();
    ASSERT_NE(v->BackBuffer(), nullptr);
    const std::unique_ptr<TIEBitmap> merged = MergedByTheLayers(*v);
    ASSERT_EQ(merged->Width(), kW);
    ASSERT_EQ(merged->Height(), kH);
    int32_t differing = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        if (!(BackPixel(*v, x, y) == merged->GetPixels_ie24RGB(x, y))) ++differing;
    EXPECT_EQ(differing, 0);
    // The shape covers (20, 20): the layers were drawn, not the image alone.
    EXPECT_FALSE(BackPixel(*v, 20, 20) == Picture(kW, kH, 10)->GetPixels_ie24RGB(20, 20));
  }
}

TEST(ViewLayers, HalfTransparentLayerFollowsTheBlendingFormula) {
  auto v = ShownView();
  v->IEBitmap()->Allocate(kW, kH, clWhite, 255);
  v->Update();
  auto red = std::make_unique<TIEBitmap>();
  red->Allocate(10, 10, TColor(0x0000FF), 255);
  TIEImageLayer* l = AddImage(*v, std::move(red), 5, 5);
  l->SetTransparency(128);
  v->repaint();
  // Red at 128/255 over white: the red channel stays, the others fall to
  // (1 - 128/255) * 255.
  const TRGB inside = BackPixel(*v, 8, 8);
  EXPECT_EQ(inside.r, 255);
  EXPECT_NEAR(inside.g, 127, 1);
  EXPECT_NEAR(inside.b, 127, 1);
  EXPECT_EQ(BackPixel(*v, 2, 2), (TRGB{255, 255, 255}));
  // A hidden layer leaves the image as it is.
  l->SetVisible(false);
  v->repaint();
  EXPECT_EQ(BackPixel(*v, 8, 8), (TRGB{255, 255, 255}));
}

// ---- The current index -------------------------------------------------------------------

TEST(ViewLayers, OperationsKeepTheCurrentLayer) {
  struct Case {
    const char* Name;
    int32_t Current;
    std::function<void(TVazuzAdView&)> Op;
    int32_t Count, CurrentAfter;
    // The layer (by its place before the operation) that is current after
    // it; -1 when a new layer is.
    int32_t SameAs;
  };
  const Case cases[] = {
      {"remove one under it", 3, [](TVazuzAdView& V) { V.LayersRemove(1); }, 4, 2, 3},
      {"remove it", 3, [](TVazuzAdView& V) { V.LayersRemove(kIELayersCurrentIndex); }, 4, 2, 2},
      {"remove one above it", 2, [](TVazuzAdView& V) { V.LayersRemove(4); }, 4, 2, 2},
      {"remove the background is refused", 2, [](TVazuzAdView& V) { V.LayersRemove(0); }, 5, 2, 2},
      {"remove an index past the end", 2, [](TVazuzAdView& V) { V.LayersRemove(9); }, 5, 2, 2},
      {"move it down", 3, [](TVazuzAdView& V) { V.LayersArrange(3, 1, false); }, 5, 1, 3},
      {"move another over it", 3, [](TVazuzAdView& V) { V.LayersArrange(1, 4, false); }, 5, 2, 3},
      {"a shape cannot become the background", 3, [](TVazuzAdView& V) { V.LayersArrange(3, 0, false); }, 5, 3, 3},
      {"merge two under it", 4, [](TVazuzAdView& V) { V.LayersMerge(2, 3); }, 4, 2, -1},
      {"merge onto the background", 1, [](TVazuzAdView& V) { V.LayersMerge(0, 1); }, 4, 0, 0},
      {"insert", 2, [](TVazuzAdView& V) { V.LayersInsert(1, ielkShape); }, 6, 1, -1},
      {"clear", 2, [](TVazuzAdView& V) { V.LayersClear(false); }, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto v = ShownView();
    v->IEBitmap()->Allocate(kW, kH, clWhite, 255);
    v->Update();
    AddImage(*v, Picture(10, 10, 1), 1, 1);  // 1
    AddImage(*v, Picture(10, 10, 2), 5, 5);  // 2
    v->LayersAdd(ielkShape, 2, 2, 10, 10);  // 3
    AddImage(*v, Picture(6, 6, 3), 9, 9);    // 4
    std::vector<TIELayer*> before;
    for (int32_t i = 0; i < v->LayersCount(); ++i) before.push_back(v->GetLayer(i));
    v->SetLayersCurrent(c.Current);
    c.Op(*v);
    EXPECT_EQ(v->LayersCount(), c.Count);
    EXPECT_EQ(v->LayersCurrent(), c.CurrentAfter);
    if (c.SameAs >= 0) {
      EXPECT_EQ(v->CurrentLayer(), before[size_t(c.SameAs)]);
    }
    // The background stays an image layer holding the view's image.
    ASSERT_EQ(v->GetLayer(0)->Kind(), ielkImage);
    EXPECT_EQ(static_cast<TIEImageLayer*>(v->GetLayer(0))->Bitmap(), v->IEBitmap());
    for (int32_t i = 0; i < v->LayersCount(); ++i) EXPECT_EQ(v->GetLayer(i)->Owner(), v.get());
  }
}

TEST(ViewLayers, BackgroundBitmapHandedOverBecomesTheViewsImage) {
  auto v = ShownView();
  auto* background = static_cast<TIEImageLayer*>(v->GetLayer(0));
  auto fresh = Picture(12, 9, 4);
  TIEBitmap* raw = fresh.get();
  background->SetBitmapEx(std::move(fresh));
  EXPECT_EQ(v->IEBitmap(), raw);
  EXPECT_EQ(v->IO()->IEBitmap(), raw);
  // A second image layer moved under it becomes the background, and the view
  // shows its bitmap.
  TIEImageLayer* other = AddImage(*v, Picture(5, 5, 7), 0, 0);
  v->LayersArrange(1, 0, true);
  EXPECT_EQ(v->GetLayer(0), other);
  EXPECT_EQ(v->IEBitmap(), other->Bitmap());
}

// ---- Events ------------------------------------------------------------------------------------

TEST(ViewLayers, SelectionAndDrawingEventsFire) {
  auto v = ShownView();
  v->IEBitmap()->Allocate(kW, kH, clWhite, 255);
  v->Update();
  int32_t selections = 0;
  v->OnLayerSelectionChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, v.get());
    ++selections;
  };
  AddImage(*v, Picture(8, 8, 1), 0, 0);
  v->LayersAdd(ielkShape, 10, 10, 8, 8);
  EXPECT_EQ(selections, 2);
  v->SetLayersCurrent(2);  // already current
  EXPECT_EQ(selections, 2);
  v->SetLayersCurrent(1);
  EXPECT_EQ(selections, 3);

  std::vector<int32_t> drawn;
  v->OnBeforeDrawLayer = [&](TObject* Sender, TIEBitmap* Dest, int32_t Index) {
    EXPECT_EQ(Sender, v.get());
    ASSERT_NE(Dest, nullptr);
    drawn.push_back(Index);
    // The handler's change is what the view draws.
    if (Index == 2) Dest->Fill(0.0);
  };
  v->repaint();
  EXPECT_EQ(drawn, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(BackPixel(*v, 13, 13), (TRGB{0, 0, 0}));
  // The shape layer itself was not changed by the handler.
  v->OnBeforeDrawLayer = nullptr;
  v->SetLayersChanged();
  v->repaint();
  EXPECT_FALSE(BackPixel(*v, 13, 13) == (TRGB{0, 0, 0}));
}

// ---- The layers document -------------------------------------------------------------------

TEST(ViewLayers, DocumentRoundTripThroughTheView) {
  auto v = ShownView();
  BuildThreeLayers(*v, ielMul);
  v->GetLayer(1)->SetName("half");
  v->repaint();
  const std::unique_ptr<TIEBitmap> shown = MergedByTheLayers(*v);
  TMemoryStream doc;
  v->LayersSaveToStream(&doc);

  auto w = ShownView();
  doc.SetPosition(0);
  int32_t lastProgress = -1;
  ASSERT_TRUE(w->LayersLoadFromStream(&doc, false, [&](TObject*, int32_t P) { lastProgress = P; }));
  EXPECT_EQ(lastProgress, 100);
  ASSERT_EQ(w->LayersCount(), 3);
  EXPECT_EQ(w->GetLayer(1)->Kind(), ielkImage);
  EXPECT_EQ(w->GetLayer(2)->Kind(), ielkShape);
  EXPECT_EQ(w->GetLayer(1)->Name(), "half");
  EXPECT_EQ(w->GetLayer(2)->Operation(), ielMul);
  EXPECT_EQ(w->IEBitmap()->Width(), kW);
  EXPECT_EQ(w->IO()->Params()->IEN_Version(), kIELayersVersion);
  EXPECT_EQ(w->IO()->Params()->Width(), kW);
  TIEBitmap reloaded;
  w->LayersSaveMergedTo(reloaded);
  ASSERT_EQ(reloaded.Width(), kW);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(reloaded.GetPixels_ie24RGB(x, y), shown->GetPixels_ie24RGB(x, y));

  // Appending adds the document's layers above those there.
  doc.SetPosition(0);
  ASSERT_TRUE(w->LayersLoadFromStream(&doc, true));
  EXPECT_EQ(w->LayersCount(), 6);
  EXPECT_EQ(w->LayersCurrent(), 5);
}

TEST(ViewLayers, DamagedOrForeignDocumentLeavesTheLayers) {
  auto v = ShownView();
  BuildThreeLayers(*v, ielNormal);
  TMemoryStream doc;
  v->LayersSaveToStream(&doc);

  auto w = ShownView();
  w->IEBitmap()->Allocate(kW, kH, clWhite, 255);
  AddImage(*w, Picture(4, 4, 5), 1, 1);
  const TIELayer* l0 = w->GetLayer(0);
  const TIELayer* l1 = w->GetLayer(1);
  auto unchanged = [&] {
    EXPECT_EQ(w->LayersCount(), 2);
    EXPECT_EQ(w->GetLayer(0), l0);
    EXPECT_EQ(w->GetLayer(1), l1);
    EXPECT_EQ(w->IEBitmap()->Width(), kW);
  };

  TMemoryStream cut;
  cut.Write(doc.Memory(), doc.Size() - 40);
  cut.SetPosition(0);
  try {
    w->LayersLoadFromStream(&cut);
    ADD_FAILURE() << "a truncated document was read";
  } catch (const EIEException& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  unchanged();

  TMemoryStream foreign;
  const char text[] = "not a layers document at all, only some text";
  foreign.Write(text, sizeof(text));
  foreign.SetPosition(0);
  EXPECT_FALSE(w->LayersLoadFromStream(&foreign));
  unchanged();
}

TEST(ViewLayers, MergeAllFlattensIntoTheBackground) {
  auto v = ShownView();
  BuildThreeLayers(*v, ielScreen);
  TIEBitmap* image = v->IEBitmap();
  TIEBitmap before;
  v->LayersSaveMergedTo(before);
  int32_t changes = 0;
  v->OnImageChange = [&](TObject*) { ++changes; };
  v->LayersMergeAll(true);
  EXPECT_EQ(v->LayersCount(), 1);
  EXPECT_EQ(v->LayersCurrent(), 0);
  // The view's image object stays the one the I/O component knows.
  EXPECT_EQ(v->IEBitmap(), image);
  EXPECT_GE(changes, 1);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(image->GetPixels_ie24RGB(x, y), before.GetPixels_ie24RGB(x, y));
}

// The view's layers (each kind, with soft shadows) rendered several at a
// time on the pool, for a view that owns them, give the picture they give
// one at a time.
TEST(ViewLayers, MergedPictureIsTheSameOnAnyThreadCount) {
  auto v = ShownView();
  v->IEBitmap()->Assign(Picture(kW, kH, 10).get());
  v->Update();
  AddImage(*v, Picture(12, 9, 40), 2, 2);
  const int32_t shape = v->LayersAdd(ielkShape, 14, 4, 16, 12);
  v->GetLayer(shape)->SetFillColor(TColor(0x3366CC));
  const int32_t text = v->LayersAdd(ielkText, 3, 16, 30, 10);
  static_cast<TIETextLayer*>(v->GetLayer(text))->SetText(QStringLiteral("Ag"));
  v->LayersAdd(ielkLine, 20, 10, 15, 15);
  AddImage(*v, Picture(10, 8, 70), 26, 18);
  for (int32_t i = 1; i < v->LayersCount(); ++i) {
    TIELayer* l = v->GetLayer(i);
    l->SoftShadow.Enabled = true;
    l->SoftShadow.Radius = 3;
    l->SoftShadow.OffsetX = 2, l->SoftShadow.OffsetY = 2;
  }
  const auto merged = [&](int32_t Threads) {
    const proc_test::TThreadCount threads(Threads);
    auto b = std::make_unique<TIEBitmap>();
    v->LayersSaveMergedTo(*b);
    return b;
  };
  const std::unique_ptr<TIEBitmap> oneThread = merged(1), fourThreads = merged(4);
  TIEBitmap &one = *oneThread, &four = *fourThreads;
  ASSERT_EQ(four.Width(), one.Width());
  ASSERT_EQ(four.Height(), one.Height());
  for (int32_t y = 0; y < one.Height(); ++y)
    for (int32_t x = 0; x < one.Width(); ++x) ASSERT_EQ(four.GetPixels_ie24RGB(x, y), one.GetPixels_ie24RGB(x, y));
  // The layers were drawn: the shape's colour shows through its corner.
  EXPECT_FALSE(one.GetPixels_ie24RGB(20, 6) == Picture(kW, kH, 10)->GetPixels_ie24RGB(20, 6));
}

TEST(ViewLayers, DrawToPutsTheLayersOverAnotherPicture) {
  auto v = ShownView();
  v->IEBitmap()->Allocate(kW, kH, clWhite, 255);
  auto red = std::make_unique<TIEBitmap>();
  red->Allocate(4, 4, TColor(0x0000FF), 255);
  AddImage(*v, std::move(red), 2, 2);
  TIEBitmap target;
  target.Allocate(kW, kH, clBlack, 255);
  v->LayersDrawTo(target);
  EXPECT_EQ(target.GetPixels_ie24RGB(3, 3), (TRGB{0, 0, 255}));
  EXPECT_EQ(target.GetPixels_ie24RGB(20, 20), (TRGB{0, 0, 0}));
  // The view's own image is left as it was.
  EXPECT_EQ(v->IEBitmap()->GetPixels_ie24RGB(3, 3), (TRGB{255, 255, 255}));
  EXPECT_EQ(static_cast<TIEImageLayer*>(v->GetLayer(0))->Bitmap(), v->IEBitmap());
}

// ---- Boxes and grips ----------------------------------------------------------------------

TEST(ViewLayers, SelectedLayerGetsItsBoxAndGripsInEditingMode) {
  auto v = ShownView();
  v->IEBitmap()->Allocate(kW, kH, TColor(0x808080), 255);
  v->Update();
  auto blue = std::make_unique<TIEBitmap>();
  blue->Allocate(20, 16, TColor(0xFF0000), 255);
  AddImage(*v, std::move(blue), 10, 8);
  v->LayersSelectionColor = TColor(0x00FF00);
  v->LayersGripColor = TColor(0x00FFFF);
  v->repaint();
  const TRGB blueInside{255, 0, 0};
  // Middle of the top edge: no box outside editing mode.
  EXPECT_EQ(BackPixel(*v, 15, 8), blueInside);
  v->SetLayerEditingMode(true);
  v->repaint();
  EXPECT_EQ(BackPixel(*v, 15, 8), (TRGB{0, 255, 0}));   // the box
  EXPECT_EQ(BackPixel(*v, 20, 8), (TRGB{0, 255, 255}));  // the grip in the middle of the top edge
  EXPECT_EQ(BackPixel(*v, 15, 14), blueInside);          // inside is untouched
}

}  // namespace

// ---- Converting to polylines ----------------------------------------------------------

namespace {

struct TBox {
  double Left, Top, Right, Bottom;
};

TBox PointsBox(const TIEPolylineLayer& P) {
  TBox b{1e9, 1e9, -1e9, -1e9};
  for (const TDPoint& q : P.GetPoints(iepbBitmap)) {
    b.Left = std::min(b.Left, q.X), b.Top = std::min(b.Top, q.Y);
    b.Right = std::max(b.Right, q.X), b.Bottom = std::max(b.Bottom, q.Y);
  }
  return b;
}

}  // namespace

TEST(ViewLayers, ConvertsLayersToPolylinesAlongTheirOutlines) {
  struct TCase {
    const char* What;
    TIELayerKind Kind;
    bool MakePolygon, Closed;
  };
  const TCase cases[] = {
      {"shape", ielkShape, false, true},
      {"text frame", ielkText, false, true},
      {"line", ielkLine, false, false},
      {"line made a polygon", ielkLine, true, true},
      {"angle", ielkAngle, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TVazuzAdView v;
    v.resize(kW, kH);
    v.IEBitmap()->Allocate(kW, kH, clWhite, 255);
    v.Update();
    AddImage(v, Picture(6, 6, 1), 1, 1);
    TIELayer* l = v.GetLayer(v.LayersAdd(c.Kind, 10, 8, 20, 12));
    // A line or an angle gives its own points, in order.
    std::vector<TDPoint> points;
    if (c.Kind == ielkShape) static_cast<TIEShapeLayer*>(l)->SetShape(iesRectangle);
    if (c.Kind == ielkText) static_cast<TIETextLayer*>(l)->SetBorderShape(iesRectangle);
    if (c.Kind == ielkLine) {
      auto* line = static_cast<TIELineLayer*>(l);
      line->SetPointsD({{12, 9}, {28, 18}}, iepbBitmap);
      points = {line->GetPoint(0, iepbBitmap), line->GetPoint(1, iepbBitmap)};
    }
    if (c.Kind == ielkAngle) {
      auto* angle = static_cast<TIEAngleLayer*>(l);
      for (int32_t i = 0; i < angle->PointCount(); ++i) points.push_back(angle->GetPoint(i, iepbBitmap));
    }
    l->SetName(QStringLiteral("converted"));
    l->ConvertToPolylineLayer(c.MakePolygon);
    ASSERT_EQ(v.LayersCount(), 3);
    ASSERT_EQ(v.GetLayer(2)->Kind(), ielkPolyline);
    auto* p = static_cast<TIEPolylineLayer*>(v.GetLayer(2));
    EXPECT_EQ(p->Owner(), &v);
    EXPECT_EQ(p->Name(), "converted");  // the common settings come along
    EXPECT_EQ(p->PolylineClosed(), c.Closed);
    EXPECT_EQ(v.GetLayer(1)->Kind(), ielkImage);  // the others stay
    if (!points.empty()) {
      ASSERT_EQ(size_t(p->PointCount()), points.size());
      for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(p->GetPoint(int32_t(i), iepbBitmap).X, points[i].X, 1e-6) << i;
        EXPECT_NEAR(p->GetPoint(int32_t(i), iepbBitmap).Y, points[i].Y, 1e-6) << i;
      }
    } else {
      // A rectangle's outline runs round the layer's own rectangle.
      ASSERT_GE(p->PointCount(), 4);
      const TBox b = PointsBox(*p);
      EXPECT_NEAR(b.Left, 10, 1.5);
      EXPECT_NEAR(b.Top, 8, 1.5);
      EXPECT_NEAR(b.Right, 30, 1.5);
      EXPECT_NEAR(b.Bottom, 20, 1.5);
    }
  }
}

TEST(ViewLayers, PolylineConversionLeavesPicturesAndPolylines) {
  TVazuzAdView v;
  v.resize(kW, kH);
  v.IEBitmap()->Allocate(kW, kH, clWhite, 255);
  v.Update();
  TIEImageLayer* picture = AddImage(v, Picture(6, 6, 1), 1, 1);
  try {
    picture->ConvertToPolylineLayer(false);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Image layers cannot be converted");
  }
  EXPECT_EQ(v.GetLayer(1), picture);
  // Converting the selection skips pictures and polylines and converts the rest.
  v.SetLayerOptions(v.LayerOptions() | LayerOptionBit(loAllowMultiSelect));
  const int32_t s = v.LayersAdd(ielkShape, 10, 8, 20, 12);
  const int32_t pl = v.LayersAdd(ielkPolyline, 2, 2, 10, 10);
  TIELayer* polyline = v.GetLayer(pl);
  for (const int32_t i : {1, s, pl}) v.GetLayer(i)->SetSelected(true);
  v.LayersConvertLayersEx(kIELayersSelectedIndex, ielkPolyline, 1.0, true, true, false, false, false);
  EXPECT_EQ(v.GetLayer(1), picture);
  EXPECT_EQ(v.GetLayer(s)->Kind(), ielkPolyline);
  EXPECT_EQ(v.GetLayer(pl), polyline);
  try {
    v.LayersConvertLayersEx(s, ielkText, 1.0, true, false, false, false, false);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Layers can only be converted to image or polyline layers");
  }
}
