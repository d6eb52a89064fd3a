// String, integer, Boolean and file-name helpers.
#include "platform/rtl/sysutils.h"

#include "platform/rtl/code_page.h"
#include "platform/rtl/safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

// ---- TVarRec ------------------------------------------------------------------

TVarRec::TVarRec(const char* Value) : fKind(TKind::Text), fText(String::fromUtf8(Value != nullptr ? Value : "")) {}
TVarRec::TVarRec(const char16_t* Value) : fKind(TKind::Text), fText(Value != nullptr ? String::fromUtf16(Value) : String()) {}
TVarRec::TVarRec(const AnsiString& Value) : fKind(TKind::Text), fText(AnsiToString(Value)) {}
TVarRec::TVarRec(char Value) : fKind(TKind::Character), fText(QChar(AnsiCharToUnicode(static_cast<uint8_t>(Value)))) {}

int64_t TVarRec::AsInt64() const {
  if (!fWide) {
    return fSigned ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(fBits)))
                   : static_cast<int64_t>(static_cast<uint32_t>(fBits));
  }
  return static_cast<int64_t>(fBits);
}

// ---- Integers ---------------------------------------------------------------------

String IntToHexBits(uint64_t Bits, int Digits) {
  String text = String::number(Bits, 16).toUpper();
  if (Digits > 32) Digits = 32;
  if (text.size() < Digits) text.prepend(String(Digits - text.size(), QLatin1Char('0')));
  return text;
}

namespace {

bool IsBlank(QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); }

int HexValue(QChar C) {
  const char16_t u = C.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Parses into the magnitude and sign; Bits is the value's width (32 or 64).
// Decimal values must fit the signed range; hexadecimal ones the unsigned
// range of that width, their pattern then read as signed.
bool ParseInteger(const String& S, int Bits, int64_t& Value) {
  qsizetype i = 0;
  const qsizetype n = S.size();
  while (i < n && IsBlank(S[i])) ++i;
  bool negative = false;
  if (i < n && (S[i] == QLatin1Char('-') || S[i] == QLatin1Char('+'))) {
    negative = S[i] == QLatin1Char('-');
    ++i;
  }
  bool hex = false;
  if (i < n && S[i] == QLatin1Char('$')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && S[i] == QLatin1Char('0') && (S[i + 1] == QLatin1Char('x') || S[i + 1] == QLatin1Char('X'))) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  const uint64_t unsignedLimit = Bits == 32 ? 0xFFFFFFFFull : std::numeric_limits<uint64_t>::max();
  uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const int d = hex ? HexValue(S[i]) : (S[i].unicode() >= '0' && S[i].unicode() <= '9' ? S[i].unicode() - '0' : -1);
    if (d < 0) return false;
    const uint64_t base = hex ? 16 : 10;
    if (magnitude > (unsignedLimit - static_cast<uint64_t>(d)) / base) return false;
    magnitude = magnitude * base + static_cast<uint64_t>(d);
  }
  if (hex) {
    // The pattern of the given width, read as a signed value.
    uint64_t bits = negative ? (0 - magnitude) : magnitude;
    if (Bits == 32) {
      bits &= 0xFFFFFFFFull;
      Value = static_cast<int32_t>(static_cast<uint32_t>(bits));
    } else {
      Value = static_cast<int64_t>(bits);
    }
    return true;
  }
  const uint64_t maxPositive = Bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
  if (negative) {
    if (magnitude > maxPositive + 1) return false;
    Value = magnitude == maxPositive + 1 ? (Bits == 32 ? int64_t{INT32_MIN} : INT64_MIN) : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude > maxPositive) return false;
    Value = static_cast<int64_t>(magnitude);
  }
  return true;
}

[[noreturn]] void RaiseNotInteger(const String& S) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(S));
}

}  // namespace

bool TryStrToInt(const String& S, Integer& Value) {
  int64_t v = 0;
  if (!ParseInteger(S, 32, v)) return false;
  Value = static_cast<Integer>(v);
  return true;
}

bool TryStrToInt64(const String& S, Int64& Value) { return ParseInteger(S, 64, Value); }

