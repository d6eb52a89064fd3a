// Checked narrowing, number texts in the user's format and rational
// approximation.
#include "imaging/pixel/number_format.h"

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/code_page.h"

#include <climits>
#include <cmath>

namespace {

// Plain decimal digits with the user's thousands separator between groups of
// three. Integers are grouped here rather than through a floating-point
// format, which would lose the low digits of large 64-bit values.
String GroupDigits(const std::string& Digits) {
  const QChar separator = FormatSettings.ThousandSeparator;
  String out;
  const size_t n = Digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out += QLatin1Char(Digits[i]);
  }
  return out;
}

}  // namespace

int32_t Int64ToIntChecked(int64_t Value) {
  if (Value < INT32_MIN || Value > INT32_MAX) throw EIEException("Integer out of range");
  return int32_t(Value);
}

uint32_t Int64ToDWordChecked(int64_t Value) {
  if (Value < 0 || Value > int64_t(UINT32_MAX)) throw EIEException("DWord out of range");
  return uint32_t(Value);
}

uint16_t Int64ToWordChecked(int64_t Value) {
  if (Value < 0 || Value > int64_t(UINT16_MAX)) throw EIEException("Word out of range");
  return uint16_t(Value);
}

String FormatIntRounded(int64_t Value, int32_t MaxDigits) {
  const bool negative = Value < 0;
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  std::string digits = std::to_string(magnitude);
  const int64_t textLength = int64_t(digits.size()) + (negative ? 1 : 0);
  if (MaxDigits > 0 && textLength > MaxDigits) {
    // Round to a multiple of 10^k in decimal digits: no power of ten overflows.
    const int64_t k = textLength - MaxDigits;
    unsigned __int128 power = 1;
    for (int64_t i = 0; i < k; ++i) power *= 10;
    unsigned __int128 q = magnitude / power;
    const unsigned __int128 r = magnitude % power;
    if (r * 2 > power || (r * 2 == power && (q & 1) != 0)) ++q;
    digits = q == 0 ? std::string("0") : std::to_string(uint64_t(q)) + std::string(size_t(k), '0');
  }
  const String text = GroupDigits(digits);
  return negative && digits != "0" ? QLatin1Char('-') + text : text;
}

AnsiString FormatIntRoundedAnsi(int64_t Value, int32_t MaxDigits) {
  return StringToAnsi(FormatIntRounded(Value, MaxDigits));
}

String FloatToStrDecimals(double Value, int32_t Decimals, bool StripZeros) {
  const int32_t d = Decimals < 0 ? 0 : (Decimals > 10 ? 10 : Decimals);
  const bool belowOne = Value > -1 && Value < 1;
  const String sep(FormatSettings.DecimalSeparator);
  String text = Format(QStringLiteral("%.*n"), {belowOne ? 10 : d, Value});

  int32_t c = d;
  if (text.size() > 2 && text[0] == QLatin1Char('0') && QStringView(text).mid(1).startsWith(sep)) {
    for (qsizetype i = 1 + sep.size(); i < text.size() && text[i] == QLatin1Char('0') && c < 10; ++i) ++c;
  }
  if (Value == 0 && c == 10) c = d;

  const qsizetype p = text.indexOf(sep);
  if (p >= 0) {
    // Cut, without rounding, after c decimals; with none left the separator goes too.
    const qsizetype keep = c > 0 ? p + sep.size() + c : p;
    if (text.size() > keep) text.truncate(keep);
  }
  if (StripZeros && text.indexOf(sep) >= 0) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(sep)) text.chop(sep.size());
  }
  return text;
}

String FormatBytesOrKB(int64_t Value, int64_t Limit) {
  if (Value < Limit) return FormatIntRounded(Value, 0) + QStringLiteral(" bytes");
  return FormatIntRounded(Value / 1024, 0) + QStringLiteral(" KB");
}

String FormatFileSize(int64_t Size) {
  if (Size < 10485760) return FormatBytesOrKB(Size, 1024);
  if (Size < 1073741824) return FloatToStrDecimals(double(Size) / 1048576.0, 2, true) + QStringLiteral(" MB");
  return FloatToStrDecimals(double(Size) / 1073741824.0, 2, true) + QStringLiteral(" GB");
}

void RationalFromFloat(double Value, int32_t& Numerator, int32_t& Denominator, double Tolerance) {
  constexpr double kMax = 2147483647.0;
  if (std::isnan(Value)) {
    Numerator = 0;
    Denominator = 1;
    return;
  }
  const int32_t s = Value < 0 ? -1 : 1;
  const double x = std::fabs(Value);
  if (x > 1e19) {
    Numerator = s * 999999999;
    Denominator = 1;
    return;
  }
  if (x == std::trunc(x) || x >= kMax) {
    // An integral value, or one whose integer part alone cannot be held.
    Numerator = s * int32_t(std::fmin(std::trunc(x), kMax));
    Denominator = 1;
    return;
  }
  if (x < 1e-19) {
    Numerator = s;
    Denominator = 999999999;
    return;
  }
  double n = std::trunc(x);
  double d = 1;
  double previous = 0;
  double z = x;
  for (;;) {
    z = 1 / (z - std::trunc(z));
    const double newD = d * std::trunc(z) + previous;
    const double newN = std::trunc(x * newD + 0.5);
    if (newD > kMax || newN > kMax) break;
    previous = d;
    d = newD;
    n = newN;
    if (std::fabs(x - n / d) < Tolerance || z == std::trunc(z)) break;
  }
  Numerator = s * int32_t(n);
  Denominator = int32_t(d);
}

namespace {

TFormatSettings InvariantNumberSettings() {
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = QChar(u'.');
  settings.ThousandSeparator = QChar(u',');
  return settings;
}

}  // namespace

String FormatInvariant(const String& Pattern, std::initializer_list<TVarRec> Args) {
  return Format(Pattern, Args, InvariantNumberSettings());
}

String FormatInvariant(const String& Pattern, const std::vector<TVarRec>& Args) {
  return Format(Pattern, Args, InvariantNumberSettings());
}

AnsiString FormatInvariantAnsi(const AnsiString& Pattern, std::initializer_list<TVarRec> Args) {
  return StringToAnsi(Format(AnsiToString(Pattern), Args, InvariantNumberSettings()));
}

AnsiString FormatInvariantAnsi(const AnsiString& Pattern, const std::vector<TVarRec>& Args) {
  return StringToAnsi(Format(AnsiToString(Pattern), Args, InvariantNumberSettings()));
}
