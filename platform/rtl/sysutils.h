// The run-time library's string, number, date and file-name helpers under
// their platform names, as thin layers over Qt and the C++ library.
//
// Text positions are 1-based where the platform counts from 1 (Copy, Pos,
// Delete, Insert), so code written against the platform reads unchanged.
// Number and date texts follow the process-wide FormatSettings unless a
// TFormatSettings is passed. File names use '/' as their only delimiter: on
// Linux '\' is an ordinary character of a name, so callers build paths with
// PathDelim.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_types.h"

#include <QChar>
#include <QDateTime>

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

inline constexpr QChar PathDelim = QChar(u'/');
inline constexpr QChar PathSep = QChar(u':');
// The suite's text files end their lines with CR LF on every system.
inline const String sLineBreak = QStringLiteral("\r\n");

// ---- Format settings -------------------------------------------------------

struct TFormatSettings {
  QChar DecimalSeparator = QChar(u'.');
  QChar ThousandSeparator = QChar(u',');
  QChar DateSeparator = QChar(u'/');
  QChar TimeSeparator = QChar(u':');
  QChar ListSeparator = QChar(u',');
  // Date and time patterns in the platform's notation (see FormatDateTime).
  String ShortDateFormat = QStringLiteral("MM/dd/yyyy");
  String LongDateFormat = QStringLiteral("dddd, dd mmmm yyyy");
  String ShortTimeFormat = QStringLiteral("hh:nn");
  String LongTimeFormat = QStringLiteral("hh:nn:ss");
  String TimeAMString = QStringLiteral("AM");
  String TimePMString = QStringLiteral("PM");
  std::array<String, 12> ShortMonthNames;  // [0] is January
  std::array<String, 12> LongMonthNames;
  std::array<String, 7> ShortDayNames;  // [0] is Sunday
  std::array<String, 7> LongDayNames;

  // English names, '.' and ',' as separators, month/day/year dates.
  static TFormatSettings Invariant();
  // The user's locale (QLocale::system()), its patterns turned into the
  // platform's notation.
  static TFormatSettings Create();
};

// Process-wide settings, from the user's locale at start; callers may change
// fields (several set DecimalSeparator to '.' and leave it so). Not guarded:
// change them on the GUI thread only, before other threads format.
extern TFormatSettings FormatSettings;

// ---- Format arguments --------------------------------------------------------

// One argument of Format, as the platform's open array of constants holds it.
// Integers keep their width and signedness, because %x and %u of a negative
// 32-bit value show its 32-bit pattern. const char* is taken as UTF-8 (source
// literals); AnsiString as Windows-1252 text.
class TVarRec {
 public:
  enum class TKind { Integer, Float, Text, Character };

  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
             !std::same_as<T, char32_t> && !std::same_as<T, wchar_t> && !std::same_as<T, char8_t>)
  TVarRec(T Value)  // NOLINT(google-explicit-constructor)
      : fKind(TKind::Integer), fBits(static_cast<uint64_t>(Value)), fSigned(std::is_signed_v<T>), fWide(sizeof(T) > 4) {}
  template <typename T>
    requires std::is_enum_v<T>
  TVarRec(T Value) : TVarRec(static_cast<std::underlying_type_t<T>>(Value)) {}  // NOLINT
  TVarRec(double Value) : fKind(TKind::Float), fFloat(Value) {}       // NOLINT
  TVarRec(float Value) : fKind(TKind::Float), fFloat(Value) {}        // NOLINT
  TVarRec(long double Value) : fKind(TKind::Float), fFloat(static_cast<double>(Value)) {}  // NOLINT
  TVarRec(const String& Value) : fKind(TKind::Text), fText(Value) {}  // NOLINT
  TVarRec(const char* Value);                                         // NOLINT
  TVarRec(const char16_t* Value);                                     // NOLINT
  TVarRec(const AnsiString& Value);                                   // NOLINT
  TVarRec(QChar Value) : fKind(TKind::Character), fText(Value) {}     // NOLINT
  TVarRec(char16_t Value) : fKind(TKind::Character), fText(QChar(Value)) {}  // NOLINT
  TVarRec(char Value);                                                // NOLINT
  TVarRec(bool) = delete;  // the platform's Format takes no Boolean

  TKind Kind() const { return fKind; }
  bool IsSigned() const { return fSigned; }
  bool IsWide() const { return fWide; }
  // The integer as the signed value it stands for (unsigned 64-bit values
  // above INT64_MAX wrap; use Bits for those).
  int64_t AsInt64() const;
  uint64_t Bits() const { return fBits; }
  double AsFloat() const { return fFloat; }
  const String& AsText() const { return fText; }

 private:
  TKind fKind;
  uint64_t fBits = 0;
  bool fSigned = true;
  bool fWide = false;
  double fFloat = 0;
  String fText;
};

