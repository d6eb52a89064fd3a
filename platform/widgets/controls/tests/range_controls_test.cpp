// Gauge bar, track bar and spin edit: the change event fires on every move,
// assignments included, never for an assignment that keeps the value;
// values are clamped; wheel deltas make one step per notch of 120.
#include "platform/widgets/controls/range_controls.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<QWidget> MakeGauge(TNotifyEvent*& Event, std::function<void(int)>& Set, std::function<int()>& Get,
                                   std::function<void(int, int)>& Range) {
  auto c = std::make_unique<TGaugeBar>();
  TGaugeBar* p = c.get();
  Event = &p->OnChange;
  Set = [p](int v) { p->SetPosition(v); };
  Get = [p] { return p->Position(); };
  Range = [p](int a, int b) { p->SetRange(a, b); p->SetSmallChange(1); };
  return c;
}

std::unique_ptr<QWidget> MakeTrack(TNotifyEvent*& Event, std::function<void(int)>& Set, std::function<int()>& Get,
                                   std::function<void(int, int)>& Range) {
  auto c = std::make_unique<TTrackBar>();
  TTrackBar* p = c.get();
  Event = &p->OnChange;
  Set = [p](int v) { p->SetPosition(v); };
  Get = [p] { return p->Position(); };
  Range = [p](int a, int b) { p->SetMin(a); p->SetMax(b); p->setSingleStep(1); };
  return c;
}

std::unique_ptr<QWidget> MakeSpin(TNotifyEvent*& Event, std::function<void(int)>& Set, std::function<int()>& Get,
                                  std::function<void(int, int)>& Range) {
  auto c = std::make_unique<TSpinEdit>();
  TSpinEdit* p = c.get();
  Event = &p->OnChange;
  Set = [p](int v) { p->SetValue(v); };
  Get = [p] { return p->Value(); };
  Range = [p](int a, int b) { p->SetMinValue(a); p->SetMaxValue(b); p->SetIncrement(1); };
  return c;
}

class RangeControls : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string name = GetParam();
    if (name == "gauge") control = MakeGauge(event, set, get, range);
    if (name == "track") control = MakeTrack(event, set, get, range);
    if (name == "spin") control = MakeSpin(event, set, get, range);
    range(5, 1600);
    set(100);
    *event = [this](TObject* Sender) {
      EXPECT_EQ(dynamic_cast<QWidget*>(Sender), control.get());
      seen.push_back(get());
    };
  }
  void Wheel(int Delta) {
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(control.get(), &e);
  }
  std::unique_ptr<QWidget> control;
  TNotifyEvent* event = nullptr;
  std::function<void(int)> set;
  std::function<int()> get;
  std::function<void(int, int)> range;
  std::vector<int> seen;
};

TEST_P(RangeControls, AssignmentFiresOnlyWhenTheValueMoves) {
  set(200);
  set(200);
  set(100);
  EXPECT_EQ(seen, (std::vector<int>{200, 100}));
  set(5000);  // clamped to the maximum
  set(-3);
  EXPECT_EQ(seen, (std::vector<int>{200, 100, 1600, 5}));
  set(5);
  EXPECT_EQ(seen.size(), 4u);
}

TEST_P(RangeControls, WheelDeltasAreGatheredToNotches) {
  Wheel(40);
  Wheel(40);
  EXPECT_TRUE(seen.empty());
  Wheel(40);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(get(), 101);
  Wheel(-240);
  EXPECT_EQ(get(), 99);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_P(RangeControls, UserMovesFireTheEventToo) {
  control->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(control.get()));
  control->setFocus();
  const bool spin = std::string(GetParam()) == "spin";
  QTest::keyClick(control.get(), spin ? Qt::Key_Up : Qt::Key_Right);
  EXPECT_EQ(get(), 101);
  EXPECT_EQ(seen, std::vector<int>{101});
}

INSTANTIATE_TEST_SUITE_P(All, RangeControls, ::testing::Values("gauge", "track", "spin"));

TEST(SpinEdit, TextAsIntegerIsZeroForNonNumbers) {
  TSpinEdit spin;
  spin.SetMinValue(0);
  spin.SetMaxValue(100);
  spin.SetValue(12);
  EXPECT_EQ(spin.TextAsInteger(), 12);
  spin.findChild<QLineEdit*>()->setText(QStringLiteral("abc"));
  EXPECT_EQ(spin.TextAsInteger(), 0);
}

TEST(GaugeBar, PageSizeDoesNotNarrowTheRange) {
  TGaugeBar gauge;
  gauge.SetRange(5, 1600);
  gauge.SetPageSize(18);
  gauge.SetLargeChange(20);
  gauge.SetPosition(1600);
  EXPECT_EQ(gauge.Position(), 1600);
  EXPECT_EQ(gauge.LargeChange(), 20);
  gauge.SetHint(QStringLiteral("Zoom: 100 %"));
  EXPECT_EQ(gauge.toolTip(), QStringLiteral("Zoom: 100 %"));
}

}  // namespace
