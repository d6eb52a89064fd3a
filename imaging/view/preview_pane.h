// One of the two panes of a previews window: the picture shrunk or
// stretched to the pane, drawn with the fast filter, never smaller than
// Minimum.
#pragma once

#include "imaging/view/vazuzad_view.h"

#include <QSize>
#include <QString>
#include <QWidget>

inline TVazuzAdView* MakePreviewPane(QWidget* Parent, const char* Name, QSize Minimum) {
  auto* v = new TVazuzAdView(Parent);
  v->setObjectName(QString::fromLatin1(Name));
  v->SetAutoShrink(true);
  v->SetAutoStretch(true);
  v->SetZoomFilter(rfFastLinear);
  v->setMinimumSize(Minimum);
  return v;
}
