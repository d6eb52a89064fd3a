// TStatusBar: a status bar of text panels counted from 0, each with its
// width; the last panel takes the rest of the bar.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStatusBar>

#include <vector>

class QLabel;

class TStatusBar : public QStatusBar, public TObject {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* Parent = nullptr);

  int32_t PanelCount() const { return int32_t(fPanels.size()); }
  // Adds a panel of Width pixels; returns its index.
  int32_t AddPanel(int32_t Width, const String& Text = String());
  // Panels out of range read as empty and ignore writes.
  String PanelText(int32_t Index) const;
  void SetPanelText(int32_t Index, const String& Value);
  int32_t PanelWidth(int32_t Index) const;
  void SetPanelWidth(int32_t Index, int32_t Value);
  QLabel* Panel(int32_t Index) const;

 private:
  void Relayout();

  std::vector<QLabel*> fPanels;
  std::vector<int32_t> fWidths;
};
