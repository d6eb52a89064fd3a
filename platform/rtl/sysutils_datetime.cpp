// Dates and times as day counts from 1899-12-30, their texts, and the
// process-wide format settings.
#include "platform/rtl/sysutils.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <cstring>

namespace {

constexpr int64_t kMinDays = -693593;   // 0001-01-01
constexpr int64_t kMaxDays = 2958465;   // 9999-12-31
constexpr int kMaxPatternNesting = 2;   // ddddd, t and c expand into patterns that must not expand again

const char* const kMonthsLong[12] = {"January", "February", "March", "April", "May", "June",
                                     "July", "August", "September", "October", "November", "December"};
const char* const kDaysLong[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A moment split into whole days from 1899-12-30 and milliseconds of the day.
struct TTimeStamp {
  int64_t Days = 0;
  int64_t MSecs = 0;
};

TTimeStamp ToTimeStamp(TDateTime Value) {
  TTimeStamp ts;
  const double total = std::nearbyint(Value * MSecsPerDay);
  if (!std::isfinite(total) || total < static_cast<double>(kMinDays - 1) * MSecsPerDay ||
      total > static_cast<double>(kMaxDays + 1) * MSecsPerDay) {
    return ts;
  }
  const auto ms = static_cast<int64_t>(total);
  ts.Days = ms / MSecsPerDay;  // toward zero: the fraction is the time whatever the sign
  ts.MSecs = (ms < 0 ? -ms : ms) % MSecsPerDay;
  if (ts.Days < kMinDays || ts.Days > kMaxDays) ts = TTimeStamp{};
  return ts;
}

// Howard Hinnant's civil calendar over days since 1970-01-01.
void CivilFromDays(int64_t Z, int64_t& Y, unsigned& M, unsigned& D) {
  Z += 719468;
  const int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(Z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  Y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  D = doy - (153 * mp + 2) / 5 + 1;
  M = mp < 10 ? mp + 3 : mp - 9;
  if (M <= 2) ++Y;
}

int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  Y -= M <= 2 ? 1 : 0;
  const int64_t era = (Y >= 0 ? Y : Y - 399) / 400;
  const auto yoe = static_cast<unsigned>(Y - era * 400);
  const unsigned doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

TDateTime Combine(int64_t Days, double TimeFraction) {
  return Days >= 0 ? static_cast<double>(Days) + TimeFraction : static_cast<double>(Days) - TimeFraction;
}

}  // namespace

// ---- Settings ---------------------------------------------------------------------

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings s;
  for (int i = 0; i < 12; ++i) {
    s.LongMonthNames[i] = QString::fromLatin1(kMonthsLong[i]);
    s.ShortMonthNames[i] = s.LongMonthNames[i].left(3);
  }
  for (int i = 0; i < 7; ++i) {
    s.LongDayNames[i] = QString::fromLatin1(kDaysLong[i]);
    s.ShortDayNames[i] = s.LongDayNames[i].left(3);
  }
  return s;
}

namespace {

// Qt's date patterns in the platform's notation: M is the month, m the
// minute (n), H a 24-hour hour, AP/ap the am/pm marker.
String FromQtPattern(const String& Qt, QChar DateSep, QChar TimeSep) {
  String out;
  const qsizetype n = Qt.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = Qt[i];
    if (c == QLatin1Char('\'')) {
      qsizetype j = i + 1;
      String lit;
      while (j < n && Qt[j] != QLatin1Char('\'')) lit += Qt[j++];
      if (lit.isEmpty() && j == i + 1) {
        out += QStringLiteral("\"'\"");
      } else {
        out += QLatin1Char('"') + lit + QLatin1Char('"');
      }
      i = j;
    } else if (c == QLatin1Char('M')) {
      out += QLatin1Char('m');
    } else if (c == QLatin1Char('m')) {
      out += QLatin1Char('n');
    } else if (c == QLatin1Char('H')) {
      out += QLatin1Char('h');
    } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
      if (i + 1 < n && (Qt[i + 1] == QLatin1Char('P') || Qt[i + 1] == QLatin1Char('p'))) ++i;
      out += QStringLiteral("ampm");
    } else if (c == QLatin1Char('t')) {
      // time zone: the platform's patterns have none
    } else if (c == DateSep && !c.isLetterOrNumber()) {
      out += QLatin1Char('/');
    } else if (c == TimeSep && !c.isLetterOrNumber()) {
      out += QLatin1Char(':');
    } else if (c.isLetter() && !String(QStringLiteral("dyhsz")).contains(c)) {
      out += QLatin1Char('"') + String(c) + QLatin1Char('"');
    } else {
      out += c;
    }
  }
  return out.trimmed();
}

