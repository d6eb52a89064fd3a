// Line layers: the pen behind the base accessors, the rectangle around the
// points, moving and turning, the ruler length, drawing, and the record
// part at the version boundaries.
#include "imaging/layers/line_layer.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TIELineLayer* Line(FakeLayerOwner& O, double X1, double Y1, double X2, double Y2) {
  auto* l = O.Add<TIELineLayer>();
  l->SetPointsD({{X1, Y1}, {X2, Y2}}, iepbBitmap);
  l->Update(false);
  return l;
}

TEST(LineLayer, BaseAccessorsReachThePen) {
  FakeLayerOwner o;
  auto* l = Line(o, 0, 0, 10, 10);
  l->SetBorderColor(clRed);
  EXPECT_EQ(l->BorderColor(), clRed);
  EXPECT_EQ(l->LabelBorderColor(), clRed);  // both: line and label frame
  l->SetFillColor(clBlue);
  EXPECT_EQ(l->FillColor(), clBlue);
  l->SetBorderWidth(3);
  EXPECT_EQ(l->ScaledBorderWidth(2.5), 8);  // a line's width scales even without a colour rule
}

TEST(LineLayer, GeometryFollowsThePoints) {
  FakeLayerOwner o;
  auto* l = Line(o, 100, 50, 20, 90);
  // The box of the points, grown by the pen's reach on each side.
  EXPECT_EQ(l->PosX(), 19);
  EXPECT_EQ(l->PosY(), 49);
  EXPECT_EQ(l->Width(), 82);
  EXPECT_EQ(l->Height(), 42);
  EXPECT_EQ(l->LineLength(), 89);
  l->SetPosX(l->PosX() + 10);
  EXPECT_EQ(l->GetPoint(0, iepbBitmap), (TDPoint{110, 50}));
  EXPECT_EQ(l->GetPoint(1, iepbRange), (TDPoint{0, 1000}));
  l->RotateLine(0, 1);  // turned about its start to point right
  EXPECT_NEAR(l->GetPoint(1, iepbBitmap).X, 110 + std::hypot(80, 40), 1e-9);
  EXPECT_NEAR(l->GetPoint(1, iepbBitmap).Y, 50, 1e-9);
  try {
    (void)l->GetPoint(2, iepbBitmap);
    ADD_FAILURE() << "no failure";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Index out of bounds (2)"));
  }
  try {
    l->SetPointsD({{1, 1}}, iepbBitmap);
    ADD_FAILURE() << "no failure";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid Points array"));
  }
}

TEST(LineLayer, PointsInBitmapPixelsAndInTheRangeOfTheirBox) {
  FakeLayerOwner o;
  auto* l = o.Add<TIELineLayer>();
  // A new line runs flat from the origin, a hundred pixels long.
  EXPECT_EQ(l->LinePoint1(), TPoint(0, 0));
  EXPECT_EQ(l->LinePoint2(), TPoint(100, 0));
  EXPECT_GE(l->Width(), 100);
  EXPECT_GE(l->Height(), 1);
  // The range runs 0 .. 1000 over the box the points span before the write.
  l->SetPointR(1, TPoint(500, 0));
  EXPECT_EQ(l->LinePoint1(), TPoint(0, 0));
  EXPECT_EQ(l->LinePoint2(), TPoint(50, 0));
  EXPECT_EQ(l->GetPointR(1), TPoint(1000, 0));
  EXPECT_EQ(l->GetPointR(0), TPoint(0, 0));

  l->SetLinePoint1(TPoint(10, 40));
  l->SetLinePoint2(TPoint(110, 20));
  EXPECT_EQ(l->GetPoint(0, iepbBitmap), (TDPoint{10, 40}));
  EXPECT_EQ(l->GetPoint(1, iepbBitmap), (TDPoint{110, 20}));
  EXPECT_EQ(l->GetPointR(0), TPoint(0, 1000));
  EXPECT_EQ(l->GetPointR(1), TPoint(1000, 0));
  // Halves round to the even neighbour.
  l->SetPointsD({{2.5, 3.5}, {7.4, 8.6}}, iepbBitmap);
  EXPECT_EQ(l->LinePoint1(), TPoint(2, 4));
  EXPECT_EQ(l->LinePoint2(), TPoint(7, 9));

  // A negative index leaves the points alone; one past the end is refused
  // by reading and by writing alike.
  l->SetPointR(-1, TPoint(0, 0));
  EXPECT_EQ(l->LinePoint1(), TPoint(2, 4));
  for (const bool write : {false, true}) {
    try {
      if (write)
        l->SetPointR(2, TPoint(0, 0));
      else
        (void)l->GetPointR(2);
      ADD_FAILURE() << "no failure, write " << write;
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Index out of bounds (2)"));
    }
  }
  EXPECT_EQ(l->LinePoint2(), TPoint(7, 9));
}

