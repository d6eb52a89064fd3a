// Page-range texts of the print dialogs ("1-3, 5, 7-8": 1-based) and the
// index filters of the folder views ("#1,3,5-7,10+"). The index lists are
// 0-based.
#pragma once

#include "imaging/pixel/ie_types.h"

// List gets the 0-based indexes that Text names: items split at ",", each a
// number or a range a-b (both sides trimmed). A number v counts when
// 1 <= v <= MaxValue; others, and unreadable numbers, are ignored. A range
// with an unreadable side offers its two sides singly; b < a names nothing.
// With Sort the list is sorted ascending and duplicates are dropped.
void ParseIndexRanges(TIEArrayOfInteger& List, const String& Text, bool Sort, int32_t MaxValue);

// The reverse: runs of consecutive values become "a-b", single values their
// number, all 1-based and joined by ", " (0, 1, 2, 4, 6, 7 gives
// "1-3, 5, 7-8"). With Sort the list itself is first sorted ascending and
// freed of duplicates.
String FormatIndexRanges(TIEArrayOfInteger& List, bool Sort);

// Whether Value is named by an index filter (blanks and "#" ignored): one of
// its numbers, or an item "n+" (n and above) or "a-b" (a to b).
bool IndexMatchesRangeFilter(int32_t Value, const String& Filter);
