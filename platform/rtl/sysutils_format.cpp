// Number texts: Format, FloatToStrF, FormatFloat and the float parser.
//
// Every float text starts from the value's 15 significant decimal digits
// (std::to_chars, correctly rounded and locale-free), which are then rounded
// at the requested place with halves away from zero, as the platform's
// float-to-text conversion does.
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr int kDoubleDigits = 15;      // significant digits a double carries
constexpr int kMaxDecimals = 18;       // decimals Format and FloatToStrF give at most
constexpr int kMaxFormatWidth = 1 << 20;  // a larger width is clamped

// value = 0.Digits × 10^Exponent; Digits holds no trailing zeros, "" is zero.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
  bool IsZero() const { return Digits.empty(); }
};

TDecimal ToDecimal(double Value) {
  TDecimal d;
  d.Negative = std::signbit(Value);
  Value = std::fabs(Value);
  if (Value == 0) return d;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, kDoubleDigits - 1);
  const std::string text(buf, res.ptr);
  const size_t e = text.find('e');
  for (size_t i = 0; i < e; ++i) {
    if (text[i] != '.') d.Digits.push_back(text[i]);
  }
  d.Exponent = std::stoi(text.substr(e + 1)) + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exponent = 0;
  return d;
}

// Keeps the first Keep digits, rounding the rest half away from zero.
void KeepDigits(TDecimal& D, int64_t Keep) {
  if (Keep >= static_cast<int64_t>(D.Digits.size())) return;
  if (Keep < 0) {
    D.Digits.clear();
    D.Exponent = 0;
    return;
  }
  const bool up = D.Digits[static_cast<size_t>(Keep)] >= '5';
  D.Digits.resize(static_cast<size_t>(Keep));
  if (up) {
    int64_t i = Keep - 1;
    while (i >= 0 && D.Digits[static_cast<size_t>(i)] == '9') {
      D.Digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      D.Digits.insert(D.Digits.begin(), '1');
      ++D.Exponent;
    } else {
      ++D.Digits[static_cast<size_t>(i)];
    }
  }
  while (!D.Digits.empty() && D.Digits.back() == '0') D.Digits.pop_back();
  if (D.Digits.empty()) D.Exponent = 0;
}

void RoundToDecimals(TDecimal& D, int Decimals) { KeepDigits(D, static_cast<int64_t>(D.Exponent) + Decimals); }

char DigitAt(const TDecimal& D, int64_t Index) {
  return (Index >= 0 && Index < static_cast<int64_t>(D.Digits.size())) ? D.Digits[static_cast<size_t>(Index)] : '0';
}

String IntegerDigits(const TDecimal& D) {
  String s;
  for (int64_t i = 0; i < D.Exponent; ++i) s += QLatin1Char(DigitAt(D, i));
  return s;
}

String Grouped(const String& Digits, QChar Separator) {
  String out;
  const qsizetype n = Digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    out += Digits[i];
    const qsizetype place = n - i;
    if (place > 1 && (place - 1) % 3 == 0) out += Separator;
  }
  return out;
}

String ExponentText(int Exponent, bool AlwaysSign, int MinDigits) {
  String digits = String::number(std::abs(Exponent));
  if (digits.size() < MinDigits) digits.prepend(String(MinDigits - digits.size(), QLatin1Char('0')));
  if (Exponent < 0) return QLatin1Char('-') + digits;
  return AlwaysSign ? QLatin1Char('+') + digits : digits;
}

