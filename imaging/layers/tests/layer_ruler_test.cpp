// Layers as rulers: values in physical units from the view's resolution,
// their text, and the hints, including a view without a resolution and a
// layer without a view.
#include "fake_layer_owner.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerRuler, LengthsInUnits) {
  struct TCase {
    double Dpi;
    TIEUnits Units;
    double Length;
    const char* Text;
  };
  const TCase cases[] = {
      {100, ieuInches, 5, "5 Inches"},      {100, ieuCentimeters, 12.7, "12.7 CM"}, {100, ieuPixels, 500, "500 Pixels"},
      {0, ieuInches, 500, "500 Pixels"},  // no resolution: pixels, named as pixels
      {100, ieuMillimeters, 127, "127 MM"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    FakeLayerOwner o;
    o.DpiX = o.DpiY = c.Dpi;
    auto* l = o.Add<TIEPolylineLayer>();
    l->SetPointsD({{0, 0}, {300, 400}}, 2, iepbBitmap);
    l->SetRulerUnits(c.Units);
    EXPECT_NEAR(l->RulerValue(ierLength), c.Length, 1e-9);
    EXPECT_EQ(l->FormatRulerValue(l->RulerValue(ierLength), false), QString::fromLatin1(c.Text));
    // An open line along one axis has no area: the hint gives the length only.
    EXPECT_EQ(l->RulerHint(), QStringLiteral("Length: ") + QString::fromLatin1(c.Text));
  }
}

TEST(LayerRuler, AreasOfBoxesAndEllipses) {
  FakeLayerOwner o;
  o.DpiX = o.DpiY = 100;
  auto* e = o.Add<TIEShapeLayer>();
  e->SetShape(iesEllipse);
  e->SetWidth(200), e->SetHeight(100);
  e->SetRulerUnits(ieuInches);
  EXPECT_NEAR(e->RulerValue(ierArea), 1.5708, 1e-4);
  EXPECT_NEAR(e->RulerValue(ierLength), 4.967, 1e-3);
  EXPECT_EQ(e->RulerHint(), QStringLiteral("Area: 1.57 Inches"));
  EXPECT_EQ(e->FormatRulerValue(e->RulerValue(ierArea), true), QString::fromUtf8("1.57 Inches\xc2\xb2"));
  auto* r = o.Add<TIEShapeLayer>();
  r->SetShape(iesRectangle);
  r->SetWidth(200), r->SetHeight(100);
  r->SetRulerUnits(ieuInches);
  EXPECT_NEAR(r->RulerValue(ierArea), 2, 1e-12);
  EXPECT_NEAR(r->RulerValue(ierLength), 6, 1e-12);

  auto* sq = o.Add<TIEPolylineLayer>();
  sq->SetPointsD({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 4, iepbBitmap);
  sq->SetPolylineClosed(true);
  sq->SetRulerUnits(ieuInches);
  EXPECT_EQ(sq->RulerHint(), QStringLiteral("Length: 4 Inches\r\nArea: 1 Inches"));
}

TEST(LayerRuler, ModesAndAngles) {
  FakeLayerOwner o;
  auto* s = o.Add<TIEShapeLayer>();
  s->SetRulerMode(iermLabel);
  EXPECT_EQ(s->RulerMode(), iermHintOnly);
  EXPECT_FALSE(s->IsRuler());
  auto* a = o.Add<TIEAngleLayer>();
  a->SetIsRuler(true);
  EXPECT_EQ(a->RulerMode(), iermLabel);
  EXPECT_NEAR(a->RulerValue(ierDefault), 270, 1e-9);
  EXPECT_EQ(a->RulerHint(), QString::fromUtf8("Angle: 270\xc2\xb0"));
  a->Clear();
  EXPECT_NEAR(a->RulerValue(ierDefault), 180, 1e-9);  // no points: start angle 0 plus 180
}

TEST(LayerRuler, ALayerWithoutAViewMeasuresInPixels) {
  TIEShapeLayer l(nullptr);
  l.SetShape(iesRectangle);
  l.SetWidth(50);
  l.SetRulerUnits(ieuInches);
  EXPECT_NEAR(l.RulerValue(ierArea), 50 * 100, 1e-9);
  EXPECT_EQ(l.RulerHint(), QStringLiteral("Area: 5,000 Pixels"));
}

}  // namespace
