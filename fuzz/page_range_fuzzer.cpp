// The page-range parser and index filter on arbitrary text. The first two
// bytes choose MaxValue (kept small: the parser lists every page of a range)
// and the value tested against the filter; a sorted parse must survive a
// format-and-parse round trip.
#include "imaging/pixel/index_ranges.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t maxValue = int32_t(data[0]) * 8 - 16;
  const int32_t value = int32_t(int8_t(data[1])) * 3;
  const String text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

  TIEArrayOfInteger unsorted;
  ParseIndexRanges(unsorted, text, false, maxValue);
  for (int32_t v : unsorted)
    if (v < 0 || v >= maxValue) __builtin_trap();

  TIEArrayOfInteger sorted;
  ParseIndexRanges(sorted, text, true, maxValue);
  TIEArrayOfInteger copy = sorted;
  const String formatted = FormatIndexRanges(copy, false);
  TIEArrayOfInteger again;
  ParseIndexRanges(again, formatted, true, maxValue);
  if (again != sorted) __builtin_trap();

  FormatIndexRanges(unsorted, true);
  IndexMatchesRangeFilter(value, text);
  IndexMatchesRangeFilter(value, QLatin1Char('#') + text);
  return 0;
}
