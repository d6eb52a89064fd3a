// The metadata rule rows as Search.ini keeps them, in section "Search
// Options": for each of the six rows its field index and visibility, then
// for each its operator index and visibility, then for each its value and
// visibility, then the visibility of the note and of the "Match:" group and
// the match choice. What the file holds is checked: an index outside its
// list reads as no choice, so a damaged file never selects what is not there.
#pragma once

#include "search/core/metadata_rules.h"

class TAppIniFileStorage;

inline constexpr int MetadataRuleRowCount = 6;
inline const String SearchOptionsSection = QStringLiteral("Search Options");

struct TRuleRowsState {
  TMetadataRuleSet Rules;  // always MetadataRuleRowCount rows
  bool MemoHelpVisible = false;
  bool MatchGroupVisible = false;

  TRuleRowsState();
};

// Reads the rows; a key the file lacks keeps its value from Defaults.
TRuleRowsState ReadRuleRows(TAppIniFileStorage& Storage, const TRuleRowsState& Defaults);
// Writes the rows; false when the file could not be written.
bool WriteRuleRows(TAppIniFileStorage& Storage, const TRuleRowsState& State);
