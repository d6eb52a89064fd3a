#include "imaging/pixel/dot_float_text.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Reads [blanks] [sign] digits [mark digits] [e [sign] digits] [blanks] with
// Mark as decimal mark; at least one mantissa digit. Locale-independent.
bool ParseNumber(const String& Text, QChar Mark, double& Value) {
  const qsizetype n = Text.size();
  qsizetype i = 0;
  while (i < n && Text[i] == u' ') ++i;
  qsizetype end = n;
  while (end > i && Text[end - 1] == u' ') --end;
  std::string s;
  s.reserve(size_t(end - i));
  if (i < end && (Text[i] == u'+' || Text[i] == u'-')) {
    if (Text[i] == u'-') s.push_back('-');
    ++i;
  }
  int digits = 0;
  auto takeDigits = [&](int& count) {
    while (i < end && Text[i] >= u'0' && Text[i] <= u'9') {
      s.push_back(char(Text[i].unicode()));
      ++count;
      ++i;
    }
  };
  takeDigits(digits);
  if (i < end && Text[i] == Mark) {
    s.push_back('.');
    ++i;
    takeDigits(digits);
  }
  if (digits == 0) return false;
  if (i < end && (Text[i] == u'e' || Text[i] == u'E')) {
    s.push_back('e');
    ++i;
    if (i < end && (Text[i] == u'+' || Text[i] == u'-')) {
      s.push_back(char(Text[i].unicode()));
      ++i;
    }
    int expDigits = 0;
    takeDigits(expDigits);
    if (expDigits == 0) return false;
  }
  if (i != end) return false;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A value beyond the double range is not a number the formats can hold.
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

QChar LocaleDecimalMark() {
  const QString mark = QLocale().decimalPoint();
  return mark.isEmpty() ? QChar(u'.') : mark[0];
}

}  // namespace

String IEFloatToDotStr(double Value) {
  if (std::isnan(Value)) return QStringLiteral("NAN");
  if (std::isinf(Value)) return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
  std::string text(buf, res.ptr);
  // to_chars writes "1e+20" and "1.5e-07"; the general form here is "1E20", "1.5E-7".
  const size_t e = text.find('e');
  if (e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
      negative = exponent[0] == '-';
      exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    text = mantissa + "E" + (negative ? "-" : "") + exponent;
  }
  return String::fromLatin1(text.c_str());
}

double IEStrToFloatDef(const String& Text, double Default) {
  double v = 0;
  if (ParseNumber(Text, LocaleDecimalMark(), v)) return v;
  String retry = Text;
  const qsizetype comma = retry.indexOf(u',');
  if (comma >= 0) {
    retry[comma] = u'.';
  } else {
    const qsizetype dot = retry.indexOf(u'.');
    if (dot < 0) return Default;
    retry[dot] = u',';
  }
  if (ParseNumber(retry, LocaleDecimalMark(), v)) return v;
  return Default;
}

bool IETryStrToFloatDot(const String& Text, double& Value) { return ParseNumber(Text, u'.', Value); }
