#include "platform/widgets/controls/color_button.h"

#include "platform/graphics/colors.h"
#include "platform/widgets/dialogs.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

namespace {

constexpr int kCustomColorCount = 16;

std::array<QColor, kCustomColorCount> SaveApplicationColors() {
  std::array<QColor, kCustomColorCount> saved;
  for (int i = 0; i < kCustomColorCount; ++i) saved[size_t(i)] = QColorDialog::customColor(i);
  return saved;
}

void RestoreApplicationColors(const std::array<QColor, kCustomColorCount>& Saved) {
  for (int i = 0; i < kCustomColorCount; ++i) QColorDialog::setCustomColor(i, Saved[size_t(i)]);
}

QIcon Swatch(TColor Color, int Size) {
  QPixmap pixmap(Size, Size);
  pixmap.fill(TColorToQColor(Color));
  QPainter p(&pixmap);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(0, 0, Size - 1, Size - 1);
  return QIcon(pixmap);
}

}  // namespace

const std::array<TColor, 40>& TOfficeColorButton::StandardColors() {
  // Five rows of eight, 0x00BBGGRR: the office palette.
  static const std::array<TColor, 40> colors = {
      0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
      0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
      0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
      0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
      0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF,
  };
  return colors;
}

TOfficeColorButton::TOfficeColorButton(QWidget* Parent) : QToolButton(Parent) {
  fMenu = new QMenu(this);
  setPopupMode(QToolButton::InstantPopup);
  connect(this, &QToolButton::clicked, this, [this] { Clicked(); });
  Rebuild();
  UpdateSwatch();
}

void TOfficeColorButton::SetSelectedColor(TColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  UpdateSwatch();
  if (OnColorChange) OnColorChange(this);
}

void TOfficeColorButton::SetShowAutomatic(bool Value) {
  fShowAutomatic = Value;
  Rebuild();
}

void TOfficeColorButton::SetShowOtherColors(bool Value) {
  fShowOther = Value;
  Rebuild();
}

void TOfficeColorButton::SetFullDialogOnClick(bool Value) {
  fFullDialog = Value;
  Rebuild();
}

void TOfficeColorButton::ChooseStandardColor(int Index) {
  if (Index < 0 || Index >= int(StandardColors().size())) return;
  fMenu->hide();
  SetSelectedColor(StandardColors()[size_t(Index)]);
}

void TOfficeColorButton::ChooseAutomatic() {
  fMenu->hide();
  SetSelectedColor(DefaultColor);
}

bool TOfficeColorButton::ExecuteDialog() {
  fMenu->hide();
  const auto saved = SaveApplicationColors();
  TColor color = fColor;
  bool ok = false;
  try {
    const QPoint below = mapToGlobal(QPoint(0, height()));
    ok = ExecuteColorDialog(color, fCustomColors, TPoint(below.x(), below.y()));
  } catch (...) {
    RestoreApplicationColors(saved);
    throw;
  }
  RestoreApplicationColors(saved);
  if (ok) SetSelectedColor(color);
  return ok;
}

void TOfficeColorButton::Clicked() {
  if (fFullDialog) ExecuteDialog();
}

void TOfficeColorButton::Rebuild() {
  fMenu->clear();
  if (fShowAutomatic) fMenu->addAction(QStringLiteral("Automatic"), this, [this] { ChooseAutomatic(); });
  auto* grid = new QWidget;
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(2);
  layout->setContentsMargins(4, 4, 4, 4);
  for (int i = 0; i < int(StandardColors().size()); ++i) {
    auto* cell = new QToolButton(grid);
    cell->setObjectName(QStringLiteral("Color%1").arg(i));
    cell->setAutoRaise(true);
    cell->setIcon(Swatch(StandardColors()[size_t(i)], 14));
    cell->setIconSize(QSize(14, 14));
    connect(cell, &QToolButton::clicked, this, [this, i] { ChooseStandardColor(i); });
    layout->addWidget(cell, i / 8, i % 8);
  }
  auto* action = new QWidgetAction(fMenu);
  action->setDefaultWidget(grid);
  fMenu->addAction(action);
  if (fShowOther) fMenu->addAction(QStringLiteral("Other Colors..."), this, [this] { ExecuteDialog(); });
  setMenu(fFullDialog ? nullptr : fMenu);
}

void TOfficeColorButton::UpdateSwatch() {
  setIcon(Swatch(fColor, 16));
  setIconSize(QSize(16, 16));
}
