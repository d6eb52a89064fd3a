// Text encodings: byte-order marks, detection, decoding and encoding.
#include "platform/rtl/text_encoding.h"

#include "platform/rtl/byte_reader.h"
#include "platform/rtl/code_page.h"

#include <cstring>

namespace {

constexpr uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t kUtf16LeMark[] = {0xFF, 0xFE};
constexpr uint8_t kUtf16BeMark[] = {0xFE, 0xFF};

bool StartsWith(const uint8_t* Data, size_t Size, const uint8_t* Mark, size_t MarkSize) {
  return Size >= MarkSize && std::memcmp(Data, Mark, MarkSize) == 0;
}

String DecodeUtf16(const uint8_t* Data, size_t Size, bool BigEndian) {
  const size_t count = Size / 2;
  String result;
  result.resize(static_cast<qsizetype>(count));
  QChar* out = result.data();
  const TByteReader units(Data, count * 2, !BigEndian);
  for (size_t i = 0; i < count; ++i) out[i] = QChar(static_cast<char16_t>(units.U16At(2 * i)));
  return result;
}

bool HasHighByte(const uint8_t* Data, size_t Size) {
  for (size_t i = 0; i < Size; ++i) {
    if (Data[i] >= 0x80) return true;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> EncodingPreamble(TEncoding Encoding) {
  switch (Encoding) {
    case TEncoding::UTF8: return {std::begin(kUtf8Mark), std::end(kUtf8Mark)};
    case TEncoding::Unicode: return {std::begin(kUtf16LeMark), std::end(kUtf16LeMark)};
    case TEncoding::BigEndianUnicode: return {std::begin(kUtf16BeMark), std::end(kUtf16BeMark)};
    default: return {};
  }
}

bool IsValidUtf8(const uint8_t* Data, size_t Size) {
  size_t i = 0;
  while (i < Size) {
    const uint8_t c = Data[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    uint32_t min = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07u;
    } else {
      return false;
    }
    if (Size - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t t = Data[i + k];
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

String DecodeText(const uint8_t* Data, size_t Size, TEncoding Encoding, TEncoding* Used, bool* HadPreamble) {
  if (Data == nullptr) Size = 0;
  bool preamble = false;
  if (Encoding == TEncoding::Detect) {
    if (StartsWith(Data, Size, kUtf16LeMark, 2)) {
      Encoding = TEncoding::Unicode;
    } else if (StartsWith(Data, Size, kUtf16BeMark, 2)) {
      Encoding = TEncoding::BigEndianUnicode;
    } else if (StartsWith(Data, Size, kUtf8Mark, 3)) {
      Encoding = TEncoding::UTF8;
    } else if (HasHighByte(Data, Size) && IsValidUtf8(Data, Size)) {
      Encoding = TEncoding::UTF8;
    } else {
      Encoding = TEncoding::Default;
    }
  }
  const std::vector<uint8_t> mark = EncodingPreamble(Encoding);
  if (!mark.empty() && StartsWith(Data, Size, mark.data(), mark.size())) {
    Data += mark.size();
    Size -= mark.size();
    preamble = true;
  }
  if (Used != nullptr) *Used = Encoding;
  if (HadPreamble != nullptr) *HadPreamble = preamble;
  switch (Encoding) {
    case TEncoding::Unicode: return DecodeUtf16(Data, Size, false);
    case TEncoding::BigEndianUnicode: return DecodeUtf16(Data, Size, true);
    case TEncoding::UTF8: return Size == 0 ? String() : String::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    case TEncoding::ASCII: {
      String result = AnsiToString(reinterpret_cast<const char*>(Data), Size);
      for (QChar& ch : result) {
        if (ch.unicode() >= 0x80) ch = QLatin1Char('?');
      }
      return result;
    }
    default: return AnsiToString(reinterpret_cast<const char*>(Data), Size);
  }
}

std::vector<uint8_t> EncodeText(const String& Text, TEncoding Encoding, bool WithPreamble) {
  std::vector<uint8_t> out;
  if (WithPreamble) out = EncodingPreamble(Encoding);
  switch (Encoding) {
    case TEncoding::Unicode:
    case TEncoding::BigEndianUnicode: {
      const bool big = Encoding == TEncoding::BigEndianUnicode;
      out.reserve(out.size() + static_cast<size_t>(Text.size()) * 2);
      for (const QChar ch : Text) {
        const char16_t u = ch.unicode();
        const auto lo = static_cast<uint8_t>(u & 0xFFu);
        const auto hi = static_cast<uint8_t>(u >> 8);
        out.push_back(big ? hi : lo);
        out.push_back(big ? lo : hi);
      }
      break;
    }
    case TEncoding::UTF8: {
      const QByteArray utf8 = Text.toUtf8();
      out.insert(out.end(), utf8.begin(), utf8.end());
      break;
    }
    case TEncoding::ASCII: {
      for (const QChar ch : Text) out.push_back(ch.unicode() < 0x80 ? static_cast<uint8_t>(ch.unicode()) : uint8_t{'?'});
      break;
    }
    default: {
      const AnsiString ansi = StringToAnsi(Text);
      out.insert(out.end(), ansi.begin(), ansi.end());
      break;
    }
  }
  return out;
}