// Format with the platform's specifiers: "%" [index ":"] ["-"] [width]
// ["." precision] type, where index, width and precision may be "*" (taken
// from the arguments), and type is one of
//   d  decimal integer; precision = minimum digits
//   u  unsigned decimal integer (a negative value shows its unsigned pattern)
//   x  upper-case hexadecimal; precision = minimum digits
//   e  scientific "-d.ddd…E+ddd"; precision = significant digits (default 15)
//   f  fixed; precision = decimals (default 2)
//   g  shortest of fixed and scientific; precision = significant digits (default 15)
//   n  like f with thousands separators
//   s  text; precision = maximum characters
// and "%%" is a percent sign. Floating formats accept integer arguments too.
// A missing argument raises EConvertError "No argument for format '...'";
// a bad specifier or an argument of the wrong kind raises EConvertError
// "Format '...' invalid or incompatible with argument".
String Format(const String& Fmt, std::initializer_list<TVarRec> Args);
String Format(const String& Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings);
String Format(const String& Fmt, const std::vector<TVarRec>& Args);
String Format(const String& Fmt, const std::vector<TVarRec>& Args, const TFormatSettings& Settings);

// ---- Numbers ------------------------------------------------------------------

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

template <std::integral T>
String IntToStr(T Value) {
  return String::number(Value);
}

// Upper-case hexadecimal of at least Digits digits; a negative value shows
// the two's complement pattern of its own width (8 digits for 32 bits).
String IntToHexBits(uint64_t Bits, int Digits);
template <std::integral T>
String IntToHex(T Value, int Digits = static_cast<int>(sizeof(T) * 2)) {
  using U = std::make_unsigned_t<T>;
  return IntToHexBits(static_cast<uint64_t>(static_cast<U>(Value)), Digits);
}

// Decimal, or hexadecimal after "$", "0x" or "0X"; an optional sign; leading
// blanks allowed, nothing after the digits. Out-of-range values fail.
bool TryStrToInt(const String& S, Integer& Value);
bool TryStrToInt64(const String& S, Int64& Value);
// Raise EConvertError "'S' is not a valid integer value".
Integer StrToInt(const String& S);
Int64 StrToInt64(const String& S);
Integer StrToIntDef(const String& S, Integer Default);
Int64 StrToInt64Def(const String& S, Int64 Default);

// Decimal number with the settings' decimal separator and an optional
// exponent, surrounding blanks allowed; no thousands separators, no INF/NAN.
bool TryStrToFloat(const String& S, Double& Value);
bool TryStrToFloat(const String& S, Double& Value, const TFormatSettings& Settings);
// Raises EConvertError "'S' is not a valid floating point value".
Double StrToFloat(const String& S);
Double StrToFloat(const String& S, const TFormatSettings& Settings);
Double StrToFloatDef(const String& S, Double Default);
Double StrToFloatDef(const String& S, Double Default, const TFormatSettings& Settings);

// Decimal texts are made from the value's 15 significant digits and then
// rounded at the requested place with halves away from zero, as the
// platform's float-to-text does (so 1.005 with two decimals is "1.01").
// ffGeneral: Precision significant digits, shortest form, scientific when the
// value is below 0.00001 or needs more than Precision integer digits (Digits:
// minimum exponent digits). ffExponent: Precision significant digits,
// "E+"/"E-" and at least Digits exponent digits. ffFixed / ffNumber: Digits
// decimals, ffNumber with thousands separators. ffCurrency is ffNumber.
// Non-finite values give "NAN", "INF" and "-INF".
String FloatToStrF(Double Value, TFloatFormat Format, int Precision, int Digits);
String FloatToStrF(Double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings);
// ffGeneral with 15 digits: 0.1 is "0.1", 1E15 is "1E15", 1/3 is "0.333333333333333".
String FloatToStr(Double Value);
String FloatToStr(Double Value, const TFormatSettings& Settings);