TEST(LineLayer, RulerLengthInUnits) {
  struct TCase {
    TIEUnits Units;
    double Length;
  };
  for (const TCase& c : {TCase{ieuInches, 5}, TCase{ieuCentimeters, 12.7}, TCase{ieuPixels, 500}}) {
    FakeLayerOwner o;
    o.DpiX = o.DpiY = 100;
    auto* l = Line(o, 0, 0, 300, 400);
    l->SetRulerUnits(c.Units);
    EXPECT_NEAR(l->RulerValue(ierDefault), c.Length, 1e-9) << int(c.Units);
  }
}

TEST(LineLayer, DrawsTheLineEndsAndLabelGrowingTheLayer) {
  FakeLayerOwner o;
  auto* l = Line(o, 20, 60, 120, 60);
  l->SetBorderWidth(3);
  l->SetEndShape(ieesArrow);
  l->SetLabelText(QStringLiteral("Door"));
  l->Update(false);
  EXPECT_GT(l->Width(), 100);  // the arrow and the label reach beyond the end point
  EXPECT_TRUE(l->SupportsFeature(ielfTextEditing));
  TIEBitmap out;
  l->CopyToBitmap(out, 0, 0, true, false);
  const int32_t mx = 70 - l->PosX(), my = 60 - l->PosY();
  EXPECT_EQ(out.AlphaChannel()->GetPixels_ie8(mx, my), 255);
  EXPECT_EQ(out.GetPixels_ie24RGB(mx, my), (TRGB{0, 0, 0}));
  EXPECT_EQ(out.AlphaChannel()->GetPixels_ie8(mx, my - 15), 0);
  EXPECT_GT(l->LabelRect().Right, l->LabelRect().Left);
}

TEST(LineLayer, RecordAtTheVersionBoundaries) {
  FakeLayerOwner o;
  auto* l = Line(o, 5.5, 6, 70, 80.25);
  l->SetLabelText(QStringLiteral("label"));
  l->SetStartShape(ieesCircle);
  l->SetCurve(0.5);
  l->SetRulerMode(iermLabel);
  l->SetRulerUnits(ieuMillimeters);
  for (int32_t v : {9010, 10100, 10101, 12200, 13600}) {
    SCOPED_TRACE(v);
    TMemoryStream s;
    l->SaveToStream(&s, false, -1, v);
    s.SetPosition(0);
    TIELineLayer back(&o);
    back.LoadFromStream(&s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(back.GetPoint(0, iepbBitmap), (TDPoint{5.5, 6}));
    EXPECT_EQ(back.GetPoint(1, iepbBitmap), (TDPoint{70, 80.25}));
    EXPECT_EQ(back.LabelText(), QStringLiteral("label"));
    EXPECT_EQ(back.StartShape(), ieesCircle);
    EXPECT_DOUBLE_EQ(back.Curve(), 0.5);
    EXPECT_EQ(back.RulerMode(), iermLabel);
    EXPECT_EQ(back.RulerUnits(), ieuMillimeters);
  }
}

}  // namespace
