// Angle layers: the angles their points make in each mode, writing angles,
// the label text, drawing, and the record part.
#include "imaging/layers/angle_layer.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

TEST(AngleLayer, NewLayerMeasuresARightAngleInEachMode) {
  struct TCase {
    TIEAngleMode Mode;
    double Sweep;
  };
  for (const TCase& c : {TCase{ieaNormal, 270}, TCase{ieaInverted, 90}, TCase{ieaSmallOnly, 90}, TCase{ieaLargeOnly, 270}}) {
    FakeLayerOwner o;
    auto* l = o.Add<TIEAngleLayer>();
    l->SetAngleMode(c.Mode);
    EXPECT_NEAR(l->StartAngle(), 90, 1e-9) << int(c.Mode);
    EXPECT_NEAR(l->EndAngle(), 0, 1e-9) << int(c.Mode);
    EXPECT_NEAR(l->SweepAngle(), c.Sweep, 1e-9) << int(c.Mode);
  }
}

TEST(AngleLayer, WritingAngles) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEAngleLayer>();
  l->SetAngleMode(ieaInverted);
  l->SetSweepAngle(30);
  EXPECT_NEAR(l->SweepAngle(), 30, 1e-9);
  l->SetAngleMode(ieaNormal);  // the geometric sweep: 330 counter-clockwise
  EXPECT_NEAR(l->SweepAngle(), 330, 1.0);

  auto* m = o.Add<TIEAngleLayer>();
  m->SetPoints({TPoint{0, 0}, TPoint{0, 100}, TPoint{100, 100}}, iepbBitmap);
  m->SetAngleMode(ieaSmallOnly);
  EXPECT_NEAR(m->SweepAngle(), 90, 1e-9);
  m->SetAngleMode(ieaNormal);
  m->InvertAngle();
  EXPECT_NEAR(m->SweepAngle(), 90, 1e-9);  // 270 the other way round becomes 90
  m->InvertAngle();
  EXPECT_NEAR(m->SweepAngle(), 270, 1e-9);
  // Repeated writes keep the arm's length.
  for (int i = 0; i < 20; ++i) m->SetStartAngle(45 + i);
  const TDPoint a = m->GetPoint(0, iepbBitmap), v = m->GetPoint(1, iepbBitmap);
  EXPECT_NEAR(std::hypot(a.X - v.X, a.Y - v.Y), 100, 2.0);
}

TEST(AngleLayer, FailuresAndClearing) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEAngleLayer>();
  struct TCase {
    std::function<void()> Call;
    const char* Message;
  };
  const TCase cases[] = {
      {[&] { l->SetPoints({TPoint{0, 0}, TPoint{1, 1}}, iepbBitmap); }, "Invalid Points array size"},
      {[&] { (void)l->GetPoint(3, iepbBitmap); }, "Index out of bounds (3)"},
      {[&] { (void)l->GetPoint(-1, iepbRange); }, "Index out of bounds (-1)"},
  };
  for (const TCase& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Message << ": no failure";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
    }
  }
  l->Clear();
  EXPECT_EQ(l->PointCount(), 0);
  EXPECT_EQ(l->SweepAngle(), 0);
  EXPECT_EQ(l->StartAngle(), 0);
  EXPECT_EQ(l->EndAngle(), 0);
}

TEST(AngleLayer, LabelTextIsAPlainReplacement) {
  struct TCase {
    const char* Format;
    int32_t Decimals;
    const char* Label;
  };
  const TCase cases[] = {
      {"%s\xc2\xb0", 0, "270\xc2\xb0"},
      {"%s\xc2\xb0", 1, "270\xc2\xb0"},
      {"angle %s %n %d %x %s", 1, "angle 270 %n %d %x %s"},  // nothing but the first %s is touched
      {"no placeholder", 2, "no placeholder"},
  };
  for (const TCase& c : cases) {
    FakeLayerOwner o;
    auto* l = o.Add<TIEAngleLayer>();
    l->SetLabelText(QString::fromUtf8(c.Format));
    l->SetLabelDecimalPlaces(c.Decimals);
    EXPECT_EQ(l->ExportLabelText(), QString::fromUtf8(c.Label)) << c.Format;
  }
  FakeLayerOwner o;
  auto* l = o.Add<TIEAngleLayer>();
  l->SetPoints({TPoint{0, 0}, TPoint{0, 100}, TPoint{100, 0}}, iepbBitmap);  // 45.0 degrees, small side
  l->SetAngleMode(ieaSmallOnly);
  l->SetLabelDecimalPlaces(1);
  EXPECT_EQ(l->ExportLabelText(), QString::fromUtf8("45\xc2\xb0"));
}

