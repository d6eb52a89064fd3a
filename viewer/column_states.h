// ViewerWindowColumnStates.ini: the window's bounds and the column layout of
// the file list and the thumbnail list. Each column is one key, its number in
// the view's columns, with four decimal numbers joined by commas: shown (1 or
// 0), the column's index, its display position and its width.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <vector>

class QHeaderView;
class TCustomIniFile;

inline const String ColumnStatesFileName = QStringLiteral("ViewerWindowColumnStates.ini");
inline const String WindowStateSection = QStringLiteral("Window State");
inline const String FileListColumnSection = QStringLiteral("Column State");
inline const String ThumbListColumnSection = QStringLiteral("Column State2");

struct TColumnState {
  bool Visible = true;
  int Index = 0;
  int Position = 0;
  int Width = 0;
  friend bool operator==(const TColumnState&, const TColumnState&) = default;
};

// A text without one pair of enclosing quotes (both ' or both ").
String DequoteString(const String& S);

// The values of one column section, in file order, read for a view of
// ColumnCount columns. False (Columns empty) when the count differs or any
// value is not four numbers that fit the view, so that the view keeps its
// design layout rather than half a stored one.
bool ParseColumnStates(const QStringList& Values, int ColumnCount, std::vector<TColumnState>& Columns);
String FormatColumnState(const TColumnState& State);

// The section from Ini applied to Header; false when it was left alone.
bool LoadColumnStates(TCustomIniFile& Ini, const String& Section, QHeaderView* Header);
// Header's columns written into Section (its old keys erased first).
void SaveColumnStates(TCustomIniFile& Ini, const String& Section, const QHeaderView* Header);