// Picture formats: up to three sections "positive;negative;zero"; "0" a digit
// always shown, "#" a digit shown when significant, "." the decimal
// separator, "," anywhere before it switches on thousands separators,
// "E+00"/"E-00" (or "e") scientific notation, text in '…' or "…" literal.
// An empty format gives FloatToStr's text.
String FormatFloat(const String& Format, Double Value);
String FormatFloat(const String& Format, Double Value, const TFormatSettings& Settings);

// "-1" / "0", or "True" / "False" with UseBoolStrs.
String BoolToStr(bool B, bool UseBoolStrs = false);
// "True"/"False" (any case) or a number (non-zero is true).
bool TryStrToBool(const String& S, bool& Value);
bool StrToBool(const String& S);  // EConvertError "'S' is not a valid boolean value"
bool StrToBoolDef(const String& S, bool Default);

// ---- Strings ------------------------------------------------------------------

// A text, a file name most often, as one line of a label, a menu item or a
// status panel: a line break there would make the bar two lines high and
// move the window's layout, so each shows as a return arrow (U+21B5), and
// other control characters as U+FFFD.
String OneLineText(String Text);

// Only 'a'..'z' / 'A'..'Z' change, as in the platform.
String UpperCase(const String& S);
String LowerCase(const String& S);
QChar UpCase(QChar C);
// Every letter changes (Unicode rules).
String AnsiUpperCase(const String& S);
String AnsiLowerCase(const String& S);

// Remove characters up to and including the blank (control characters too).
String Trim(const String& S);
String TrimLeft(const String& S);
String TrimRight(const String& S);

// Ordinal comparisons; the ...Text forms fold only 'A'..'Z'.
int CompareStr(const String& A, const String& B);
int CompareText(const String& A, const String& B);
bool SameStr(const String& A, const String& B);
bool SameText(const String& A, const String& B);
// Locale-aware comparisons; AnsiCompareText ignores case (texts that differ
// only in case compare equal), AnsiCompareStr does not.
int AnsiCompareStr(const String& A, const String& B);
int AnsiCompareText(const String& A, const String& B);
bool AnsiSameText(const String& A, const String& B);
bool AnsiSameStr(const String& A, const String& B);

// Count characters from Index (1-based); an Index below 1 counts from 1, a
// Count past the end stops there, a Count below 1 gives "".
String Copy(const String& S, int Index, int Count);
String Copy(const String& S, int Index);  // to the end
// 1-based position of the first SubStr at or after Offset; 0 when absent or empty.
int Pos(const String& SubStr, const String& S, int Offset = 1);
int AnsiPos(const String& SubStr, const String& S);
// Removes Count characters from Index; nothing when Index is outside 1..Length.
void Delete(String& S, int Index, int Count);
// Inserts Source before position Index; below 1 inserts at the front, past
// the end appends.
void Insert(const String& Source, String& S, int Index);
// 1-based position of the last character of S that is in Delimiters; 0 when none.
int LastDelimiter(const String& Delimiters, const String& S);

String LeftStr(const String& S, int Count);
String RightStr(const String& S, int Count);
String StringOfChar(QChar C, int Count);
bool StartsStr(const String& SubText, const String& Text);
bool EndsStr(const String& SubText, const String& Text);
bool ContainsStr(const String& Text, const String& SubText);
bool StartsText(const String& SubText, const String& Text);
bool EndsText(const String& SubText, const String& Text);
bool ContainsText(const String& Text, const String& SubText);

enum TReplaceFlag : uint32_t { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = uint32_t;
// Replaces the first (or with rfReplaceAll every) OldPattern; an empty
// OldPattern changes nothing. rfIgnoreCase compares without regard to case.
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern, TReplaceFlags Flags);

// 'S' with every inner ' doubled.
String QuotedStr(const String& S);
String AnsiQuotedStr(const String& S, QChar Quote);
// Takes a quoted text from the start of S, from Start on (0-based): undoubles
// the inner quotes and moves Start past the closing quote (or to the end when
// it is missing). "" and Start unchanged when S[Start] is not Quote.
String AnsiExtractQuotedStr(const String& S, qsizetype& Start, QChar Quote);
// S without its quotes when it is quoted, else S unchanged.
String AnsiDequotedStr(const String& S, QChar Quote);

