// Unit values, colour text and URL schemes.
#include "imaging/pixel/small_conversions.h"

#include <cmath>
#include <string_view>

int32_t UnitFloatToByte(double Value) {
  const double scaled = Value * 255.0;
  if (std::isnan(scaled)) return 0;
  if (scaled >= 255.0) return 255;
  if (scaled <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(std::nearbyint(scaled));
}

AnsiString RGBToCommaText(const TRGB& Pixel) {
  return std::to_string(Pixel.r) + ", " + std::to_string(Pixel.g) + ", " + std::to_string(Pixel.b);
}

namespace {

// Case-insensitive in ASCII: the schemes are ASCII, and no other letter may
// fold onto theirs.
template <typename CharAt>
bool StartsWithFolded(size_t length, CharAt at, std::string_view prefix) {
  if (length < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char32_t c = at(i);
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != char32_t(prefix[i])) return false;
  }
  return true;
}

template <typename CharAt>
int32_t SchemeOf(size_t length, CharAt at) {
  if (StartsWithFolded(length, at, "http://")) return 1;
  if (StartsWithFolded(length, at, "https://")) return 2;
  if (StartsWithFolded(length, at, "ftp://")) return 3;
  return 0;
}

}  // namespace

int32_t UrlSchemeOf(const AnsiString& S) {
  return SchemeOf(S.size(), [&](size_t i) { return char32_t(uint8_t(S[i])); });
}

// The same answer as converting to the 8-bit code page first: only ASCII
// characters can match, and they convert to themselves.
int32_t UrlSchemeOfW(const String& S) {
  return SchemeOf(size_t(S.size()), [&](size_t i) { return char32_t(S.at(qsizetype(i)).unicode()); });
}
