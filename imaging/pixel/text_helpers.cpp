// Trimming, 8-bit string twins, 1-based positions and text shortening.
#include "imaging/pixel/text_helpers.h"

#include "platform/rtl/code_page.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsTrimmed(char16_t c) { return c <= u' '; }

// The platform's integer reading: blanks, a sign, then decimal digits or hex
// digits after "$", "0x" or "x"; nothing may follow. Hex may use all 32 bits.
template <class GetChar>
bool ParseInt32(GetChar at, int64_t length, int32_t& Value) {
  int64_t i = 0;
  while (i < length && at(i) == u' ') ++i;
  bool negative = false;
  if (i < length && (at(i) == u'-' || at(i) == u'+')) negative = at(i++) == u'-';
  bool hex = false;
  if (i < length && at(i) == u'$') {
    hex = true;
    ++i;
  } else if (i < length && (at(i) == u'x' || at(i) == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < length && at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= length) return false;
  uint64_t v = 0;
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  for (; i < length; ++i) {
    const char16_t c = at(i);
    uint32_t digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (hex && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (hex && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return false;
    }
    v = v * (hex ? 16 : 10) + digit;
    if (v > limit) return false;
  }
  const uint32_t bits = uint32_t(v);
  Value = int32_t(negative ? 0u - bits : bits);
  return true;
}

bool SplitsSurrogatePair(const String& Text, qsizetype Index) {
  return Index > 0 && Index < Text.size() && Text[Index - 1].isHighSurrogate() && Text[Index].isLowSurrogate();
}

}  // namespace

String TrimStr(const String& Text) {
  qsizetype b = 0, e = Text.size();
  while (b < e && IsTrimmed(Text[b].unicode())) ++b;
  while (e > b && IsTrimmed(Text[e - 1].unicode())) --e;
  return Text.mid(b, e - b);
}

AnsiString AnsiTrim(const AnsiString& Text) {
  size_t b = 0, e = Text.size();
  while (b < e && uint8_t(Text[b]) <= 32) ++b;
  while (e > b && uint8_t(Text[e - 1]) <= 32) --e;
  return Text.substr(b, e - b);
}

String TrimChars(const String& Text, const std::vector<QChar>& Chars) {
  auto in = [&](QChar c) { return std::find(Chars.begin(), Chars.end(), c) != Chars.end(); };
  qsizetype b = 0, e = Text.size();
  while (b < e && in(Text[b])) ++b;
  while (e > b && in(Text[e - 1])) --e;
  return Text.mid(b, e - b);
}

bool CharInArray(QChar Ch, const QChar* Chars, int32_t High) {
  if (!Chars) return false;
  for (int32_t i = 0; i <= High; ++i)
    if (Chars[i] == Ch) return true;
  return false;
}

bool CharIsWhiteSpace(QChar Ch) { return Ch.isSpace(); }

AnsiString AnsiUpperCaseStr(const AnsiString& Text) { return StringToAnsi(AnsiToString(Text).toUpper()); }

AnsiString AnsiLowerCaseStr(const AnsiString& Text) { return StringToAnsi(AnsiToString(Text).toLower()); }

AnsiString IntToAnsiStr(int64_t Value) { return std::to_string(Value); }

AnsiString IntToHexAnsi(int64_t Value, int32_t Digits) {
  const int digits = std::clamp(Digits, 0, 32);
  const uint64_t bits = (Value < 0 && Value >= INT32_MIN) ? uint64_t(uint32_t(int32_t(Value))) : uint64_t(Value);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(bits));
  return buf;
}

int32_t AnsiStrToIntDef(const AnsiString& Text, int32_t Default) {
  int32_t v;
  auto at = [&](int64_t i) { return char16_t(uint8_t(Text[size_t(i)])); };
  return ParseInt32(at, int64_t(Text.size()), v) ? v : Default;
}

int32_t StrToIntDefW(const String& Text, int32_t Default) {
  int32_t v;
  auto at = [&](int64_t i) { return Text[qsizetype(i)].unicode(); };
  return ParseInt32(at, int64_t(Text.size()), v) ? v : Default;
}

AnsiString AnsiCopy(const AnsiString& Text, int32_t Start, int32_t Count) {
  const int64_t length = int64_t(Text.size());
  int64_t from = Start < 1 ? 0 : int64_t(Start) - 1;
  if (from > length) from = length;
  int64_t n = Count < 0 ? 0 : Count;
  if (n > length - from) n = length - from;
  return Text.substr(size_t(from), size_t(n));
}

int32_t AnsiPos(const AnsiString& Sub, const AnsiString& Text) {
  if (Sub.empty()) return 0;
  const size_t p = Text.find(Sub);
  return p == AnsiString::npos ? 0 : int32_t(p + 1);
}

int32_t StrPosFrom(const String& Sub, const String& Text, int32_t Offset) {
  if (Sub.isEmpty() || Offset < 1 || Offset > Text.size()) return 0;
  const qsizetype p = Text.indexOf(Sub, Offset - 1);
  return p < 0 ? 0 : int32_t(p + 1);
}

String JoinWithSeparator(const String& A, const String& B, const String& Sep) {
  if (!A.isEmpty() && !B.isEmpty()) return A + Sep + B;
  return A + B;
}

void CopyListItems(const std::vector<void*>& Source, std::vector<void*>& Dest) { Dest = Source; }

String ShortenTextToWidth(const String& Text, uint8_t Mode, const std::function<int32_t(const String&)>& TextWidth,
                          int32_t MaxWidth) {
  String result = Text;
  if (Text.size() < 2 || TextWidth(result) <= MaxWidth) return result;
  if (Mode != 0 && Mode != 1) return Text;
  const String dots = QStringLiteral("...");
  for (qsizetype n = 1;; ++n) {
    String part;
    if (Mode == 0) {
      const qsizetype keep = Text.size() - (n + 1);
      if (keep <= 0) return result;
      if (SplitsSurrogatePair(Text, keep)) continue;
      part = Text.left(keep);
      qsizetype e = part.size();
      while (e > 0 && IsTrimmed(part[e - 1].unicode())) --e;
      part.truncate(e);
      if (part.isEmpty()) return result;
      result = part + dots;
    } else {
      if (n >= Text.size()) return result;
      if (SplitsSurrogatePair(Text, n)) continue;
      part = Text.mid(n);
      qsizetype b = 0;
      while (b < part.size() && IsTrimmed(part[b].unicode())) ++b;
      part.remove(0, b);
      if (part.isEmpty()) return result;
      result = dots + part;
    }
    if (TextWidth(result) <= MaxWidth) return result;
  }
}