Integer StrToInt(const String& S) {
  Integer v = 0;
  if (!TryStrToInt(S, v)) RaiseNotInteger(S);
  return v;
}

Int64 StrToInt64(const String& S) {
  Int64 v = 0;
  if (!TryStrToInt64(S, v)) RaiseNotInteger(S);
  return v;
}

Integer StrToIntDef(const String& S, Integer Default) {
  Integer v = 0;
  return TryStrToInt(S, v) ? v : Default;
}

Int64 StrToInt64Def(const String& S, Int64 Default) {
  Int64 v = 0;
  return TryStrToInt64(S, v) ? v : Default;
}

// ---- Booleans ------------------------------------------------------------------------

String BoolToStr(bool B, bool UseBoolStrs) {
  if (UseBoolStrs) return B ? QStringLiteral("True") : QStringLiteral("False");
  return B ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TryStrToBool(const String& S, bool& Value) {
  const String t = Trim(S);
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    Value = true;
    return true;
  }
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    Value = false;
    return true;
  }
  Double d = 0;
  if (TryStrToFloat(t, d, TFormatSettings::Invariant())) {
    Value = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(const String& S) {
  bool v = false;
  if (!TryStrToBool(S, v)) throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(S));
  return v;
}

bool StrToBoolDef(const String& S, bool Default) {
  bool v = false;
  return TryStrToBool(S, v) ? v : Default;
}

// ---- Case and trimming -------------------------------------------------------------

QChar UpCase(QChar C) {
  const char16_t u = C.unicode();
  return (u >= 'a' && u <= 'z') ? QChar(static_cast<char16_t>(u - 32)) : C;
}

String UpperCase(const String& S) {
  String r = S;
  for (QChar& c : r) c = UpCase(c);
  return r;
}

String LowerCase(const String& S) {
  String r = S;
  for (QChar& c : r) {
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z') c = QChar(static_cast<char16_t>(u + 32));
  }
  return r;
}

String AnsiUpperCase(const String& S) { return S.toUpper(); }
String AnsiLowerCase(const String& S) { return S.toLower(); }

namespace {
bool IsTrimmed(QChar C) { return C.unicode() <= ' '; }
}  // namespace

String OneLineText(String Text) {
  for (QChar& c : Text)
    if (c == u'\n' || c == u'\r')
      c = QChar(0x21B5);
    else if (c.category() == QChar::Other_Control)
      c = QChar(0xFFFD);
  return Text;
}

String Trim(const String& S) {
  qsizetype a = 0;
  qsizetype b = S.size();
  while (a < b && IsTrimmed(S[a])) ++a;
  while (b > a && IsTrimmed(S[b - 1])) --b;
  return S.mid(a, b - a);
}

String TrimLeft(const String& S) {
  qsizetype a = 0;
  while (a < S.size() && IsTrimmed(S[a])) ++a;
  return S.mid(a);
}

String TrimRight(const String& S) {
  qsizetype b = S.size();
  while (b > 0 && IsTrimmed(S[b - 1])) --b;
  return S.left(b);
}

// ---- Comparisons ---------------------------------------------------------------------

int CompareStr(const String& A, const String& B) { return QString::compare(A, B, Qt::CaseSensitive); }

