// Search's content scanners over hostile files: each answer must be the one
// a plain search of the whole text gives, however the bytes fall across the
// blocks the scanners read, and the file search must pick the scanner the
// file's byte-order mark names.
//   byte 0: options (bit 0 case-sensitive, bit 1 whole word), bit 2 moves
//           the text to just before the end of the first block, bit 3 fills
//           what comes before it with blanks instead of letters;
//   byte 1: the phrase's length (mod 16); byte 2: where the text starts
//           before the block's end; then the phrase (UTF-8), then the text.
#include "search/core/content_search.h"

#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The scanners read blocks of this many bytes.
constexpr size_t kBlockBytes = 61440;

template <class Unit, class Fold>
bool PlainFind(const std::vector<Unit>& Text, const std::vector<Unit>& Phrase, Fold&& F, const bool* Delimiter,
               bool WholeWord) {
  const size_t n = Phrase.size();
  if (n == 0) return true;
  for (size_t i = 0; i + n <= Text.size(); ++i) {
    size_t k = 0;
    while (k < n && F(Text[i + k]) == F(Phrase[k])) ++k;
    if (k < n) continue;
    if (!WholeWord) return true;
    if ((i == 0 || Delimiter[Text[i - 1]]) && (i + n == Text.size() || Delimiter[Text[i + n]])) return true;
  }
  return false;
}

bool PlainAnsi(const std::vector<uint8_t>& Bytes, const AnsiString& Phrase, TContentSearchOptions Options) {
  const uint8_t* fold = (Options & csoCaseSensitive) ? AnsiIdentityTable() : AnsiLowerCaseTable();
  return PlainFind(Bytes, std::vector<uint8_t>(Phrase.begin(), Phrase.end()), [&](uint8_t c) { return fold[c]; },
                   AnsiDelimiterTable(), (Options & csoWholeWord) != 0);
}

bool PlainUnits(const std::vector<char16_t>& Text, const String& Phrase, TContentSearchOptions Options) {
  const char16_t* fold = (Options & csoCaseSensitive) ? WideIdentityTable() : WideLowerCaseTable();
  std::vector<char16_t> phrase;
  for (QChar c : Phrase) phrase.push_back(c.unicode());
  return PlainFind(Text, phrase, [&](char16_t c) { return fold[c]; }, WideDelimiterTable(),
                   (Options & csoWholeWord) != 0);
}

bool PlainWide(const std::vector<uint8_t>& Bytes, const String& Phrase, TContentSearchOptions Options, bool BigEndian) {
  std::vector<char16_t> units;
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2)
    units.push_back(BigEndian ? char16_t(Bytes[i] << 8 | Bytes[i + 1]) : char16_t(Bytes[i + 1] << 8 | Bytes[i]));
  return PlainUnits(units, Phrase, Options);
}

bool PlainUtf8(const std::vector<uint8_t>& Bytes, const AnsiString& Phrase, TContentSearchOptions Options) {
  // The whole text at once, a character cut by its end included.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const String text = decoder.decode(QByteArrayView(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size())));
  std::vector<char16_t> units;
  for (QChar c : text) units.push_back(c.unicode());
  return PlainUnits(units, String::fromUtf8(Phrase.data(), qsizetype(Phrase.size())), Options);
}

std::vector<uint8_t> From(const std::vector<uint8_t>& Bytes, size_t Start) {
  return Start < Bytes.size() ? std::vector<uint8_t>(Bytes.begin() + ptrdiff_t(Start), Bytes.end())
                              : std::vector<uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3 || Size > (1u << 14)) return 0;
  const TContentSearchOptions options = Data[0] & 3;
  const size_t phraseSize = std::min<size_t>(Data[1] % 16, Size - 3);
  const String phrase = String::fromUtf8(reinterpret_cast<const char*>(Data + 3), qsizetype(phraseSize));
  const TStringVariants variants = MakeStringVariants(phrase);
  std::vector<uint8_t> text;
  if (Data[0] & 4) text.assign(kBlockBytes - Data[2] % 64, (Data[0] & 8) ? ' ' : 'x');
  text.insert(text.end(), Data + 3 + phraseSize, Data + Size);

  const auto scan = [&](auto&& Scanner) {
    TReadOnlyMemoryStream stream(text.data(), int64_t(text.size()));
    return Scanner(stream);
  };
  if (scan([&](TStream& s) { return ScanAnsiStream(s, variants.Ansi, options); }) !=
      PlainAnsi(text, variants.Ansi, options))
    std::abort();
  for (const bool bigEndian : {false, true})
    if (scan([&](TStream& s) { return ScanWideStream(s, variants.Unicode, options, bigEndian); }) !=
        PlainWide(text, variants.Unicode, options, bigEndian))
      std::abort();
  if (scan([&](TStream& s) { return ScanUtf8Stream(s, variants.Utf8, options); }) !=
      PlainUtf8(text, variants.Utf8, options))
    std::abort();

  // The file search: the byte-order mark chooses the scanner.
  static QTemporaryDir dir;
  const String path = dir.filePath(QStringLiteral("content.txt"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    if (file.write(reinterpret_cast<const char*>(text.data()), qint64(text.size())) != qint64(text.size())) return 0;
  }
  bool expected = false;
  const size_t n = text.size();
  if (n >= 2 && text[0] == 0xFF && text[1] == 0xFE) expected = PlainWide(From(text, 2), variants.Unicode, options, false);
  else if (n >= 2 && text[0] == 0xFE && text[1] == 0xFF) expected = PlainWide(From(text, 2), variants.Unicode, options, true);
  else if (n >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) expected = PlainUtf8(From(text, 3), variants.Utf8, options);
  else expected = PlainAnsi(text, variants.Ansi, options);
  if (FileContainsPhrase(path, variants, options) != expected) std::abort();
  return 0;
}
