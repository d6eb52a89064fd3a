#include "platform/widgets/controls/string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>

#include <algorithm>

TStringGrid::TStringGrid(QWidget* Parent) : QTableWidget(5, 5, Parent) {
  // The fixed cells are the headings; Qt's own headers stay out of the way.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
    if (fSelecting || row < 0 || col < 0) return;
    // Headings never become the current cell; other cells ask the handler.
    bool can = !IsFixed(col, row);
    if (can && OnSelectCell) OnSelectCell(this, col, row, can);
    if (!can && prevRow >= 0 && prevCol >= 0) {
      fSelecting = true;
      setCurrentCell(prevRow, prevCol);
      fSelecting = false;
    }
  });
  ApplyAllFlags();
}

void TStringGrid::SetColCount(int32_t Value) {
  setColumnCount(std::max(Value, 0));
  ApplyAllFlags();
}

void TStringGrid::SetRowCount(int32_t Value) {
  setRowCount(std::max(Value, 0));
  fRowLocked.resize(size_t(std::max(Value, 0)), false);
  ApplyAllFlags();
}

void TStringGrid::SetFixedCols(int32_t Value) {
  fFixedCols = std::max(Value, 0);
  ApplyAllFlags();
}

void TStringGrid::SetFixedRows(int32_t Value) {
  fFixedRows = std::max(Value, 0);
  ApplyAllFlags();
}

QTableWidgetItem* TStringGrid::CellItem(int32_t ACol, int32_t ARow, bool Create) {
  if (ACol < 0 || ARow < 0 || ACol >= columnCount() || ARow >= rowCount()) return nullptr;
  QTableWidgetItem* i = item(ARow, ACol);
  if (i == nullptr && Create) {
    i = new QTableWidgetItem;
    setItem(ARow, ACol, i);
    ApplyFlags(ACol, ARow);
  }
  return i;
}

String TStringGrid::Cells(int32_t ACol, int32_t ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= columnCount() || ARow >= rowCount()) return String();
  const QTableWidgetItem* i = item(ARow, ACol);
  return i != nullptr ? i->text() : String();
}

void TStringGrid::SetCells(int32_t ACol, int32_t ARow, const String& Value) {
  if (QTableWidgetItem* i = CellItem(ACol, ARow, true)) i->setText(Value);
}

String TStringGrid::CellHint(int32_t ACol, int32_t ARow) const {
  const QTableWidgetItem* i = (ACol >= 0 && ARow >= 0) ? item(ARow, ACol) : nullptr;
  return i != nullptr ? i->toolTip() : String();
}

void TStringGrid::SetCellHint(int32_t ACol, int32_t ARow, const String& Value) {
  if (QTableWidgetItem* i = CellItem(ACol, ARow, true)) i->setToolTip(Value);
}

void TStringGrid::SetEditing(bool Value) {
  fEditing = Value;
  ApplyAllFlags();
}

bool TStringGrid::RowEditable(int32_t ARow) const {
  if (!fEditing || ARow < fFixedRows || ARow < 0 || ARow >= rowCount()) return false;
  return size_t(ARow) >= fRowLocked.size() || !fRowLocked[size_t(ARow)];
}

void TStringGrid::SetRowEditable(int32_t ARow, bool Value) {
  if (ARow < 0 || ARow >= rowCount()) return;
  if (fRowLocked.size() < size_t(rowCount())) fRowLocked.resize(size_t(rowCount()), false);
  fRowLocked[size_t(ARow)] = !Value;
  for (int32_t c = 0; c < columnCount(); ++c) ApplyFlags(c, ARow);
}

void TStringGrid::SetRowSelect(bool Value) {
  setSelectionBehavior(Value ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TStringGrid::ApplyFlags(int32_t ACol, int32_t ARow) {
  QTableWidgetItem* i = item(ARow, ACol);
  if (i == nullptr) return;
  Qt::ItemFlags flags = Qt::ItemIsEnabled;
  if (IsFixed(ACol, ARow)) {
    i->setBackground(palette().button());
    i->setForeground(palette().buttonText());
  } else {
    flags |= Qt::ItemIsSelectable;
    if (RowEditable(ARow)) flags |= Qt::ItemIsEditable;
    i->setBackground(QBrush());
    i->setForeground(QBrush());
  }
  i->setFlags(flags);
}

void TStringGrid::ApplyAllFlags() {
  // Every cell gets an item, so fixed cells look fixed even while empty.
  for (int32_t r = 0; r < rowCount(); ++r)
    for (int32_t c = 0; c < columnCount(); ++c) {
      if (item(r, c) == nullptr) setItem(r, c, new QTableWidgetItem);
      ApplyFlags(c, r);
    }
}

bool TStringGrid::SelectCell(int32_t ACol, int32_t ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= columnCount() || ARow >= rowCount() || IsFixed(ACol, ARow)) return false;
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  if (!can) return false;
  fSelecting = true;
  setCurrentCell(ARow, ACol);
  fSelecting = false;
  return true;
}

String TStringGrid::CopyRange(const TGridRect& Rect) const {
  const int32_t left = std::max(Rect.Left, 0), top = std::max(Rect.Top, 0);
  const int32_t right = std::min(Rect.Right, columnCount() - 1), bottom = std::min(Rect.Bottom, rowCount() - 1);
  String text;
  for (int32_t r = top; r <= bottom; ++r) {
    for (int32_t c = left; c <= right; ++c) {
      if (c > left) text += u'\t';
      text += Cells(c, r);
    }
    text += QStringLiteral("\r\n");
  }
  return text;
}

void TStringGrid::CopyToClipboard(const TGridRect& Rect) const {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(CopyRange(Rect));
}

TGridRect TStringGrid::Selection() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (ranges.isEmpty()) return TGridRect{Col(), Row(), Col(), Row()};
  TGridRect r{ranges[0].leftColumn(), ranges[0].topRow(), ranges[0].rightColumn(), ranges[0].bottomRow()};
  for (const QTableWidgetSelectionRange& s : ranges) {
    r.Left = std::min(r.Left, s.leftColumn());
    r.Top = std::min(r.Top, s.topRow());
    r.Right = std::max(r.Right, s.rightColumn());
    r.Bottom = std::max(r.Bottom, s.bottomRow());
  }
  return r;
}
