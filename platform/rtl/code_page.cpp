// Windows-1252 <-> UTF-16.
#include "platform/rtl/code_page.h"

namespace {

// Bytes 0x80-0x9F; the rest of the page is Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

char16_t AnsiCharToUnicode(uint8_t Byte) {
  if (Byte >= 0x80 && Byte <= 0x9F) return kHighControls[Byte - 0x80];
  return Byte;
}

int UnicodeToAnsiChar(char16_t Ch) {
  if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF)) return Ch;
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == Ch) return 0x80 + i;
  }
  return -1;
}

String AnsiToString(const char* Data, size_t Size) {
  String result;
  if (Data == nullptr || Size == 0) return result;
  result.resize(static_cast<qsizetype>(Size));
  QChar* out = result.data();
  for (size_t i = 0; i < Size; ++i) out[i] = QChar(AnsiCharToUnicode(static_cast<uint8_t>(Data[i])));
  return result;
}

String AnsiToString(const AnsiString& S) { return AnsiToString(S.data(), S.size()); }

AnsiString StringToAnsi(const String& S) {
  AnsiString result;
  result.reserve(static_cast<size_t>(S.size()));
  const qsizetype n = S.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t ch = S[i].unicode();
    if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(S[i + 1].unicode())) {
      result.push_back('?');
      ++i;
      continue;
    }
    const int b = UnicodeToAnsiChar(ch);
    result.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return result;
}
