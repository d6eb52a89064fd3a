// Shape layers: what they draw, their hit test, their record part at the
// version boundaries, and merging one onto an image layer.
#include "imaging/layers/shape_layer.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/layer_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

namespace {

uint8_t AlphaAt(TIEBitmap& B, int32_t X, int32_t Y) {
  TIEBitmap* a = B.AlphaChannelOpt();
  return a ? a->GetPixels_ie8(X, Y) : 255;
}

TEST(ShapeLayer, DrawsItsShapeOrNothing) {
  struct TCase {
    const char* What;
    TIEShape Shape;
    TColor Border, Fill;
    bool Alpha;
    // The centre and a corner: alpha, and the centre's colour.
    uint8_t CentreAlpha, CornerAlpha;
    TRGB Centre;
  };
  const TCase cases[] = {
      {"red ellipse", iesEllipse, clNone, clRed, true, 255, 0, TRGB{0, 0, 255}},
      {"red rectangle", iesRectangle, clNone, clRed, true, 255, 255, TRGB{0, 0, 255}},
      {"nothing visible", iesEllipse, clNone, clNone, true, 0, 0, TRGB{255, 255, 255}},
      {"nothing visible, no alpha", iesEllipse, clNone, clNone, false, 255, 255, TRGB{255, 255, 255}},
      {"blue ellipse on white", iesEllipse, clNone, clBlue, false, 255, 255, TRGB{255, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakeLayerOwner o;
    auto* l = o.Add<TIEShapeLayer>();
    l->SetShape(c.Shape);
    l->SetBorderColor(c.Border);
    l->SetFillColor(c.Fill);
    TIEBitmap out;
    l->CopyToBitmap(out, 0, 0, c.Alpha, false);
    ASSERT_EQ(out.Width(), 100);
    ASSERT_EQ(out.Height(), 100);
    EXPECT_EQ(AlphaAt(out, 50, 50), c.CentreAlpha);
    EXPECT_EQ(AlphaAt(out, 1, 1), c.CornerAlpha);
    if (c.CentreAlpha > 0) {
      EXPECT_EQ(out.GetPixels_ie24RGB(50, 50), c.Centre);
    }
  }
}

TEST(ShapeLayer, HitTestFollowsTheOutline) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEShapeLayer>();
  l->SetShape(iesEllipse);
  l->SetPosX(100), l->SetPosY(50);
  l->SetWidth(200), l->SetHeight(100);
  struct TCase {
    int32_t X, Y;
    TIEPointBase Base;
    bool Inside;
  };
  const TCase cases[] = {
      {500, 500, iepbRange, true}, {20, 20, iepbRange, false}, {200, 100, iepbBitmap, true},
      {105, 55, iepbBitmap, false}, {295, 100, iepbBitmap, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(l->PointInShape(c.X, c.Y, c.Base), c.Inside) << c.X << "," << c.Y;
}

TEST(ShapeLayer, RecordPartAtTheVersionBoundaries) {
  struct TCase {
    int32_t Version;
    TIEShape Shape, Back;
    int32_t Curving;
  };
  const TCase cases[] = {
      {12000, iesChevronLeft, iesRectangle, 0},
      {13000, iesChevronLeft, iesChevronLeft, 0},
      {13100, iesChevronLeft, iesChevronLeft, 7},
      {9010, iesEllipse, iesEllipse, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    FakeLayerOwner o;
    auto* l = o.Add<TIEShapeLayer>();
    l->SetShape(c.Shape);
    l->SetShapeModifier(-3);
    l->SetAutoCurving(7);
    l->SetWidth(40);
    TIELayersSaveOptions opt;
    opt.Version = c.Version;
    TMemoryStream s;
    IELayersSaveToStream(&s, {l}, opt);
    s.SetPosition(0);
    TIELayerList read;
    TIELayersDocumentInfo info;
    ASSERT_TRUE(IELayersLoadFromStream(&s, &o, read, info));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0]->Kind(), ielkShape);
    auto* back = static_cast<TIEShapeLayer*>(read[0].get());
    EXPECT_EQ(back->Shape(), c.Back);
    EXPECT_EQ(back->ShapeModifier(), -3);
    EXPECT_EQ(back->AutoCurving(), c.Curving);
    EXPECT_EQ(back->Width(), 40);
  }
}

TEST(ShapeLayer, SettersAndProperties) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEShapeLayer>();
  l->SetModified(false);
  const int32_t notices = o.ChangedCount;
  l->SetShape(l->Shape());
  EXPECT_TRUE(l->Modified());
  EXPECT_EQ(o.ChangedCount, notices + 1);
  l->SetShape(iesStar5);
  l->SetShapeModifier(9);
  TStringList props;
  l->GetProperties(props);
  auto* m = o.Add<TIEShapeLayer>();
  m->SetProperties(props);
  EXPECT_EQ(m->Shape(), iesStar5);
  EXPECT_EQ(m->ShapeModifier(), 9);
  m->SetProperties(QStringLiteral("IELP_Shape"), QStringLiteral("124"));
  EXPECT_EQ(m->Shape(), iesStar5);
  EXPECT_TRUE(m->SupportsFeature(ielfFill));
  EXPECT_FALSE(m->SupportsFeature(ielfPointEditing));
}

TEST(ShapeLayer, MergesOntoAnImageLayer) {
  FakeLayerOwner o;
  auto* bg = o.Add<TIEImageLayer>(60, 40);
  bg->Bitmap()->Fill(double(clWhite));
  auto* s = o.Add<TIEShapeLayer>();
  s->SetShape(iesRectangle);
  s->SetBorderColor(clNone);
  s->SetFillColor(clBlue);
  s->SetPosX(10), s->SetPosY(5);
  s->SetWidth(20), s->SetHeight(10);
  TIEBitmap dest;
  IEMergeLayers(bg, s, nullptr, dest, rfNone, clWhite, false, false);
  ASSERT_EQ(dest.Width(), 60);
  EXPECT_EQ(dest.GetPixels_ie24RGB(20, 10), (TRGB{255, 0, 0}));
  EXPECT_EQ(dest.GetPixels_ie24RGB(5, 2), (TRGB{255, 255, 255}));
  EXPECT_EQ(dest.GetPixels_ie24RGB(35, 10), (TRGB{255, 255, 255}));
}

}  // namespace
