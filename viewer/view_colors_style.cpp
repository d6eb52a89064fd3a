#include "viewer/view_colors_style.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOption>

namespace {

// The side of the box around an expand mark, in pixels.
constexpr int kMarkBox = 9;

QPen DottedPen(const QColor& Color) {
  QPen pen(Color, 1, Qt::DotLine);
  pen.setCosmetic(true);
  return pen;
}

}  // namespace

void TViewColorsStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                                     const QWidget* Widget) const {
  switch (Element) {
    case PE_IndicatorBranch: {
      if (!TreeLines && !ExpandMark.isValid()) break;
      const QRect r = Option->rect;
      const QPoint mid = r.center();
      Painter->save();
      if (TreeLines) {
        // A line down through the column while siblings follow, and one
        // across to the item on its own row.
        Painter->setPen(DottedPen(TreeLine.isValid() ? TreeLine : Option->palette.color(QPalette::Mid)));
        if (Option->state & (State_Sibling | State_Item))
          Painter->drawLine(mid.x(), r.top(), mid.x(), (Option->state & State_Sibling) ? r.bottom() : mid.y());
        if (Option->state & State_Item) Painter->drawLine(mid.x(), mid.y(), r.right(), mid.y());
      }
      if (Option->state & State_Children) {
        // The box with "+" for a closed folder, "-" for an open one.
        const QColor mark = ExpandMark.isValid() ? ExpandMark : Option->palette.color(QPalette::Text);
        const QRect box(mid.x() - kMarkBox / 2, mid.y() - kMarkBox / 2, kMarkBox - 1, kMarkBox - 1);
        Painter->setPen(QPen(mark, 1));
        Painter->fillRect(box, Option->palette.color(QPalette::Base));
        Painter->drawRect(box);
        Painter->drawLine(box.left() + 2, mid.y(), box.right() - 2, mid.y());
        if (!(Option->state & State_Open)) Painter->drawLine(mid.x(), box.top() + 2, mid.x(), box.bottom() - 2);
      }
      Painter->restore();
      return;
    }
    case PE_FrameFocusRect:
      if (FocusBorder.isValid() && qobject_cast<const QAbstractItemView*>(Widget) != nullptr) {
        Painter->save();
        Painter->setPen(QPen(FocusBorder, 1));
        Painter->setBrush(Qt::NoBrush);
        Painter->drawRect(Option->rect.adjusted(0, 0, -1, -1));
        Painter->restore();
        return;
      }
      break;
    case PE_IndicatorItemViewItemDrop:
      if (DropFill.isValid() || DropBorder.isValid()) {
        Painter->save();
        const QRect r = Option->rect;
        if (DropFill.isValid() && r.height() > 2) {
          QColor fill = DropFill;
          fill.setAlpha(90);
          Painter->fillRect(r, fill);
        }
        Painter->setPen(QPen(DropBorder.isValid() ? DropBorder : DropFill, r.height() > 2 ? 1 : 2));
        if (r.height() > 2) Painter->drawRect(r.adjusted(0, 0, -1, -1));
        else Painter->drawLine(r.topLeft(), r.topRight());  // the insert mark between items
        Painter->restore();
        return;
      }
      break;
    default:
      break;
  }
  QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
}

void TViewColorsStyle::drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                                   const QWidget* Widget) const {
  if (Element == CE_RubberBand && (SelectFill.isValid() || SelectBorder.isValid())) {
    Painter->save();
    const QRect r = Option->rect.adjusted(0, 0, -1, -1);
    const QColor border = SelectBorder.isValid() ? SelectBorder : SelectFill;
    if (AlphaSelect) {
      QColor fill = SelectFill.isValid() ? SelectFill : border;
      fill.setAlpha(70);
      Painter->fillRect(r, fill);
      Painter->setPen(QPen(border, 1));
    } else {
      Painter->setPen(DottedPen(border));
    }
    Painter->setBrush(Qt::NoBrush);
    Painter->drawRect(r);
    Painter->restore();
    return;
  }
  QProxyStyle::drawControl(Element, Option, Painter, Widget);
}