QChar FirstSeparator(const String& Pattern, QChar Fallback) {
  for (const QChar c : Pattern) {
    if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('\'')) return c;
  }
  return Fallback;
}

}  // namespace

TFormatSettings TFormatSettings::Create() {
  TFormatSettings s = Invariant();
  const QLocale locale = QLocale::system();
  if (!locale.decimalPoint().isEmpty()) s.DecimalSeparator = locale.decimalPoint()[0];
  if (!locale.groupSeparator().isEmpty()) s.ThousandSeparator = locale.groupSeparator()[0];
  const String shortDate = locale.dateFormat(QLocale::ShortFormat);
  const String longDate = locale.dateFormat(QLocale::LongFormat);
  const String shortTime = locale.timeFormat(QLocale::ShortFormat);
  const String longTime = locale.timeFormat(QLocale::LongFormat);
  s.DateSeparator = FirstSeparator(shortDate, s.DateSeparator);
  s.TimeSeparator = FirstSeparator(shortTime, s.TimeSeparator);
  s.ShortDateFormat = FromQtPattern(shortDate, s.DateSeparator, s.TimeSeparator);
  s.LongDateFormat = FromQtPattern(longDate, s.DateSeparator, s.TimeSeparator);
  s.ShortTimeFormat = FromQtPattern(shortTime, s.DateSeparator, s.TimeSeparator);
  // Qt's long time carries the zone; the platform's long time is the short one with seconds.
  s.LongTimeFormat = FromQtPattern(longTime, s.DateSeparator, s.TimeSeparator);
  if (!locale.amText().isEmpty()) s.TimeAMString = locale.amText();
  if (!locale.pmText().isEmpty()) s.TimePMString = locale.pmText();
  for (int i = 0; i < 12; ++i) {
    s.LongMonthNames[i] = locale.monthName(i + 1, QLocale::LongFormat);
    s.ShortMonthNames[i] = locale.monthName(i + 1, QLocale::ShortFormat);
  }
  for (int i = 0; i < 7; ++i) {
    const int qtDay = i == 0 ? 7 : i;  // Qt counts Monday = 1 ... Sunday = 7
    s.LongDayNames[i] = locale.dayName(qtDay, QLocale::LongFormat);
    s.ShortDayNames[i] = locale.dayName(qtDay, QLocale::ShortFormat);
  }
  return s;
}

TFormatSettings FormatSettings = TFormatSettings::Create();

// ---- Calendar ---------------------------------------------------------------------------

bool IsLeapYear(Word Year) { return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0)); }

Word DaysInAMonth(Word Year, Word Month) {
  static constexpr Word kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month)) return false;
  Date = static_cast<double>(DaysFromCivil(Year, Month, Day) + static_cast<int64_t>(UnixDateDelta));
  return true;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
  if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
  Time = (((Hour * 60.0 + Min) * 60.0 + Sec) * 1000.0 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime d = 0;
  if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return d;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime t = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t)) throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return t;
}

TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec) {
  const TDateTime d = EncodeDate(Year, Month, Day);
  const TDateTime t = EncodeTime(Hour, Min, Sec, MSec);
  return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day) {
  const TTimeStamp ts = ToTimeStamp(Date);
  int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  CivilFromDays(ts.Days - static_cast<int64_t>(UnixDateDelta), y, m, d);
  Year = static_cast<Word>(y);
  Month = static_cast<Word>(m);
  Day = static_cast<Word>(d);
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  const int64_t ms = ToTimeStamp(Time).MSecs;
  Hour = static_cast<Word>(ms / 3600000);
  Min = static_cast<Word>(ms / 60000 % 60);
  Sec = static_cast<Word>(ms / 1000 % 60);
  MSec = static_cast<Word>(ms % 1000);
}

