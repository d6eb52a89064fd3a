// The grid file: the text dump of a string grid that ExternalProgramConfigs.ini
// and VeloraProgramConfigs.ini hold. Windows-1252 text, CR LF line ends:
// the column count, the row count, then one line per cell, column by
// column (every row of column 0, then of column 1, ...).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

class TStringGrid;

// Counts a grid file may ask for; a larger count is a damaged file.
constexpr int32_t MaxGridFileColumns = 64;
constexpr int32_t MaxGridFileRows = 4096;

struct TGridText {
  int32_t ColCount = 0;
  int32_t RowCount = 0;
  std::vector<String> Cells;  // column by column: Cells[Col * RowCount + Row]
  String Cell(int32_t Col, int32_t Row) const;
};

// The file's text of a grid.
std::vector<uint8_t> FormatGridText(const TGridText& Grid);
// Reads the text of a grid file. Cells the file lacks (a cut-off file, fewer
// lines than the counts promise) stay empty. False, with the reason, when
// the counts are missing, not numbers or out of bounds.
bool ParseGridText(const std::vector<uint8_t>& Bytes, TGridText& Grid, String* Error = nullptr);

// Writes the grid to the file atomically (the old file stays whole when
// anything fails). False, with the reason.
bool SaveGridToFile(const TStringGrid& Grid, const String& FileName, String* Error = nullptr);
// Sets the grid's counts and cells from the file. The grid is left as it
// was when the file cannot be read or is damaged: false, with the reason.
bool LoadGridFromFile(TStringGrid& Grid, const String& FileName, String* Error = nullptr);
