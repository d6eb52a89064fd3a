#include "platform/widgets/controls/status_bar.h"

#include "platform/rtl/sysutils.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* Parent) : QStatusBar(Parent) { setSizeGripEnabled(true); }

int32_t TStatusBar::AddPanel(int32_t Width, const String& Text) {
  auto* label = new QLabel(Text, this);
  label->setObjectName(QStringLiteral("Panel%1").arg(fPanels.size()));
  label->setFrameShape(QFrame::StyledPanel);
  label->setFrameShadow(QFrame::Sunken);
  label->setTextFormat(Qt::PlainText);
  fPanels.push_back(label);
  fWidths.push_back(Width);
  Relayout();
  return PanelCount() - 1;
}

QLabel* TStatusBar::Panel(int32_t Index) const {
  return Index >= 0 && Index < PanelCount() ? fPanels[size_t(Index)] : nullptr;
}

String TStatusBar::PanelText(int32_t Index) const {
  const QLabel* p = Panel(Index);
  return p != nullptr ? p->text() : String();
}

void TStatusBar::SetPanelText(int32_t Index, const String& Value) {
  if (QLabel* p = Panel(Index)) p->setText(OneLineText(Value));
}

int32_t TStatusBar::PanelWidth(int32_t Index) const {
  return Index >= 0 && Index < PanelCount() ? fWidths[size_t(Index)] : 0;
}

void TStatusBar::SetPanelWidth(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= PanelCount()) return;
  fWidths[size_t(Index)] = Value;
  Relayout();
}

void TStatusBar::Relayout() {
  for (QLabel* p : fPanels) removeWidget(p);
  for (size_t i = 0; i < fPanels.size(); ++i) {
    QLabel* p = fPanels[i];
    const bool last = i + 1 == fPanels.size();
    // Long texts are cut at the panel's edge rather than widening it.
    p->setMinimumWidth(last ? 0 : fWidths[i]);
    p->setMaximumWidth(last ? QWIDGETSIZE_MAX : fWidths[i]);
    addWidget(p, last ? 1 : 0);
    p->show();
  }
}
