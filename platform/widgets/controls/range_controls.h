// Controls that hold a number in a range: the gauge bar (a scroll bar used
// as a zoom gauge), the track bar and the spin edit.
//
// Each fires OnChange whenever its value moves, whether the user moved it or
// code assigned it (Position := 100 runs the change handler when the
// position was something else), and never when an assignment leaves it
// where it was. Assignments outside the range are clamped. Mouse-wheel
// deltas are gathered to whole notches of 120, one step per notch.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/widgets/base/wheel.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>

class TGaugeBar : public QScrollBar, public TObject {
  Q_OBJECT
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
 public:
  explicit TGaugeBar(QWidget* Parent = nullptr);

  int32_t Min() const { return minimum(); }
  int32_t Max() const { return maximum(); }
  void SetMin(int32_t Value) { setMinimum(Value); }
  void SetMax(int32_t Value) { setMaximum(Value); }
  void SetRange(int32_t AMin, int32_t AMax) { setRange(AMin, AMax); }
  int32_t Position() const { return value(); }
  void SetPosition(int32_t Value) { setValue(Value); }
  int32_t SmallChange() const { return singleStep(); }
  void SetSmallChange(int32_t Value) { setSingleStep(Value); }
  int32_t LargeChange() const { return pageStep(); }
  void SetLargeChange(int32_t Value) { setPageStep(Value); }
  // The thumb's share of the track; it does not narrow the range.
  int32_t PageSize() const { return fPageSize; }
  void SetPageSize(int32_t Value) { fPageSize = Value; }
  String Hint() const { return toolTip(); }
  void SetHint(const String& Value) { setToolTip(Value); }

  TNotifyEvent OnChange;

 protected:
  void wheelEvent(QWheelEvent* Event) override;

 private:
  int32_t fPageSize = 0;
  TWheelAccumulator fWheel;
};

class TTrackBar : public QSlider, public TObject {
  Q_OBJECT
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
 public:
  explicit TTrackBar(QWidget* Parent = nullptr);

  int32_t Min() const { return minimum(); }
  int32_t Max() const { return maximum(); }
  void SetMin(int32_t Value) { setMinimum(Value); }
  void SetMax(int32_t Value) { setMaximum(Value); }
  int32_t Position() const { return value(); }
  void SetPosition(int32_t Value) { setValue(Value); }
  // Distance between tick marks.
  int32_t Frequency() const { return tickInterval(); }
  void SetFrequency(int32_t Value) { setTickInterval(Value); }

  TNotifyEvent OnChange;

 protected:
  void wheelEvent(QWheelEvent* Event) override;

 private:
  TWheelAccumulator fWheel;
};

class TSpinEdit : public QSpinBox, public TObject {
  Q_OBJECT
  Q_PROPERTY(int Value READ Value WRITE SetValue)
 public:
  explicit TSpinEdit(QWidget* Parent = nullptr);

  int32_t MinValue() const { return minimum(); }
  int32_t MaxValue() const { return maximum(); }
  void SetMinValue(int32_t Value) { setMinimum(Value); }
  void SetMaxValue(int32_t Value) { setMaximum(Value); }
  int32_t Value() const { return value(); }
  void SetValue(int32_t AValue) { setValue(AValue); }
  int32_t Increment() const { return singleStep(); }
  void SetIncrement(int32_t Value) { setSingleStep(Value); }
  // The text in the box as typed; TextAsInteger reads it as a number, 0
  // when it is none.
  String Text() const { return lineEdit()->text(); }
  int32_t TextAsInteger() const;

  TNotifyEvent OnChange;

 protected:
  void wheelEvent(QWheelEvent* Event) override;

 private:
  TWheelAccumulator fWheel;
};