void DecodeDateTime(TDateTime Value, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  DecodeDate(Value, Year, Month, Day);
  DecodeTime(Value, Hour, Min, Sec, MSec);
}

int DayOfWeek(TDateTime Date) {
  const int64_t days = ToTimeStamp(Date).Days + DateDelta;  // day 1 of year 1 was a Monday
  return static_cast<int>(days % 7) + 1;
}

TDateTime DateOf(TDateTime Value) { return static_cast<double>(ToTimeStamp(Value).Days); }

TDateTime TimeOf(TDateTime Value) { return static_cast<double>(ToTimeStamp(Value).MSecs) / MSecsPerDay; }

TDateTime IncDay(TDateTime Value, int NumberOfDays) {
  const TTimeStamp ts = ToTimeStamp(Value);
  return Combine(ts.Days + NumberOfDays, static_cast<double>(ts.MSecs) / MSecsPerDay);
}

TDateTime QDateTimeToDateTime(const QDateTime& Value) {
  if (!Value.isValid()) return 0;
  const QDateTime local = Value.toLocalTime();
  const int64_t days = local.date().toJulianDay() - QDate(1899, 12, 30).toJulianDay();
  return Combine(days, static_cast<double>(local.time().msecsSinceStartOfDay()) / MSecsPerDay);
}

QDateTime DateTimeToQDateTime(TDateTime Value) { return DateTimeToQDateTime(Value, Qt::LocalTime); }

QDateTime DateTimeToQDateTime(TDateTime Value, Qt::TimeSpec Spec) {
  const TTimeStamp ts = ToTimeStamp(Value);
  const QDate date = QDate(1899, 12, 30).addDays(ts.Days);
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.MSecs)), Spec);
}

TDateTime UnixToDateTime(Int64 Seconds) {
  const int64_t days = Seconds >= 0 ? Seconds / SecsPerDay : -((-(Seconds + 1)) / SecsPerDay) - 1;
  const int64_t secs = Seconds - days * SecsPerDay;
  return Combine(days + static_cast<int64_t>(UnixDateDelta), static_cast<double>(secs) / SecsPerDay);
}

Int64 DateTimeToUnix(TDateTime Value) {
  const TTimeStamp ts = ToTimeStamp(Value);
  return (ts.Days - static_cast<int64_t>(UnixDateDelta)) * SecsPerDay + ts.MSecs / 1000;
}

TDateTime Now() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

// ---- FormatDateTime --------------------------------------------------------------------

