// Page-range texts and index filters.
#include "imaging/pixel/index_ranges.h"

#include "imaging/pixel/text_helpers.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

constexpr int32_t kUnreadable = -1;

void SortUnique(TIEArrayOfInteger& List) {
  std::sort(List.begin(), List.end());
  List.erase(std::unique(List.begin(), List.end()), List.end());
}

}  // namespace

void ParseIndexRanges(TIEArrayOfInteger& List, const String& Text, bool Sort, int32_t MaxValue) {
  List.clear();
  auto offer = [&](int32_t v) {
    if (v >= 1 && v <= MaxValue) List.push_back(v - 1);
  };
  for (const String& raw : Text.split(u',')) {
    const String item = TrimStr(raw);
    const qsizetype dash = item.indexOf(u'-');
    if (dash < 0) {
      offer(StrToIntDefW(item, kUnreadable));
      continue;
    }
    const int32_t a = StrToIntDefW(TrimStr(item.left(dash)), kUnreadable);
    const int32_t b = StrToIntDefW(TrimStr(item.mid(dash + 1)), kUnreadable);
    if (a != kUnreadable && b != kUnreadable) {
      // Only the values that can count are visited: a range may be wide.
      const int64_t from = std::max<int64_t>(a, 1);
      const int64_t to = std::min<int64_t>(b, MaxValue);
      for (int64_t v = from; v <= to; ++v) List.push_back(int32_t(v - 1));
    } else {
      offer(a);
      offer(b);
    }
  }
  if (Sort) SortUnique(List);
}

String FormatIndexRanges(TIEArrayOfInteger& List, bool Sort) {
  if (Sort) SortUnique(List);
  String text;
  for (size_t i = 0; i < List.size();) {
    size_t j = i;
    while (j + 1 < List.size() && int64_t(List[j + 1]) == int64_t(List[j]) + 1) ++j;
    if (!text.isEmpty()) text += QStringLiteral(", ");
    const int64_t first = int64_t(List[i]) + 1;
    if (j > i) {
      text += QString::number(first) + u'-' + QString::number(int64_t(List[j]) + 1);
    } else {
      text += QString::number(first);
    }
    i = j + 1;
  }
  return text;
}

bool IndexMatchesRangeFilter(int32_t Value, const String& Filter) {
  String list = Filter;
  list.remove(u' ');
  list.remove(u'#');
  if ((u',' + list + u',').contains(u',' + QString::number(Value) + u',')) return true;
  if (!list.contains(u'-') && !list.contains(u'+')) return false;
  for (const String& item : list.split(u',')) {
    if (item.endsWith(u'+')) {
      if (Value >= StrToIntDefW(item.left(item.size() - 1), INT32_MAX)) return true;
      continue;
    }
    const qsizetype dash = item.indexOf(u'-');
    if (dash < 0) continue;
    const int32_t a = StrToIntDefW(item.left(dash), INT32_MAX);
    const int32_t b = StrToIntDefW(item.mid(dash + 1), -INT32_MAX);
    if (a <= Value && Value <= b) return true;
  }
  return false;
}
