// TStrings text forms and TStringList storage, sorting and searching.
#include "platform/rtl/string_list.h"

#include "platform/rtl/safe_save.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <numeric>

namespace {

// A text list file larger than this is refused rather than decoded.
constexpr int64_t kMaxTextFileSize = int64_t{1} << 30;

bool IsDelimitedBlank(QChar C) { return C.unicode() >= 1 && C.unicode() <= ' '; }

}  // namespace

// ---- TStrings ------------------------------------------------------------------

void TStrings::RaiseIndexError(int Index) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

void TStrings::Put(int Index, const String& S) {
  TObject* object = GetObject(Index);
  BeginUpdate();
  try {
    Delete(Index);
    InsertObject(Index, S, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TObject* TStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
  return nullptr;
}

void TStrings::PutObject(int /*Index*/, TObject* /*AObject*/) {}

void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

int TStrings::Add(const String& S) {
  const int index = Count();
  Insert(index, S);
  return index;
}

int TStrings::AddObject(const String& S, TObject* AObject) {
  const int index = Add(S);
  PutObject(index, AObject);
  return index;
}

void TStrings::AddStrings(const TStrings& Strings) {
  // Copied first, so adding a list to itself adds each line once.
  std::vector<std::pair<String, TObject*>> lines;
  lines.reserve(static_cast<size_t>(Strings.Count()));
  for (int i = 0; i < Strings.Count(); ++i) lines.emplace_back(Strings.Get(i), Strings.GetObject(i));
  BeginUpdate();
  try {
    for (const auto& [text, object] : lines) AddObject(text, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::AddStrings(const QStringList& Strings) {
  BeginUpdate();
  try {
    for (const String& s : Strings) Add(s);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& Source) {
  if (&Source == this) return;
  BeginUpdate();
  try {
    Clear();
    Delimiter = Source.Delimiter;
    QuoteChar = Source.QuoteChar;
    NameValueSeparator = Source.NameValueSeparator;
    StrictDelimiter = Source.StrictDelimiter;
    LineBreak = Source.LineBreak;
    TrailingLineBreak = Source.TrailingLineBreak;
    WriteBOM = Source.WriteBOM;
    DefaultEncoding = Source.DefaultEncoding;
    AddStrings(Source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Exchange(int Index1, int Index2) {
  const String s1 = Get(Index1);
  const String s2 = Get(Index2);
  TObject* o1 = GetObject(Index1);
  TObject* o2 = GetObject(Index2);
  BeginUpdate();
  try {
    Put(Index1, s2);
    PutObject(Index1, o2);
    Put(Index2, s1);
    PutObject(Index2, o1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  const String s = Get(CurIndex);
  TObject* object = GetObject(CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) RaiseIndexError(NewIndex);
  BeginUpdate();
  try {
    Delete(CurIndex);
    InsertObject(NewIndex, s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::Equals(const TStrings& Strings) const {
  if (Count() != Strings.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    if (Get(i) != Strings.Get(i)) return false;
  }
  return true;
}

QStringList TStrings::ToStringList() const {
  QStringList list;
  list.reserve(Count());
  for (int i = 0; i < Count(); ++i) list.append(Get(i));
  return list;
}

int TStrings::IndexOf(const String& S) const {
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(Get(i), S) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
  for (int i = 0; i < Count(); ++i) {
    if (GetObject(i) == AObject) return i;
  }
  return -1;
}

void TStrings::BeginUpdate() {
  if (fUpdateCount == 0) SetUpdateState(true);
  ++fUpdateCount;
}

void TStrings::EndUpdate() {
  if (fUpdateCount == 0) return;
  --fUpdateCount;
  if (fUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool /*Updating*/) {}

int TStrings::CompareStrings(const String& S1, const String& S2) const { return AnsiCompareText(S1, S2); }

String TStrings::Text() const {
  String text;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    text += Get(i);
    if (i + 1 < n || TrailingLineBreak) text += LineBreak;
  }
  return text;
}

void TStrings::SetText(const String& Value) {
  BeginUpdate();
  try {
    Clear();
    const qsizetype n = Value.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
      const QChar c = Value[i];
      if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        Add(Value.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && Value[i + 1] == QLatin1Char('\n')) ++i;
        start = ++i;
      } else {
        ++i;
      }
    }
    if (start < n) Add(Value.mid(start));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

String TStrings::DelimitedText() const {
  const int n = Count();
  if (n == 1 && Get(0).isEmpty()) return String(2, QuoteChar);
  String result;
  for (int i = 0; i < n; ++i) {
    const String s = Get(i);
    bool quote = false;
    for (const QChar c : s) {
      if (c == QuoteChar || c == Delimiter || c.unicode() == 0 || (!StrictDelimiter && c.unicode() <= ' ')) {
        quote = true;
        break;
      }
    }
    if (i > 0) result += Delimiter;
    result += quote ? AnsiQuotedStr(s, QuoteChar) : s;
  }
  return result;
}

void TStrings::SetDelimitedText(const String& Value) {
  // The text ends at a NUL character, as the platform's does.
  const qsizetype nul = Value.indexOf(QChar(u'\0'));
  const String v = nul >= 0 ? Value.left(nul) : Value;
  const qsizetype n = v.size();
  BeginUpdate();
  try {
    Clear();
    qsizetype i = 0;
    if (!StrictDelimiter) {
      while (i < n && IsDelimitedBlank(v[i])) ++i;
    }
    while (i < n) {
      String s;
      if (v[i] == QuoteChar) {
        s = AnsiExtractQuotedStr(v, i, QuoteChar);
      } else {
        const qsizetype start = i;
        while (i < n && (StrictDelimiter || v[i].unicode() > ' ') && v[i] != Delimiter) ++i;
        s = v.mid(start, i - start);
      }
      Add(s);
      if (!StrictDelimiter) {
        while (i < n && IsDelimitedBlank(v[i])) ++i;
      }
      if (i < n && v[i] == Delimiter) {
        if (i + 1 == n) Add(String());
        do {
          ++i;
        } while (!StrictDelimiter && i < n && IsDelimitedBlank(v[i]));
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

String TStrings::CommaText() const {
  // A copy with the comma settings, so this list's own settings stay.
  TStringList copy;
  copy.AddStrings(*this);
  copy.Delimiter = QLatin1Char(',');
  copy.QuoteChar = QLatin1Char('"');
  copy.StrictDelimiter = false;
  return copy.DelimitedText();
}

void TStrings::SetCommaText(const String& Value) {
  const QChar delimiter = Delimiter;
  const QChar quote = QuoteChar;
  const bool strict = StrictDelimiter;
  Delimiter = QLatin1Char(',');
  QuoteChar = QLatin1Char('"');
  StrictDelimiter = false;
  try {
    SetDelimitedText(Value);
  } catch (...) {
    Delimiter = delimiter, QuoteChar = quote, StrictDelimiter = strict;
    throw;
  }
  Delimiter = delimiter, QuoteChar = quote, StrictDelimiter = strict;
}

String TStrings::Names(int Index) const {
  const String s = Get(Index);
  const qsizetype p = s.indexOf(NameValueSeparator);
  return p >= 0 ? s.left(p) : String();
}

String TStrings::ValueFromIndex(int Index) const {
  const String s = Get(Index);
  const qsizetype p = s.indexOf(NameValueSeparator);
  return p >= 0 ? s.mid(p + 1) : String();
}

int TStrings::IndexOfName(const String& Name) const {
  for (int i = 0; i < Count(); ++i) {
    const String s = Get(i);
    const qsizetype p = s.indexOf(NameValueSeparator);
    if (p >= 0 && CompareStrings(s.left(p), Name) == 0) return i;
  }
  return -1;
}

String TStrings::Values(const String& Name) const {
  const int i = IndexOfName(Name);
  return i >= 0 ? ValueFromIndex(i) : String();
}

void TStrings::SetValues(const String& Name, const String& Value) {
  const int i = IndexOfName(Name);
  if (Value.isEmpty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const String line = Name + NameValueSeparator + Value;
  if (KeepsSortOrder()) {
    // A sorted list takes no Put: the line is removed and added at its place.
    BeginUpdate();
    try {
      if (i >= 0) Delete(i);
      Add(line);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  } else if (i >= 0) {
    Put(i, line);
  } else {
    Add(line);
  }
}

void TStrings::SetValueFromIndex(int Index, const String& Value) {
  if (Value.isEmpty()) {
    Delete(Index);
    return;
  }
  SetValues(Names(Index), Value);
}

void TStrings::LoadFromStream(TStream* Stream, TEncoding Encoding) {
  if (Stream == nullptr) throw EReadError(QStringLiteral("Stream read error"));
  const int64_t left = Stream->Size() - Stream->Position();
  if (left > kMaxTextFileSize) throw EOutOfMemory(QStringLiteral("Out of memory"));
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(left, 0)));
  if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  TEncoding used = TEncoding::Default;
  bool bom = false;
  const String text = DecodeText(bytes.data(), bytes.size(), Encoding, &used, &bom);
  SetText(text);
  fEncoding = used;
  fLoadedWithBOM = bom;
  fLoaded = true;
}

void TStrings::LoadFromFile(const String& FileName, TEncoding Encoding) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream, Encoding);
}

std::vector<uint8_t> TStrings::EncodedText(TEncoding Encoding) const {
  bool bom = WriteBOM;
  if (Encoding == TEncoding::Detect) {
    if (fLoaded) {
      Encoding = fEncoding;
      bom = fLoadedWithBOM;
    } else {
      Encoding = DefaultEncoding == TEncoding::Detect ? TEncoding::Default : DefaultEncoding;
    }
  }
  return EncodeText(Text(), Encoding, bom);
}

void TStrings::SaveToStream(TStream* Stream, TEncoding Encoding) const {
  if (Stream == nullptr) throw EWriteError(QStringLiteral("Stream write error"));
  const std::vector<uint8_t> bytes = EncodedText(Encoding);
  Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TStrings::SaveToFile(const String& FileName, TEncoding Encoding) const {
  const std::vector<uint8_t> bytes = EncodedText(Encoding);
  SafeSaveToFileOrRaise(FileName, bytes.data(), bytes.size());
}

// ---- TStringList -----------------------------------------------------------------

namespace {
[[noreturn]] void RaiseSortedListError() { throw EListError(QStringLiteral("Operation not allowed on sorted list")); }
}  // namespace

TStringList::~TStringList() {
  if (!fOwnsObjects) return;
  for (TItem& item : fItems) delete item.Object;
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
}

void TStringList::ReleaseObject(TObject* AObject) {
  if (fOwnsObjects) delete AObject;
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    Changing();
  } else {
    Changed();
  }
}

String TStringList::Get(int Index) const {
  CheckIndex(Index);
  return fItems[static_cast<size_t>(Index)].Text;
}

void TStringList::Put(int Index, const String& S) {
  if (fSorted) RaiseSortedListError();
  CheckIndex(Index);
  Changing();
  fItems[static_cast<size_t>(Index)].Text = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return fItems[static_cast<size_t>(Index)].Object;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  fItems[static_cast<size_t>(Index)].Object = AObject;
  Changed();
}

void TStringList::InsertItem(int Index, const String& S, TObject* AObject) {
  Changing();
  fItems.insert(fItems.begin() + Index, TItem{S, AObject});
  Changed();
}

void TStringList::Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
  if (fSorted) RaiseSortedListError();
  if (Index < 0 || Index > Count()) RaiseIndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  TObject* object = fItems[static_cast<size_t>(Index)].Object;
  fItems.erase(fItems.begin() + Index);
  ReleaseObject(object);
  Changed();
}

void TStringList::Clear() {
  if (fItems.empty()) return;
  Changing();
  std::vector<TItem> old;
  old.swap(fItems);
  for (TItem& item : old) ReleaseObject(item.Object);
  Changed();
}

int TStringList::Add(const String& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const String& S, TObject* AObject) {
  int index = Count();
  if (fSorted) {
    if (Find(S, index)) {
      switch (Duplicates) {
        case dupIgnore: return index;
        case dupError: throw EListError(QStringLiteral("String list does not allow duplicates"));
        case dupAccept:
          while (index < Count() && CompareStrings(fItems[static_cast<size_t>(index)].Text, S) == 0) ++index;
          break;
      }
    }
  }
  InsertItem(index, S, AObject);
  return index;
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(fItems[static_cast<size_t>(Index1)], fItems[static_cast<size_t>(Index2)]);
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (fSorted) RaiseSortedListError();
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Changing();
  const auto first = fItems.begin();
  if (CurIndex < NewIndex) {
    std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
  } else {
    std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
  }
  Changed();
}

int TStringList::IndexOf(const String& S) const {
  if (!fSorted) return TStrings::IndexOf(S);
  int index = 0;
  return Find(S, index) ? index : -1;
}

bool TStringList::Find(const String& S, int& Index) const {
  int lo = 0;
  int hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(fItems[static_cast<size_t>(mid)].Text, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

int TStringList::CompareStrings(const String& S1, const String& S2) const {
  return fCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Sort() {
  CustomSort([](TStringList* List, int A, int B) { return List->CompareStrings(List->fItems[static_cast<size_t>(A)].Text, List->fItems[static_cast<size_t>(B)].Text); });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (Count() < 2 || !Compare) return;
  // The order is worked out on indices first, so Compare always sees the
  // lines where they were; a merge sort stays in bounds even when Compare
  // is inconsistent.
  std::vector<int> order(fItems.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int A, int B) { return Compare(this, A, B) < 0; });
  Changing();
  std::vector<TItem> sorted;
  sorted.reserve(fItems.size());
  for (const int i : order) sorted.push_back(std::move(fItems[static_cast<size_t>(i)]));
  fItems.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == fSorted) return;
  if (Value) Sort();
  fSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == fCaseSensitive) return;
  fCaseSensitive = Value;
  if (fSorted) Sort();
}