int CompareText(const String& A, const String& B) {
  const qsizetype n = std::min(A.size(), B.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int a = UpCase(A[i]).unicode();
    const int b = UpCase(B[i]).unicode();
    if (a != b) return a - b;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

bool SameStr(const String& A, const String& B) { return A == B; }
bool SameText(const String& A, const String& B) { return CompareText(A, B) == 0; }

int AnsiCompareStr(const String& A, const String& B) {
  const int r = QString::localeAwareCompare(A, B);
  return r != 0 ? r : QString::compare(A, B, Qt::CaseSensitive);
}

int AnsiCompareText(const String& A, const String& B) {
  const String a = A.toCaseFolded();
  const String b = B.toCaseFolded();
  const int r = QString::localeAwareCompare(a, b);
  return r != 0 ? r : QString::compare(a, b, Qt::CaseSensitive);
}

bool AnsiSameText(const String& A, const String& B) { return QString::compare(A, B, Qt::CaseInsensitive) == 0; }
bool AnsiSameStr(const String& A, const String& B) { return A == B; }

// ---- 1-based text editing --------------------------------------------------------------

String Copy(const String& S, int Index, int Count) {
  if (Count <= 0) return String();
  const qsizetype start = Index < 1 ? 0 : static_cast<qsizetype>(Index) - 1;
  if (start >= S.size()) return String();
  return S.mid(start, std::min<qsizetype>(Count, S.size() - start));
}

String Copy(const String& S, int Index) { return Copy(S, Index, std::numeric_limits<int>::max()); }

int Pos(const String& SubStr, const String& S, int Offset) {
  if (SubStr.isEmpty() || Offset < 1 || Offset > S.size()) return 0;
  const qsizetype at = S.indexOf(SubStr, static_cast<qsizetype>(Offset) - 1, Qt::CaseSensitive);
  return at < 0 ? 0 : static_cast<int>(at + 1);
}

int AnsiPos(const String& SubStr, const String& S) { return Pos(SubStr, S, 1); }

void Delete(String& S, int Index, int Count) {
  if (Index < 1 || Index > S.size() || Count <= 0) return;
  const qsizetype start = static_cast<qsizetype>(Index) - 1;
  S.remove(start, std::min<qsizetype>(Count, S.size() - start));
}

void Insert(const String& Source, String& S, int Index) {
  qsizetype at = Index < 1 ? 0 : static_cast<qsizetype>(Index) - 1;
  if (at > S.size()) at = S.size();
  S.insert(at, Source);
}

int LastDelimiter(const String& Delimiters, const String& S) {
  for (qsizetype i = S.size(); i > 0; --i) {
    if (Delimiters.contains(S[i - 1])) return static_cast<int>(i);
  }
  return 0;
}

String LeftStr(const String& S, int Count) { return Count <= 0 ? String() : S.left(Count); }
String RightStr(const String& S, int Count) { return Count <= 0 ? String() : S.right(Count); }
String StringOfChar(QChar C, int Count) { return Count <= 0 ? String() : String(Count, C); }

bool StartsStr(const String& SubText, const String& Text) { return Text.startsWith(SubText, Qt::CaseSensitive); }
bool EndsStr(const String& SubText, const String& Text) { return Text.endsWith(SubText, Qt::CaseSensitive); }
bool ContainsStr(const String& Text, const String& SubText) { return Text.contains(SubText, Qt::CaseSensitive); }
bool StartsText(const String& SubText, const String& Text) { return Text.startsWith(SubText, Qt::CaseInsensitive); }
bool EndsText(const String& SubText, const String& Text) { return Text.endsWith(SubText, Qt::CaseInsensitive); }
bool ContainsText(const String& Text, const String& SubText) { return Text.contains(SubText, Qt::CaseInsensitive); }

String StringReplace(const String& S, const String& OldPattern, const String& NewPattern, TReplaceFlags Flags) {
  if (OldPattern.isEmpty()) return S;
  const Qt::CaseSensitivity cs = (Flags & rfIgnoreCase) != 0 ? Qt::CaseInsensitive : Qt::CaseSensitive;
  String result;
  qsizetype from = 0;
  while (true) {
    const qsizetype at = S.indexOf(OldPattern, from, cs);
    if (at < 0) break;
    result += QStringView(S).mid(from, at - from);
    result += NewPattern;
    from = at + OldPattern.size();
    if ((Flags & rfReplaceAll) == 0) break;
  }
  result += QStringView(S).mid(from);
  return result;
}

String AnsiQuotedStr(const String& S, QChar Quote) {
  String r;
  r.reserve(S.size() + 2);
  r += Quote;
  for (const QChar c : S) {
    r += c;
    if (c == Quote) r += Quote;
  }
  r += Quote;
  return r;
}

String QuotedStr(const String& S) { return AnsiQuotedStr(S, QLatin1Char('\'')); }

String AnsiExtractQuotedStr(const String& S, qsizetype& Start, QChar Quote) {
  if (Start < 0 || Start >= S.size() || S[Start] != Quote) return String();
  String r;
  qsizetype i = Start + 1;
  while (i < S.size()) {
    if (S[i] == Quote) {
      if (i + 1 < S.size() && S[i + 1] == Quote) {
        r += Quote;
        i += 2;
        continue;
      }
      ++i;  // the closing quote
      Start = i;
      return r;
    }
    r += S[i++];
  }
  Start = S.size();  // no closing quote: the rest is the text
  return r;
}

String AnsiDequotedStr(const String& S, QChar Quote) {
  qsizetype start = 0;
  const String r = AnsiExtractQuotedStr(S, start, Quote);
  if (start == 0 || (r.isEmpty() && start < 2)) return S;
  return r;
}

// ---- File names ---------------------------------------------------------------------------

String ExtractFileExt(const String& FileName) {
  const int i = LastDelimiter(QStringLiteral("/."), FileName);
  if (i > 0 && FileName[i - 1] == QLatin1Char('.')) return Copy(FileName, i);
  return String();
}

String ExtractFileName(const String& FileName) {
  return Copy(FileName, LastDelimiter(QString(PathDelim), FileName) + 1);
}

String ExtractFilePath(const String& FileName) {
  return Copy(FileName, 1, LastDelimiter(QString(PathDelim), FileName));
}

String ExtractFileDir(const String& FileName) {
  int i = LastDelimiter(QString(PathDelim), FileName);
  if (i > 1 && FileName[i - 1] == PathDelim && FileName[i - 2] != PathDelim) --i;
  return Copy(FileName, 1, i);
}

String ChangeFileExt(const String& FileName, const String& Extension) {
  int i = LastDelimiter(QStringLiteral("/."), FileName);
  if (i == 0 || FileName[i - 1] != QLatin1Char('.')) i = static_cast<int>(FileName.size()) + 1;
  return Copy(FileName, 1, i - 1) + Extension;
}

String ChangeFilePath(const String& FileName, const String& Path) {
  return IncludeTrailingPathDelimiter(Path) + ExtractFileName(FileName);
}

String IncludeTrailingPathDelimiter(const String& S) {
  if (S.endsWith(PathDelim)) return S;
  return S + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& S) {
  if (S.size() > 1 && S.endsWith(PathDelim)) return S.left(S.size() - 1);
  return S;
}

String ExpandFileName(const String& FileName) {
  if (FileName.isEmpty()) return String();
  return QDir::cleanPath(QDir::current().absoluteFilePath(FileName));
}

bool FileExists(const String& FileName) {
  if (FileName.isEmpty()) return false;
  struct stat st {};
  return ::stat(QFile::encodeName(FileName).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& Directory) {
  if (Directory.isEmpty()) return false;
  struct stat st {};
  return ::stat(QFile::encodeName(Directory).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const String& Dir) {
  if (Dir.isEmpty()) return false;
  if (DirectoryExists(Dir)) return true;
  return QDir().mkpath(Dir) && DirectoryExists(Dir);
}

bool CreateDir(const String& Dir) {
  return !Dir.isEmpty() && ::mkdir(QFile::encodeName(Dir).constData(), 0777) == 0;
}

bool RemoveDir(const String& Dir) { return !Dir.isEmpty() && ::rmdir(QFile::encodeName(Dir).constData()) == 0; }

bool DeleteFile(const String& FileName) {
  if (FileName.isEmpty()) return false;
  const QByteArray path = QFile::encodeName(FileName);
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.constData()) == 0;
}

bool RenameFile(const String& OldName, const String& NewName) {
  if (OldName.isEmpty() || NewName.isEmpty()) return false;
  return RenameNoReplace(OldName, NewName);
}

String GetCurrentDir() { return QDir::currentPath(); }

bool FileAge(const String& FileName, TDateTime& FileDateTime) {
  const QFileInfo info(FileName);
  if (FileName.isEmpty() || !info.exists()) return false;
  FileDateTime = QDateTimeToDateTime(info.lastModified());
  return true;
}