namespace {

bool MatchesAt(const String& S, qsizetype At, const char* Word) {
  const auto len = static_cast<qsizetype>(std::strlen(Word));
  return At + len <= S.size() && QStringView(S).mid(At, len).compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
}

bool UsesTwelveHours(const String& Format) {
  QChar quote;
  for (qsizetype i = 0; i < Format.size(); ++i) {
    const QChar c = Format[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (MatchesAt(Format, i, "am/pm") || MatchesAt(Format, i, "a/p") || MatchesAt(Format, i, "ampm")) {
      return true;
    }
  }
  return false;
}

class TDateFormatter {
 public:
  TDateFormatter(TDateTime Value, const TFormatSettings& Settings) : fS(Settings) {
    DecodeDateTime(Value, fYear, fMonth, fDay, fHour, fMin, fSec, fMSec);
    fDayOfWeek = DayOfWeek(Value);
  }

  void Append(const String& Format, int Level) {
    if (Level > kMaxPatternNesting) return;
    const bool twelve = UsesTwelveHours(Format);
    QChar lastToken;
    const qsizetype n = Format.size();
    qsizetype i = 0;
    while (i < n) {
      const QChar c = Format[i];
      QChar token = UpCase(c);
      if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
        if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) token = QLatin1Char('N');
        lastToken = token;
      }
      qsizetype count = 1;
      auto countRun = [&]() {
        while (i + count < n && UpCase(Format[i + count]) == UpCase(c)) ++count;
      };
      switch (token.unicode()) {
        case 'Y':
          countRun();
          fOut += count <= 2 ? Number(fYear % 100, 2) : Number(fYear, 4);
          break;
        case 'M':
          countRun();
          if (count <= 2) {
            fOut += Number(fMonth, static_cast<int>(count));
          } else {
            fOut += count == 3 ? fS.ShortMonthNames[fMonth - 1] : fS.LongMonthNames[fMonth - 1];
          }
          break;
        case 'D':
          countRun();
          if (count <= 2) {
            fOut += Number(fDay, static_cast<int>(count));
          } else if (count == 3) {
            fOut += fS.ShortDayNames[fDayOfWeek - 1];
          } else if (count == 4) {
            fOut += fS.LongDayNames[fDayOfWeek - 1];
          } else {
            Append(count == 5 ? fS.ShortDateFormat : fS.LongDateFormat, Level + 1);
          }
          break;
        case 'H': {
          countRun();
          int hour = fHour;
          if (twelve) {
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          fOut += Number(hour, count >= 2 ? 2 : 1);
          break;
        }
        case 'N':
          countRun();
          fOut += Number(fMin, count >= 2 ? 2 : 1);
          break;
        case 'S':
          countRun();
          fOut += Number(fSec, count >= 2 ? 2 : 1);
          break;
        case 'Z':
          countRun();
          fOut += Number(fMSec, count >= 3 ? 3 : 1);
          break;
        case 'T':
          countRun();
          Append(count == 1 ? fS.ShortTimeFormat : fS.LongTimeFormat, Level + 1);
          break;
        case 'C':
          Append(fS.ShortDateFormat, Level + 1);
          if (fHour != 0 || fMin != 0 || fSec != 0 || fMSec != 0) {
            fOut += QLatin1Char(' ');
            Append(fS.LongTimeFormat, Level + 1);
          }
          break;
        case 'A':
          if (MatchesAt(Format, i, "am/pm")) {
            fOut += Format.mid(fHour >= 12 ? i + 3 : i, 2);
            count = 5;
          } else if (MatchesAt(Format, i, "a/p")) {
            fOut += Format[fHour >= 12 ? i + 2 : i];
            count = 3;
          } else if (MatchesAt(Format, i, "ampm")) {
            fOut += fHour >= 12 ? fS.TimePMString : fS.TimeAMString;
            count = 4;
          } else {
            fOut += c;
          }
          break;
        case '/':
          fOut += fS.DateSeparator;
          break;
        case ':':
          fOut += fS.TimeSeparator;
          break;
        case '"':
        case '\'': {
          qsizetype j = i + 1;
          while (j < n && Format[j] != c) ++j;
          fOut += Format.mid(i + 1, j - i - 1);
          count = (j < n ? j + 1 : j) - i;
          break;
        }
        default:
          fOut += c;
          break;
      }
      i += count;
    }
  }

  const String& Result() const { return fOut; }

 private:
  static String Number(int Value, int Digits) { return String::number(Value).rightJustified(Digits, QLatin1Char('0')); }

  const TFormatSettings& fS;
  Word fYear = 0, fMonth = 0, fDay = 0, fHour = 0, fMin = 0, fSec = 0, fMSec = 0;
  int fDayOfWeek = 1;
  String fOut;
};

}  // namespace

String FormatDateTime(const String& Format, TDateTime DateTime, const TFormatSettings& Settings) {
  TDateFormatter f(DateTime, Settings);
  f.Append(Format.isEmpty() ? QStringLiteral("c") : Format, 0);
  return f.Result();
}

String FormatDateTime(const String& Format, TDateTime DateTime) { return FormatDateTime(Format, DateTime, FormatSettings); }
String DateToStr(TDateTime Date, const TFormatSettings& Settings) { return FormatDateTime(QStringLiteral("ddddd"), Date, Settings); }
String DateToStr(TDateTime Date) { return DateToStr(Date, FormatSettings); }
String TimeToStr(TDateTime Time, const TFormatSettings& Settings) { return FormatDateTime(QStringLiteral("tt"), Time, Settings); }
String TimeToStr(TDateTime Time) { return TimeToStr(Time, FormatSettings); }
String DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings) { return FormatDateTime(QStringLiteral("c"), DateTime, Settings); }
String DateTimeToStr(TDateTime DateTime) { return DateTimeToStr(DateTime, FormatSettings); }