String NonFinite(double Value) {
  if (std::isnan(Value)) return QStringLiteral("NAN");
  return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

String FixedText(double Value, int Decimals, bool Thousands, const TFormatSettings& S) {
  TDecimal d = ToDecimal(Value);
  RoundToDecimals(d, Decimals);
  String intPart = d.Exponent > 0 ? IntegerDigits(d) : QStringLiteral("0");
  if (Thousands) intPart = Grouped(intPart, S.ThousandSeparator);
  String out = (d.Negative && !d.IsZero()) ? QStringLiteral("-") : String();
  out += intPart;
  if (Decimals > 0) {
    out += S.DecimalSeparator;
    for (int k = 0; k < Decimals; ++k) out += QLatin1Char(DigitAt(d, static_cast<int64_t>(d.Exponent) + k));
  }
  return out;
}

String ExponentFormText(double Value, int Precision, int Digits, const TFormatSettings& S) {
  TDecimal d = ToDecimal(Value);
  KeepDigits(d, Precision);
  String out = (d.Negative && !d.IsZero()) ? QStringLiteral("-") : String();
  out += QLatin1Char(DigitAt(d, 0));
  if (Precision > 1) {
    out += S.DecimalSeparator;
    for (int k = 1; k < Precision; ++k) out += QLatin1Char(DigitAt(d, k));
  }
  out += QLatin1Char('E');
  out += ExponentText(d.IsZero() ? 0 : d.Exponent - 1, true, Digits);
  return out;
}

String GeneralText(double Value, int Precision, int Digits, const TFormatSettings& S) {
  TDecimal d = ToDecimal(Value);
  KeepDigits(d, Precision);
  if (d.IsZero()) return QStringLiteral("0");
  String out = d.Negative ? QStringLiteral("-") : String();
  const auto count = static_cast<int64_t>(d.Digits.size());
  if (d.Exponent > Precision || d.Exponent < -4) {
    out += QLatin1Char(d.Digits[0]);
    if (count > 1) {
      out += S.DecimalSeparator;
      out += QString::fromLatin1(d.Digits.c_str() + 1);
    }
    out += QLatin1Char('E');
    out += ExponentText(d.Exponent - 1, false, Digits);
    return out;
  }
  out += d.Exponent > 0 ? IntegerDigits(d) : QStringLiteral("0");
  if (count > d.Exponent) {
    out += S.DecimalSeparator;
    // A negative exponent gives the zeros after the separator.
    for (int64_t i = d.Exponent; i < count; ++i) out += QLatin1Char(DigitAt(d, i));
  }
  return out;
}

}  // namespace

String FloatToStrF(Double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  Precision = std::clamp(Precision, 1, kDoubleDigits);
  switch (Format) {
    case ffGeneral: return GeneralText(Value, Precision, std::clamp(Digits, 0, 4), Settings);
    case ffExponent: return ExponentFormText(Value, Precision, std::clamp(Digits, 0, 4), Settings);
    case ffFixed: return FixedText(Value, std::clamp(Digits, 0, kMaxDecimals), false, Settings);
    case ffNumber:
    case ffCurrency: return FixedText(Value, std::clamp(Digits, 0, kMaxDecimals), true, Settings);
  }
  return GeneralText(Value, Precision, 0, Settings);
}

