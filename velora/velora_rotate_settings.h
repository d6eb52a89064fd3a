// The "Rotate Settings" tab of Velora's main window. Two modes, of which at
// most one is chosen:
// - "Auto Monitor Switch": with two monitors, each one is given an
//   orientation, and a slide of that orientation is shown on it; the window
//   follows the slide. "Resize Image to Full Screen" then fits each slide to
//   the whole monitor it goes to rather than to the window.
// - "Rotate": every portrait slide is given one quarter turn (or none), every
//   landscape slide another, as the slide is prepared.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QRadioButton;

// The orientation a monitor is given.
enum class TMonitorOrientation : int32_t { Portrait = 0, Landscape = 1 };

// A group of the two orientations; its item index is what the options file
// keeps.
class TOrientationGroup : public QGroupBox {
 public:
  TOrientationGroup(const QString& Caption, TMonitorOrientation Chosen);
  int32_t ItemIndex() const;
  // Out-of-range indexes (a hand-edited file) choose nothing new.
  void SetItemIndex(int32_t Index);
  TMonitorOrientation Orientation() const { return TMonitorOrientation(ItemIndex()); }
  // Runs after the user picked an item.
  std::function<void()> OnClick;

 private:
  QRadioButton* fPortrait = nullptr;
  QRadioButton* fLandscape = nullptr;
};

// The monitor (0 or 1) a slide of Width x Height asks for when the window
// is on monitor Current and the first monitor shows First, or -1 when the
// window stays: a square slide moves nowhere.
int32_t MonitorForSlide(TMonitorOrientation First, int32_t Width, int32_t Height, int32_t Current);

// The box a slide is fitted into under "Resize Image to Full Screen".
// Monitors are the monitors' full bounds; Switching is the automatic monitor
// switch with the orientations the two groups name. Box is the box so far,
// kept where no rule gives one (more than two monitors, or an orientation
// no group names).
QSize FullScreenBox(const QList<QRect>& Monitors, bool Landscape, bool Switching, TMonitorOrientation First,
                    TMonitorOrientation Second, QSize Box);

// The quarter turns an item of the "Rotate" lists asks for: "Leave alone"
// (0) none, "Rotate CW" (1) one clockwise (+1), "Rotate CCW" (2) one
// counter-clockwise (-1). Any other index turns nothing.
int32_t QuarterTurnsOfItem(int32_t ItemIndex);

class TVeloraRotateSettings {
 public:
  // Resize: the "Resize Image to Full Screen" option, which sits on the
  // slide-change tab and which the monitor switch turns on.
  explicit TVeloraRotateSettings(QCheckBox& Resize);
  QWidget* Page() const { return fPage; }

  // True while the tab is switched on and the switch mode chosen.
  bool Switching() const;
  // The monitor switch and its groups need exactly two monitors; other
  // counts leave them as they are.
  void UpdateMonitorControls(int32_t MonitorCount);
  // The window's monitor for a slide, or -1 to stay.
  int32_t MonitorFor(int32_t Width, int32_t Height, int32_t Current) const;
  QSize DisplayBox(const QList<QRect>& Monitors, bool Landscape, QSize Box) const;
  // True while the tab is switched on and the "Rotate" mode chosen.
  bool Rotating() const;
  // The quarter turns a slide of that orientation is given while it is
  // prepared (+1 clockwise, -1 counter-clockwise); 0 unless Rotating.
  int32_t QuarterTurnsFor(bool Landscape) const;
  // After the options are read: a list whose stored index named no item
  // gets its first one.
  void ChooseFirstItemsWhereNoneChosen();

  // When the switch mode is chosen, a maximised window fits each slide to
  // the whole monitor, and each slide starts from an empty display.
  std::function<bool()> IsMaximised;
  std::function<void()> OnSwitchChosen;

  QCheckBox* SetAutoRotate = nullptr;
  QWidget* RotateSettingsPanel = nullptr;
  QRadioButton* AutoMonitorSwitch = nullptr;
  TOrientationGroup* AutoMonitorSwitchMonitor1 = nullptr;
  TOrientationGroup* AutoMonitorSwitchMonitor2 = nullptr;
  QRadioButton* RotatePortraitLandscape = nullptr;
  QComboBox* RotatePortraitBy = nullptr;
  QComboBox* RotateLandscapeBy = nullptr;

 private:
  void AutoMonitorSwitchClick();
  void RotatePortraitLandscapeClick();

  QCheckBox& fResize;
  QWidget* fPage = nullptr;
};
