// TStringGrid: a grid of texts addressed by column and row (Cells(Col,
// Row)), with fixed first columns and rows drawn as headings, whole-row
// selection, editing that each row allows or not, a tooltip per cell, and
// the copy of a block of cells as tab-separated lines.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QTableWidget>

#include <functional>
#include <vector>

// A block of cells, Left .. Right and Top .. Bottom included.
struct TGridRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend constexpr bool operator==(const TGridRect&, const TGridRect&) = default;
};

using TSelectCellEvent = std::function<void(TObject* Sender, int32_t ACol, int32_t ARow, bool& CanSelect)>;

class TStringGrid : public QTableWidget, public TObject {
  Q_OBJECT
 public:
  explicit TStringGrid(QWidget* Parent = nullptr);

  int32_t ColCount() const { return columnCount(); }
  void SetColCount(int32_t Value);
  int32_t RowCount() const { return rowCount(); }
  void SetRowCount(int32_t Value);
  int32_t FixedCols() const { return fFixedCols; }
  void SetFixedCols(int32_t Value);
  int32_t FixedRows() const { return fFixedRows; }
  void SetFixedRows(int32_t Value);

  // Cells outside the grid read as empty and ignore writes.
  String Cells(int32_t ACol, int32_t ARow) const;
  void SetCells(int32_t ACol, int32_t ARow, const String& Value);
  String CellHint(int32_t ACol, int32_t ARow) const;
  void SetCellHint(int32_t ACol, int32_t ARow, const String& Value);
  int32_t ColWidths(int32_t ACol) const { return columnWidth(ACol); }
  void SetColWidths(int32_t ACol, int32_t Value) { setColumnWidth(ACol, Value); }
  int32_t RowHeights(int32_t ARow) const { return rowHeight(ARow); }
  void SetRowHeights(int32_t ARow, int32_t Value) { setRowHeight(ARow, Value); }

  // Editing: off for the whole grid unless Editing is on; then each
  // non-fixed row may still be locked.
  bool Editing() const { return fEditing; }
  void SetEditing(bool Value);
  bool RowEditable(int32_t ARow) const;
  void SetRowEditable(int32_t ARow, bool Value);

  bool RowSelect() const { return selectionBehavior() == QAbstractItemView::SelectRows; }
  void SetRowSelect(bool Value);
  int32_t Col() const { return currentColumn(); }
  int32_t Row() const { return currentRow(); }
  // Moves the current cell, asking OnSelectCell first; false when refused
  // and for the fixed cells, which never become current.
  bool SelectCell(int32_t ACol, int32_t ARow);

  // The cells of Rect (clamped to the grid), tabs between columns and
  // CR LF after each row; CopyToClipboard puts the same on the clipboard.
  String CopyRange(const TGridRect& Rect) const;
  void CopyToClipboard(const TGridRect& Rect) const;
  // The block the selection covers (the current cell when nothing is selected).
  TGridRect Selection() const;

  TSelectCellEvent OnSelectCell;

 private:
  QTableWidgetItem* CellItem(int32_t ACol, int32_t ARow, bool Create);
  void ApplyFlags(int32_t ACol, int32_t ARow);
  void ApplyAllFlags();
  bool IsFixed(int32_t ACol, int32_t ARow) const { return ACol < fFixedCols || ARow < fFixedRows; }

  int32_t fFixedCols = 1;
  int32_t fFixedRows = 1;
  bool fEditing = false;
  std::vector<bool> fRowLocked;
  bool fSelecting = false;
};
