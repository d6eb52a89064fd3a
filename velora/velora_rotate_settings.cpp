#include "velora/velora_rotate_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "velora/named_widget.h"

TOrientationGroup::TOrientationGroup(const QString& Caption, TMonitorOrientation Chosen) : QGroupBox(Caption) {
  fPortrait = new QRadioButton(QStringLiteral("Portrait"));
  fLandscape = new QRadioButton(QStringLiteral("Landscape"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(fPortrait);
  column->addWidget(fLandscape);
  SetItemIndex(int32_t(Chosen));
  for (QRadioButton* b : {fPortrait, fLandscape})
    connect(b, &QRadioButton::clicked, this, [this] {
      if (OnClick) OnClick();
    });
}

int32_t TOrientationGroup::ItemIndex() const {
  if (fPortrait->isChecked()) return 0;
  return fLandscape->isChecked() ? 1 : -1;
}

void TOrientationGroup::SetItemIndex(int32_t Index) {
  if (Index == 0) fPortrait->setChecked(true);
  if (Index == 1) fLandscape->setChecked(true);
}

int32_t MonitorForSlide(TMonitorOrientation First, int32_t Width, int32_t Height, int32_t Current) {
  if (Width == Height) return -1;
  const TMonitorOrientation slide = Width > Height ? TMonitorOrientation::Landscape : TMonitorOrientation::Portrait;
  const int32_t wanted = slide == First ? 0 : 1;
  return wanted == Current ? -1 : wanted;
}

QSize FullScreenBox(const QList<QRect>& Monitors, bool Landscape, bool Switching, TMonitorOrientation First,
                    TMonitorOrientation Second, QSize Box) {
  if (Monitors.size() == 1) return Monitors[0].size();
  if (Monitors.size() != 2) return Box;
  const TMonitorOrientation slide = Landscape ? TMonitorOrientation::Landscape : TMonitorOrientation::Portrait;
  if (Switching) {
    // Where both groups name the slide's orientation the second monitor
    // wins for a portrait slide and the first for a landscape one.
    if (Landscape) {
      if (Second == slide) Box = Monitors[1].size();
      if (First == slide) Box = Monitors[0].size();
    } else {
      if (First == slide) Box = Monitors[0].size();
      if (Second == slide) Box = Monitors[1].size();
    }
    return Box;
  }
  // The wider monitor for a landscape slide, the taller for a portrait one;
  // the first on a tie.
  const QSize a = Monitors[0].size();
  const QSize b = Monitors[1].size();
  if (Landscape) return b.width() > a.width() ? b : a;
  return b.height() > a.height() ? b : a;
}

int32_t QuarterTurnsOfItem(int32_t ItemIndex) {
  if (ItemIndex == 1) return 1;
  if (ItemIndex == 2) return -1;
  return 0;
}

namespace {

// A captioned group holding one list of the three turns.
QComboBox* TurnList(const QString& Caption, const char* Name, QGroupBox*& Group) {
  Group = new QGroupBox(Caption);
  auto* list = Named(new QComboBox, Name);
  list->addItems({QStringLiteral("Leave alone"), QStringLiteral("Rotate CW"), QStringLiteral("Rotate CCW")});
  list->setCurrentIndex(0);
  (new QVBoxLayout(Group))->addWidget(list);
  return list;
}

}  // namespace

TVeloraRotateSettings::TVeloraRotateSettings(QCheckBox& Resize) : fResize(Resize) {
  fPage = new QWidget;
  auto* row = new QHBoxLayout(fPage);
  SetAutoRotate = Named(new QCheckBox(QStringLiteral("Enable")), "SetAutoRotate");
  RotateSettingsPanel = Named(new QWidget, "RotateSettingsPanel");
  auto* panel = new QHBoxLayout(RotateSettingsPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  AutoMonitorSwitch = Named(new QRadioButton(QStringLiteral("Auto Monitor Switch")), "AutoMonitorSwitch");
  RotatePortraitLandscape = Named(new QRadioButton(QStringLiteral("Rotate")), "RotatePortraitLandscape");
  // The two modes exclude one another, and a click on the chosen one turns
  // it off again, so that neither may be chosen.
  AutoMonitorSwitch->setAutoExclusive(false);
  RotatePortraitLandscape->setAutoExclusive(false);
  QObject::connect(AutoMonitorSwitch, &QRadioButton::toggled, RotatePortraitLandscape, [this](bool On) {
    if (On) RotatePortraitLandscape->setChecked(false);
  });
  QObject::connect(RotatePortraitLandscape, &QRadioButton::toggled, AutoMonitorSwitch, [this](bool On) {
    if (On) AutoMonitorSwitch->setChecked(false);
  });
  QGroupBox* portrait = nullptr;
  QGroupBox* landscape = nullptr;
  RotatePortraitBy = TurnList(QStringLiteral("Portrait"), "RotatePortraitBy", portrait);
  RotateLandscapeBy = TurnList(QStringLiteral("Landscape"), "RotateLandscapeBy", landscape);
  AutoMonitorSwitchMonitor1 = Named(new TOrientationGroup(QStringLiteral("1st Monitor"), TMonitorOrientation::Portrait),
                                    "AutoMonitorSwitchMonitor1");
  AutoMonitorSwitchMonitor2 =
      Named(new TOrientationGroup(QStringLiteral("2nd Monitor"), TMonitorOrientation::Landscape),
            "AutoMonitorSwitchMonitor2");
  panel->addWidget(RotatePortraitLandscape, 0, Qt::AlignTop);
  panel->addWidget(portrait, 0, Qt::AlignTop);
  panel->addWidget(landscape, 0, Qt::AlignTop);
  panel->addSpacing(24);
  panel->addWidget(AutoMonitorSwitch, 0, Qt::AlignTop);
  panel->addWidget(AutoMonitorSwitchMonitor1, 0, Qt::AlignTop);
  panel->addWidget(AutoMonitorSwitchMonitor2, 0, Qt::AlignTop);
  panel->addStretch();
  RotateSettingsPanel->setVisible(false);
  row->addWidget(RotateSettingsPanel, 1);
  row->addWidget(SetAutoRotate, 0, Qt::AlignRight | Qt::AlignTop);
  QObject::connect(SetAutoRotate, &QCheckBox::toggled, RotateSettingsPanel, &QWidget::setVisible);
  QObject::connect(AutoMonitorSwitch, &QRadioButton::clicked, fPage, [this] { AutoMonitorSwitchClick(); });
  QObject::connect(RotatePortraitLandscape, &QRadioButton::clicked, fPage, [this] { RotatePortraitLandscapeClick(); });
  // The two monitors always name opposite orientations.
  AutoMonitorSwitchMonitor1->OnClick = [this] {
    AutoMonitorSwitchMonitor2->SetItemIndex(1 - AutoMonitorSwitchMonitor1->ItemIndex());
  };
  AutoMonitorSwitchMonitor2->OnClick = [this] {
    AutoMonitorSwitchMonitor1->SetItemIndex(1 - AutoMonitorSwitchMonitor2->ItemIndex());
  };
}

bool TVeloraRotateSettings::Switching() const { return SetAutoRotate->isChecked() && AutoMonitorSwitch->isChecked(); }

void TVeloraRotateSettings::UpdateMonitorControls(int32_t MonitorCount) {
  if (MonitorCount != 1 && MonitorCount != 2) return;
  const bool two = MonitorCount == 2;
  fResize.setEnabled(two);
  for (QWidget* w :
       std::initializer_list<QWidget*>{AutoMonitorSwitch, AutoMonitorSwitchMonitor1, AutoMonitorSwitchMonitor2})
    w->setEnabled(two);
}

int32_t TVeloraRotateSettings::MonitorFor(int32_t Width, int32_t Height, int32_t Current) const {
  if (!Switching()) return -1;
  return MonitorForSlide(AutoMonitorSwitchMonitor1->Orientation(), Width, Height, Current);
}

QSize TVeloraRotateSettings::DisplayBox(const QList<QRect>& Monitors, bool Landscape, QSize Box) const {
  if (!fResize.isChecked()) return Box;
  return FullScreenBox(Monitors, Landscape, Switching(), AutoMonitorSwitchMonitor1->Orientation(),
                       AutoMonitorSwitchMonitor2->Orientation(), Box);
}

bool TVeloraRotateSettings::Rotating() const {
  return SetAutoRotate->isChecked() && RotatePortraitLandscape->isChecked();
}

int32_t TVeloraRotateSettings::QuarterTurnsFor(bool Landscape) const {
  if (!Rotating()) return 0;
  return QuarterTurnsOfItem((Landscape ? RotateLandscapeBy : RotatePortraitBy)->currentIndex());
}

void TVeloraRotateSettings::ChooseFirstItemsWhereNoneChosen() {
  for (QComboBox* list : {RotatePortraitBy, RotateLandscapeBy})
    if (list->currentIndex() < 0) list->setCurrentIndex(0);
}

void TVeloraRotateSettings::RotatePortraitLandscapeClick() {
  // A turned slide is fitted to the window; only the monitor switch fits
  // slides to whole monitors.
  if (RotatePortraitLandscape->isChecked()) fResize.setChecked(false);
}

void TVeloraRotateSettings::AutoMonitorSwitchClick() {
  if (!AutoMonitorSwitch->isChecked()) return;
  if (IsMaximised && IsMaximised()) fResize.setChecked(true);
  if (OnSwitchChosen) OnSwitchChosen();
}
