// The colours of the options' "Color" page that the desktop's style draws
// itself in the folder tree, the file list and the thumbnails: the tree's
// lines and its expand marks, the border of the focused item, the drop
// target, and the rectangle a mouse drag selects with. A proxy of the
// application's style draws those parts in the chosen colours and leaves
// everything else to it.
#pragma once

#include <QColor>
#include <QProxyStyle>

class TViewColorsStyle : public QProxyStyle {
 public:
  TViewColorsStyle() = default;

  // An invalid colour leaves that part to the desktop's style.
  QColor TreeLine;
  QColor ExpandMark;
  QColor FocusBorder;
  QColor DropFill;
  QColor DropBorder;
  QColor SelectFill;
  QColor SelectBorder;
  // Lines between the folders of the tree ("Normal" tree line mode).
  bool TreeLines = false;
  // The drag rectangle filled half-transparent, else drawn dotted.
  bool AlphaSelect = false;

  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget = nullptr) const override;
  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget = nullptr) const override;
};