TEST(AngleLayer, DrawsArmsAndGrowsAroundTheLabel) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEAngleLayer>();
  l->SetPoints({TPoint{50, 50}, TPoint{50, 150}, TPoint{150, 150}}, iepbBitmap);
  l->SetBorderWidth(3);
  l->Update(false);
  // The layer reaches beyond the points by what the label needs.
  EXPECT_GE(l->Width(), 100);
  TIEBitmap out;
  l->CopyToBitmap(out, 0, 0, true, false);
  ASSERT_EQ(out.Width(), l->Width());
  // A point on the vertical arm, halfway, is drawn opaque in the line colour.
  const int32_t ax = 50 - l->PosX(), ay = 100 - l->PosY();
  EXPECT_EQ(out.AlphaChannel()->GetPixels_ie8(ax, ay), 255);
  EXPECT_EQ(out.GetPixels_ie24RGB(ax, ay), (TRGB{0, 0, 0}));
  // Well inside the right angle, away from arms, arc and label: nothing.
  EXPECT_EQ(out.AlphaChannel()->GetPixels_ie8(ax + 40, ay - 30), 0);
}

// Whoever reads a new angle's box first (a view or a merge sizing its
// picture) gets the box of all it draws, not the bare points'; so does a
// reader after its points change. A wide angle draws arc and label beyond
// the points.
TEST(AngleLayer, TheBoxIsLaidOutBeforeItIsRead) {
  const struct Case {
    const char* Name;
    std::vector<TPoint> Points;
  } cases[] = {
      {"right angle", {TPoint{50, 50}, TPoint{50, 150}, TPoint{150, 150}}},
      {"wide angle, vertex left", {TPoint{200, 60}, TPoint{100, 100}, TPoint{200, 140}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeLayerOwner o;
    auto* fresh = o.Add<TIEAngleLayer>();
    auto* settled = o.Add<TIEAngleLayer>();
    fresh->SetPoints(c.Points, iepbBitmap);
    settled->SetPoints(c.Points, iepbBitmap);
    settled->Update(true);
    const TRect box = fresh->LayerRect();
    EXPECT_EQ(box.Left, settled->LayerRect().Left);
    EXPECT_EQ(box.Top, settled->LayerRect().Top);
    EXPECT_EQ(box.Right, settled->LayerRect().Right);
    EXPECT_EQ(box.Bottom, settled->LayerRect().Bottom);
    // The arc and the label reach past the points.
    int32_t left = c.Points[0].X;
    for (const TPoint& p : c.Points) left = std::min(left, p.X);
    EXPECT_LT(box.Left, left);
    // Moved points: the box follows at once.
    std::vector<TPoint> moved = c.Points;
    for (TPoint& p : moved) p.X += 40;
    fresh->SetPoints(moved, iepbBitmap);
    EXPECT_EQ(fresh->LayerRect().Left, box.Left + 40);
  }
}

TEST(AngleLayer, RecordComesBack) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEAngleLayer>();
  l->SetPoints({TPoint{10, 10}, TPoint{40, 70}, TPoint{90, 60}}, iepbBitmap);
  l->SetAngleMode(ieaLargeOnly);
  l->SetLabelText(QStringLiteral("A=%s"));
  l->Font()->Name = QStringLiteral("DejaVu Serif");
  l->Update(false);
  const double sweep = l->SweepAngle();
  for (int32_t version : {10000, 13600}) {
    SCOPED_TRACE(version);
    TMemoryStream s;
    l->SaveToStream(&s, false, -1, version);
    s.SetPosition(0);
    TIEAngleLayer back(&o);
    back.LoadFromStream(&s);
    EXPECT_EQ(back.AngleMode(), ieaLargeOnly);
    EXPECT_EQ(back.LabelText(), QStringLiteral("A=%s"));
    EXPECT_EQ(back.Font()->Name, QStringLiteral("DejaVu Serif"));
    EXPECT_NEAR(back.SweepAngle(), sweep, 1e-6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(back.GetPoint(i, iepbBitmap).X, l->GetPoint(i, iepbBitmap).X, 0.5) << i;
      EXPECT_NEAR(back.GetPoint(i, iepbBitmap).Y, l->GetPoint(i, iepbBitmap).Y, 0.5) << i;
    }
  }
  TMemoryStream s;
  l->SaveToStream(&s, false, -1, 9010);
  std::vector<uint8_t> d(s.Memory(), s.Memory() + s.Size());
  const int32_t old = 8004;
  std::memcpy(d.data() + 4, &old, 4);
  TReadOnlyMemoryStream in(d.data(), int64_t(d.size()));
  TIEAngleLayer back(&o);
  try {
    back.LoadFromStream(&in);
    ADD_FAILURE() << "no failure";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unexpected version"));
  }
}

}  // namespace