String FloatToStrF(Double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

String FloatToStr(Double Value, const TFormatSettings& Settings) { return FloatToStrF(Value, ffGeneral, kDoubleDigits, 0, Settings); }
String FloatToStr(Double Value) { return FloatToStr(Value, FormatSettings); }

// ---- FormatFloat -------------------------------------------------------------------------

namespace {

struct TPictureToken {
  enum TKind { Literal, Digit, Point, Exponent } Kind;
  String Text{};       // Literal: the text; Exponent: "E" or "e"
  bool Zero = false;   // Digit: '0' rather than '#'
  bool Fraction = false;
  bool ExpAlwaysSign = false;
  int ExpDigits = 0;
};

struct TPicture {
  std::vector<TPictureToken> Tokens;
  bool Thousands = false;
  bool Scientific = false;
  int IntCount = 0;
  int MinInt = 0;
  int FracCount = 0;
  int MinFrac = 0;
  int PlaceholderCount() const { return IntCount + FracCount; }
};

std::vector<String> SplitSections(const String& Format) {
  std::vector<String> sections(1);
  QChar quote;
  for (const QChar c : Format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (c == QLatin1Char(';') && sections.size() < 3) {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

TPicture ParsePicture(const String& Section) {
  TPicture p;
  bool point = false;
  bool exponent = false;
  int intIndex = 0;
  int firstIntZero = -1;
  int fracIndex = 0;
  auto literal = [&](const String& t) {
    if (!p.Tokens.empty() && p.Tokens.back().Kind == TPictureToken::Literal) {
      p.Tokens.back().Text += t;
    } else {
      p.Tokens.push_back({TPictureToken::Literal, t});
    }
  };
  const qsizetype n = Section.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = Section[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      qsizetype j = i + 1;
      while (j < n && Section[j] != c) ++j;
      literal(Section.mid(i + 1, j - i - 1));
      i = j;
    } else if (exponent) {
      literal(String(c));
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      TPictureToken t{TPictureToken::Digit};
      t.Zero = c == QLatin1Char('0');
      t.Fraction = point;
      if (point) {
        if (t.Zero) p.MinFrac = fracIndex + 1;
        ++fracIndex;
      } else {
        if (t.Zero && firstIntZero < 0) firstIntZero = intIndex;
        ++intIndex;
      }
      p.Tokens.push_back(t);
    } else if (c == QLatin1Char('.') && !point) {
      point = true;
      p.Tokens.push_back({TPictureToken::Point});
    } else if (c == QLatin1Char(',')) {
      if (!point) p.Thousands = true;
    } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n &&
               (Section[i + 1] == QLatin1Char('+') || Section[i + 1] == QLatin1Char('-'))) {
      TPictureToken t{TPictureToken::Exponent, String(c)};
      t.ExpAlwaysSign = Section[i + 1] == QLatin1Char('+');
      i += 2;
      while (i < n && Section[i] == QLatin1Char('0') && t.ExpDigits < 4) {
        ++t.ExpDigits;
        ++i;
      }
      while (i < n && Section[i] == QLatin1Char('0')) ++i;  // digits past the fourth add nothing
      --i;
      p.Tokens.push_back(t);
      p.Scientific = true;
      exponent = true;
    } else {
      literal(String(c));
    }
  }
  p.IntCount = intIndex;
  p.MinInt = firstIntZero < 0 ? 0 : intIndex - firstIntZero;
  p.FracCount = fracIndex;
  return p;
}

// Renders a non-negative value into the picture; Zero tells whether the
// shown number came out as zero.
String RenderPicture(const TPicture& P, double Value, const TFormatSettings& S, bool& Zero) {
  TDecimal d = ToDecimal(std::fabs(Value));
  String intDigits;
  String fracDigits;
  int exponent = 0;
  if (P.Scientific) {
    const int intCount = std::max(P.IntCount, 1);
    KeepDigits(d, intCount + P.FracCount);
    Zero = d.IsZero();
    if (!Zero) {
      exponent = d.Exponent - intCount;
      for (int i = 0; i < intCount; ++i) intDigits += QLatin1Char(DigitAt(d, i));
      for (int i = 0; i < P.FracCount; ++i) fracDigits += QLatin1Char(DigitAt(d, intCount + i));
    } else {
      intDigits = QStringLiteral("0");  // zero still shows one digit before its exponent
      fracDigits = String(P.FracCount, QLatin1Char('0'));
    }
  } else {
    RoundToDecimals(d, P.FracCount);
    Zero = d.IsZero();
    if (d.Exponent > 0) intDigits = IntegerDigits(d);
    for (int i = 0; i < P.FracCount; ++i) fracDigits += QLatin1Char(DigitAt(d, static_cast<int64_t>(d.Exponent) + i));
  }
  if (intDigits.size() < P.MinInt) intDigits.prepend(String(P.MinInt - intDigits.size(), QLatin1Char('0')));
  while (fracDigits.size() > P.MinFrac && fracDigits.endsWith(QLatin1Char('0'))) fracDigits.chop(1);

  const bool group = P.Thousands && !P.Scientific;
  const qsizetype len = intDigits.size();
  String out;
  auto emitIntDigit = [&](qsizetype index) {
    out += intDigits[index];
    const qsizetype place = len - index;
    if (group && place > 1 && (place - 1) % 3 == 0) out += S.ThousandSeparator;
  };
  int intSeen = 0;
  int fracSeen = 0;
  bool intWritten = P.IntCount > 0;
  for (const TPictureToken& t : P.Tokens) {
    switch (t.Kind) {
      case TPictureToken::Literal: out += t.Text; break;
      case TPictureToken::Digit:
        if (!t.Fraction) {
          const qsizetype place = P.IntCount - intSeen;  // 1-based from the right
          if (intSeen == 0) {
            for (qsizetype i = 0; i < len - P.IntCount; ++i) emitIntDigit(i);
          }
          if (place <= len) emitIntDigit(len - place);
          ++intSeen;
        } else {
          if (fracSeen < fracDigits.size()) out += fracDigits[fracSeen];
          ++fracSeen;
        }
        break;
      case TPictureToken::Point:
        if (!intWritten) {
          for (qsizetype i = 0; i < len; ++i) emitIntDigit(i);
          intWritten = true;
        }
        if (!fracDigits.isEmpty()) out += S.DecimalSeparator;
        break;
      case TPictureToken::Exponent:
        out += t.Text;
        out += ExponentText(exponent, t.ExpAlwaysSign, t.ExpDigits);
        break;
    }
  }
  if (!intWritten) {
    for (qsizetype i = 0; i < len; ++i) emitIntDigit(i);
  }
  return out;
}

}  // namespace

String FormatFloat(const String& Format, Double Value, const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  if (Format.isEmpty()) return FloatToStr(Value, Settings);
  const std::vector<String> sections = SplitSections(Format);
  auto section = [&](size_t i) -> const String* {
    return (i < sections.size() && !sections[i].isEmpty()) ? &sections[i] : nullptr;
  };
  const String* zeroSection = section(2);
  bool zero = false;
  if (Value == 0 && zeroSection != nullptr) return RenderPicture(ParsePicture(*zeroSection), 0, Settings, zero);
  const String* negSection = section(1);
  const bool negative = Value < 0;
  const String& chosen = (negative && negSection != nullptr) ? *negSection : sections[0];
  const String text = RenderPicture(ParsePicture(chosen), Value, Settings, zero);
  if (zero && zeroSection != nullptr) return RenderPicture(ParsePicture(*zeroSection), 0, Settings, zero);
  if (negative && negSection == nullptr && !zero) return QLatin1Char('-') + text;
  return text;
}

String FormatFloat(const String& Format, Double Value) { return FormatFloat(Format, Value, FormatSettings); }

// ---- Float parsing -------------------------------------------------------------------------

bool TryStrToFloat(const String& S, Double& Value, const TFormatSettings& Settings) {
  const String t = Trim(S);
  std::string ascii;
  ascii.reserve(static_cast<size_t>(t.size()));
  qsizetype i = 0;
  const qsizetype n = t.size();
  auto isDigit = [&](qsizetype k) { return k < n && t[k].unicode() >= '0' && t[k].unicode() <= '9'; };
  if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ascii.push_back(static_cast<char>(t[i++].unicode()));
  if (!ascii.empty() && ascii[0] == '+') ascii.clear();  // from_chars takes no '+'
  int digits = 0;
  while (isDigit(i)) {
    ascii.push_back(static_cast<char>(t[i++].unicode()));
    ++digits;
  }
  if (i < n && t[i] == Settings.DecimalSeparator) {
    ascii.push_back('.');
    ++i;
    while (isDigit(i)) {
      ascii.push_back(static_cast<char>(t[i++].unicode()));
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
    ascii.push_back('e');
    ++i;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ascii.push_back(static_cast<char>(t[i++].unicode()));
    if (!isDigit(i)) return false;
    while (isDigit(i)) ascii.push_back(static_cast<char>(t[i++].unicode()));
  }
  if (i != n) return false;
  double v = 0;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool TryStrToFloat(const String& S, Double& Value) { return TryStrToFloat(S, Value, FormatSettings); }

Double StrToFloat(const String& S, const TFormatSettings& Settings) {
  Double v = 0;
  if (!TryStrToFloat(S, v, Settings)) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(S));
  return v;
}

Double StrToFloat(const String& S) { return StrToFloat(S, FormatSettings); }

Double StrToFloatDef(const String& S, Double Default, const TFormatSettings& Settings) {
  Double v = 0;
  return TryStrToFloat(S, v, Settings) ? v : Default;
}

Double StrToFloatDef(const String& S, Double Default) { return StrToFloatDef(S, Default, FormatSettings); }

// ---- Format ---------------------------------------------------------------------------------

namespace {

[[noreturn]] void RaiseInvalidFormat(const String& Fmt) {
  throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(Fmt));
}

[[noreturn]] void RaiseMissingArgument(const String& Fmt) {
  throw EConvertError(QStringLiteral("No argument for format '%1'").arg(Fmt));
}

class TFormatter {
 public:
  TFormatter(const String& Fmt, const TVarRec* Args, size_t Count, const TFormatSettings& Settings)
      : fFmt(Fmt), fArgs(Args), fCount(Count), fSettings(Settings) {}

  String Run() {
    String out;
    const qsizetype n = fFmt.size();
    qsizetype i = 0;
    while (i < n) {
      const QChar c = fFmt[i];
      if (c != QLatin1Char('%')) {
        out += c;
        ++i;
        continue;
      }
      ++i;
      if (i < n && fFmt[i] == QLatin1Char('%')) {
        out += c;
        ++i;
        continue;
      }
      out += Specifier(i);
    }
    return out;
  }

 private:
  const TVarRec& NextArg() {
    if (fNext >= fCount) RaiseMissingArgument(fFmt);
    return fArgs[fNext++];
  }

  // A number or '*'; -1 when neither is there.
  int Number(qsizetype& i) {
    const qsizetype n = fFmt.size();
    if (i < n && fFmt[i] == QLatin1Char('*')) {
      ++i;
      const TVarRec& a = NextArg();
      if (a.Kind() != TVarRec::TKind::Integer) RaiseInvalidFormat(fFmt);
      return static_cast<int>(std::clamp<int64_t>(a.AsInt64(), -1, kMaxFormatWidth));
    }
    if (i >= n || fFmt[i].unicode() < '0' || fFmt[i].unicode() > '9') return -1;
    int64_t v = 0;
    while (i < n && fFmt[i].unicode() >= '0' && fFmt[i].unicode() <= '9') {
      v = std::min<int64_t>(v * 10 + (fFmt[i].unicode() - '0'), kMaxFormatWidth);
      ++i;
    }
    return static_cast<int>(v);
  }

  String Specifier(qsizetype& i) {
    const qsizetype n = fFmt.size();
    int first = Number(i);
    if (first >= 0 && i < n && fFmt[i] == QLatin1Char(':')) {
      fNext = static_cast<size_t>(first);
      ++i;
      first = -1;
    }
    bool left = false;
    int width = first;
    if (first < 0) {
      if (i < n && fFmt[i] == QLatin1Char('-')) {
        left = true;
        ++i;
      }
      width = Number(i);
    }
    int precision = -1;
    if (i < n && fFmt[i] == QLatin1Char('.')) {
      ++i;
      precision = std::max(Number(i), 0);
    }
    if (i >= n) RaiseInvalidFormat(fFmt);
    const char16_t type = UpCase(fFmt[i]).unicode();
    ++i;
    const TVarRec& arg = NextArg();
    String text = Convert(type, arg, precision);
    width = std::min(width, kMaxFormatWidth);
    if (width > text.size()) {
      const String pad(width - text.size(), QLatin1Char(' '));
      text = left ? text + pad : pad + text;
    }
    return text;
  }

  String Convert(char16_t Type, const TVarRec& Arg, int Precision) {
    using K = TVarRec::TKind;
    switch (Type) {
      case 'D': {
        if (Arg.Kind() != K::Integer) RaiseInvalidFormat(fFmt);
        String digits;
        bool negative = false;
        if (Arg.IsWide() && !Arg.IsSigned()) {
          digits = String::number(Arg.Bits());
        } else {
          const int64_t v = Arg.AsInt64();
          negative = v < 0;
          digits = String::number(negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
        }
        if (digits.size() < Precision) digits.prepend(String(Precision - digits.size(), QLatin1Char('0')));
        return negative ? QLatin1Char('-') + digits : digits;
      }
      case 'U':
      case 'X': {
        if (Arg.Kind() != K::Integer) RaiseInvalidFormat(fFmt);
        const uint64_t bits = Arg.IsWide() ? Arg.Bits() : (Arg.Bits() & 0xFFFFFFFFull);
        if (Type == 'X') return IntToHexBits(bits, std::max(Precision, 0));
        String digits = String::number(bits);
        if (digits.size() < Precision) digits.prepend(String(Precision - digits.size(), QLatin1Char('0')));
        return digits;
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N': {
        double v = 0;
        if (Arg.Kind() == K::Float) {
          v = Arg.AsFloat();
        } else if (Arg.Kind() == K::Integer) {
          v = (Arg.IsWide() && !Arg.IsSigned()) ? static_cast<double>(Arg.Bits()) : static_cast<double>(Arg.AsInt64());
        } else {
          RaiseInvalidFormat(fFmt);
        }
        if (Type == 'E') return FloatToStrF(v, ffExponent, Precision < 0 ? kDoubleDigits : Precision, 3, fSettings);
        if (Type == 'G') return FloatToStrF(v, ffGeneral, Precision < 0 ? kDoubleDigits : Precision, 0, fSettings);
        return FloatToStrF(v, Type == 'F' ? ffFixed : ffNumber, kDoubleDigits, Precision < 0 ? 2 : Precision, fSettings);
      }
      case 'S': {
        if (Arg.Kind() != K::Text && Arg.Kind() != K::Character) RaiseInvalidFormat(fFmt);
        return Precision >= 0 ? Arg.AsText().left(Precision) : Arg.AsText();
      }
      default: RaiseInvalidFormat(fFmt);
    }
  }

  const String& fFmt;
  const TVarRec* fArgs;
  size_t fCount;
  const TFormatSettings& fSettings;
  size_t fNext = 0;
};

}  // namespace

String Format(const String& Fmt, const std::vector<TVarRec>& Args, const TFormatSettings& Settings) {
  return TFormatter(Fmt, Args.data(), Args.size(), Settings).Run();
}

String Format(const String& Fmt, const std::vector<TVarRec>& Args) { return Format(Fmt, Args, FormatSettings); }

String Format(const String& Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings) {
  return TFormatter(Fmt, Args.begin(), Args.size(), Settings).Run();
}

String Format(const String& Fmt, std::initializer_list<TVarRec> Args) { return Format(Fmt, Args, FormatSettings); }