// ---- File names ------------------------------------------------------------------

// From the last '.' after the last '/', the dot included ("" when none):
// "a/b.tar.gz" -> ".gz", "a.b/c" -> "", ".profile" -> ".profile".
String ExtractFileExt(const String& FileName);
String ExtractFileName(const String& FileName);
// Up to and including the last '/': "a/b/c.txt" -> "a/b/".
String ExtractFilePath(const String& FileName);
// Without the last '/', except for the root: "a/b/c.txt" -> "a/b", "/c" -> "/".
String ExtractFileDir(const String& FileName);
String ChangeFileExt(const String& FileName, const String& Extension);
String ChangeFilePath(const String& FileName, const String& Path);
String IncludeTrailingPathDelimiter(const String& S);
// Drops one trailing '/', but keeps "/" itself (the root stays the root).
String ExcludeTrailingPathDelimiter(const String& S);
// Absolute, with "." and ".." resolved (no symbolic links followed).
String ExpandFileName(const String& FileName);

// A file that is not a folder (through symbolic links).
bool FileExists(const String& FileName);
bool DirectoryExists(const String& Directory);
// Creates Dir and every missing parent; true when the folder exists afterwards.
bool ForceDirectories(const String& Dir);
bool CreateDir(const String& Dir);
bool RemoveDir(const String& Dir);
// Removes a file (never a folder).
bool DeleteFile(const String& FileName);
// Renames without replacing an existing NewName, as the platform's rename does.
bool RenameFile(const String& OldName, const String& NewName);
String GetCurrentDir();
// The file's last modification time in local time; false when it is absent.
bool FileAge(const String& FileName, TDateTime& FileDateTime);

// ---- Dates and times ------------------------------------------------------------------

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = 24 * 60;
inline constexpr int SecsPerDay = MinsPerDay * 60;
inline constexpr int MSecsPerDay = SecsPerDay * 1000;
// Days between 0001-01-01 and 1899-12-30.
inline constexpr int DateDelta = 693594;
inline constexpr Double UnixDateDelta = 25569;

TDateTime Now();
TDateTime Date();
TDateTime Time();

bool IsLeapYear(Word Year);
Word DaysInAMonth(Word Year, Word Month);
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time);
// Raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(Word Year, Word Month, Word Day);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec);
// The integral part counts days from 1899-12-30 (negative before it), the
// fraction is the time of day whatever the sign: -1.25 is 1899-12-29 06:00.
// Values outside years 1..9999 decode as 0 (1899-12-30 00:00).
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day);
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec);
void DecodeDateTime(TDateTime Value, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min, Word& Sec, Word& MSec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime Date);
TDateTime DateOf(TDateTime Value);
TDateTime TimeOf(TDateTime Value);
TDateTime IncDay(TDateTime Value, int NumberOfDays = 1);

// Between the platform's day count and Qt's (local time) and Unix seconds (UTC).
TDateTime QDateTimeToDateTime(const QDateTime& Value);
QDateTime DateTimeToQDateTime(TDateTime Value);
// The same figures read in Spec: UTC shows a wall-clock time without the
// look-up in the local zone's rules that a local time costs.
QDateTime DateTimeToQDateTime(TDateTime Value, Qt::TimeSpec Spec);
TDateTime UnixToDateTime(Int64 Seconds);
Int64 DateTimeToUnix(TDateTime Value);

// Patterns: d dd ddd dddd (day, short and long day name), ddddd (short date),
// dddddd (long date), m mm mmm mmmm (month; minutes right after an h or hh),
// yy yyyy, h hh, n nn, s ss, z zzz, t (short time), tt (long time),
// c (short date and, when not midnight, long time), am/pm, a/p, ampm (and
// 12-hour h), / and : (the settings' separators), '…' and "…" literal text;
// other characters stand for themselves. An empty pattern is "c".
String FormatDateTime(const String& Format, TDateTime DateTime);
String FormatDateTime(const String& Format, TDateTime DateTime, const TFormatSettings& Settings);
String DateToStr(TDateTime Date);
String DateToStr(TDateTime Date, const TFormatSettings& Settings);
String TimeToStr(TDateTime Time);
String TimeToStr(TDateTime Time, const TFormatSettings& Settings);
String DateTimeToStr(TDateTime DateTime);
String DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings);
