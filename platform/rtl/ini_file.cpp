// INI documents: parsing that keeps every line, case-insensitive lookup,
// and writing through the safe-save helper.
#include "platform/rtl/ini_file.h"

#include "platform/rtl/safe_save.h"
#include "platform/rtl/sysutils.h"

#include <QByteArray>
#include <QFile>
#include <QObject>

#include <cerrno>
#include <ctime>
#include <functional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A settings file is a few kilobytes; anything past this is not read (a
// megabyte of empty lines already takes tens of megabytes to hold).
constexpr int64_t kMaxIniFileSize = 1024 * 1024;
// A file changed this recently is compared by content, not by time stamp.
constexpr int64_t kRecentSeconds = 2;

bool SameIdent(const String& A, const String& B) { return QString::compare(A, B, Qt::CaseInsensitive) == 0; }

// Line breaks in a written name or value would start new lines in the file.
String OneLine(const String& S) {
  String r = S;
  for (QChar& c : r) {
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  }
  return r;
}

std::vector<String> SplitLines(const String& Text) {
  std::vector<String> lines;
  const qsizetype n = Text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = Text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines.push_back(Text.mid(start, i - start));
      if (c == QLatin1Char('\r') && i + 1 < n && Text[i + 1] == QLatin1Char('\n')) ++i;
      start = i + 1;
    }
  }
  if (start < n) lines.push_back(Text.mid(start));
  return lines;
}

enum class TReadResult { Read, Missing, Unreadable, TooLarge };

TReadResult ReadWholeFile(const String& FileName, std::vector<uint8_t>& Bytes) {
  const QByteArray path = QFile::encodeName(FileName);
  if (path.isEmpty()) return TReadResult::Missing;
  // O_NONBLOCK: a FIFO under the settings name must not block the opening.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? TReadResult::Missing : TReadResult::Unreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return TReadResult::Unreadable;
  }
  if (st.st_size > kMaxIniFileSize) {
    ::close(fd);
    return TReadResult::TooLarge;
  }
  Bytes.clear();
  uint8_t buffer[16384];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return TReadResult::Unreadable;
    }
    if (n == 0) break;
    Bytes.insert(Bytes.end(), buffer, buffer + n);
    if (static_cast<int64_t>(Bytes.size()) > kMaxIniFileSize) {  // grew while we read
      ::close(fd);
      return TReadResult::TooLarge;
    }
  }
  ::close(fd);
  return TReadResult::Read;
}

}  // namespace

// ---- The document ---------------------------------------------------------------

// One physical line. Entries keep their original text until they change, so
// an untouched file is written back byte for byte (apart from the encoding).
struct TIniLine {
  String Raw;
  String Key;
  String Value;
  bool IsEntry = false;
  bool Dirty = false;
  String Text() const { return (IsEntry && Dirty) ? Key + QLatin1Char('=') + Value : Raw; }
};

// One [section] block, or the lines before the first one (no header).
struct TIniSection {
  String Name;
  bool HasHeader = false;
  String HeaderRaw;
  std::vector<TIniLine> Lines;
};

class TIniDocument {
 public:
  TIniDocument() { Clear(); }

  void Clear() {
    fSections.clear();
    fSections.emplace_back();  // the preamble
    fModified = false;
  }

  void Parse(const String& Text) {
    Clear();
    for (const String& line : SplitLines(Text)) {
      const String t = Trim(line);
      if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
          TIniSection s;
          s.Name = Trim(t.mid(1, close - 1));
          s.HasHeader = true;
          s.HeaderRaw = line;
          fSections.push_back(std::move(s));
          continue;
        }
      }
      TIniLine l;
      l.Raw = line;
      // Key lines before the first section, comments and lines without '='
      // (or with nothing before it) are kept but mean nothing.
      const qsizetype eq = t.indexOf(QLatin1Char('='));
      if (fSections.size() > 1 && !t.startsWith(QLatin1Char(';')) && eq > 0) {
        l.Key = Trim(t.left(eq));
        l.Value = Trim(t.mid(eq + 1));
        l.IsEntry = !l.Key.isEmpty();
      }
      fSections.back().Lines.push_back(std::move(l));
    }
    fModified = false;
  }

  String Serialize() const {
    String out;
    for (const TIniSection& s : fSections) {
      if (s.HasHeader) {
        out += s.HeaderRaw.isEmpty() ? QLatin1Char('[') + s.Name + QLatin1Char(']') : s.HeaderRaw;
        out += sLineBreak;
      }
      for (const TIniLine& l : s.Lines) {
        out += l.Text();
        out += sLineBreak;
      }
    }
    return out;
  }

  const TIniLine* Find(const String& Section, const String& Ident) const {
    return const_cast<TIniDocument*>(this)->FindEntry(Section, Ident);
  }

  // The first entry of that key in any block of that section.
  TIniLine* FindEntry(const String& Section, const String& Ident) {
    const String section = Trim(Section);
    const String key = Trim(Ident);
    for (TIniSection& s : fSections) {
      if (!s.HasHeader || !SameIdent(s.Name, section)) continue;
      for (TIniLine& l : s.Lines) {
        if (l.IsEntry && SameIdent(l.Key, key)) return &l;
      }
    }
    return nullptr;
  }

  void Write(const String& SectionName, const String& Ident, const String& Value) {
    const String section = Trim(OneLine(SectionName));
    const String key = Trim(OneLine(Ident));
    const String value = OneLine(Value);
    if (TIniLine* line = FindEntry(section, key)) {
      if (line->Value == value) return;  // unchanged: the original line stays as it was
      line->Value = value;
      line->Dirty = true;
      fModified = true;
      return;
    }
    TIniSection* target = nullptr;
    for (TIniSection& s : fSections) {
      if (s.HasHeader && SameIdent(s.Name, section)) {
        target = &s;
        break;
      }
    }
    if (target == nullptr) target = AppendSection(section);
    // After the last line that is not blank, so a blank line before the next
    // section stays where it is.
    size_t at = target->Lines.size();
    while (at > 0 && !target->Lines[at - 1].IsEntry && Trim(target->Lines[at - 1].Raw).isEmpty()) --at;
    TIniLine l;
    l.Key = key;
    l.Value = value;
    l.IsEntry = true;
    l.Dirty = true;
    target->Lines.insert(target->Lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    fModified = true;
  }

  QStringList Keys(const String& SectionName) const {
    const String Section = Trim(SectionName);
    QStringList keys;
    for (const TIniSection& s : fSections) {
      if (!s.HasHeader || !SameIdent(s.Name, Section)) continue;
      for (const TIniLine& l : s.Lines) {
        if (l.IsEntry && !keys.contains(l.Key, Qt::CaseInsensitive)) keys.append(l.Key);
      }
    }
    return keys;
  }

  QStringList SectionNames() const {
    QStringList names;
    for (const TIniSection& s : fSections) {
      if (s.HasHeader && !names.contains(s.Name, Qt::CaseInsensitive)) names.append(s.Name);
    }
    return names;
  }

  bool HasSection(const String& SectionName) const {
    const String Section = Trim(SectionName);
    for (const TIniSection& s : fSections) {
      if (s.HasHeader && SameIdent(s.Name, Section)) return true;
    }
    return false;
  }

  void EraseSection(const String& SectionName) {
    const String Section = Trim(SectionName);
    for (size_t i = fSections.size(); i-- > 1;) {
      if (fSections[i].HasHeader && SameIdent(fSections[i].Name, Section)) {
        fSections.erase(fSections.begin() + static_cast<std::ptrdiff_t>(i));
        fModified = true;
      }
    }
  }

  void DeleteKey(const String& SectionName, const String& Ident) {
    const String Section = Trim(SectionName);
    const String key = Trim(Ident);
    for (TIniSection& s : fSections) {
      if (!s.HasHeader || !SameIdent(s.Name, Section)) continue;
      const auto before = s.Lines.size();
      std::erase_if(s.Lines, [&](const TIniLine& l) { return l.IsEntry && SameIdent(l.Key, key); });
      if (s.Lines.size() != before) fModified = true;
    }
  }

  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }

 private:
  TIniSection* AppendSection(const String& Name) {
    // A blank line between the last section and the new one.
    const TIniSection& last = fSections.back();
    const bool empty = fSections.size() == 1 && last.Lines.empty();
    if (!empty) {
      const bool endsBlank = !last.Lines.empty() && !last.Lines.back().IsEntry && Trim(last.Lines.back().Raw).isEmpty();
      if (!endsBlank) fSections.back().Lines.push_back(TIniLine{});
    }
    TIniSection s;
    s.Name = Name;
    s.HasHeader = true;
    fSections.push_back(std::move(s));
    return &fSections.back();
  }

  std::vector<TIniSection> fSections;
  bool fModified = false;
};

// ---- TCustomIniFile -------------------------------------------------------------------

Integer TCustomIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
  return StrToIntDef(ReadString(Section, Ident, String()), Default);
}

void TCustomIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

Int64 TCustomIniFile::ReadInt64(const String& Section, const String& Ident, Int64 Default) {
  return StrToInt64Def(ReadString(Section, Ident, String()), Default);
}

void TCustomIniFile::WriteInt64(const String& Section, const String& Ident, Int64 Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  const String s = ReadString(Section, Ident, String());
  if (SameText(s, QStringLiteral("TRUE"))) return true;
  if (SameText(s, QStringLiteral("FALSE"))) return false;
  Int64 n = 0;
  return TryStrToInt64(s, n) ? n != 0 : Default;
}

void TCustomIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

Double TCustomIniFile::ReadFloat(const String& Section, const String& Ident, Double Default) {
  const String s = ReadString(Section, Ident, String());
  TFormatSettings settings = TFormatSettings::Invariant();
  Double v = 0;
  if (TryStrToFloat(s, v, settings)) return v;
  settings.DecimalSeparator = QLatin1Char(',');
  return TryStrToFloat(s, v, settings) ? v : Default;
}

void TCustomIniFile::WriteFloat(const String& Section, const String& Ident, Double Value) {
  WriteString(Section, Ident, FloatToStr(Value, TFormatSettings::Invariant()));
}

// ---- TMemIniFile ----------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const String& FileName, TEncoding Encoding)
    : TCustomIniFile(FileName), fDocument(std::make_unique<TIniDocument>()), fEncoding(Encoding) {
  Load();
}

TMemIniFile::~TMemIniFile() {
  if (AutoSave && Modified()) {
    try {
      Save();
    } catch (...) {
      // A destructor reports nothing; the old file is still whole.
    }
  }
}

size_t TMemIniFile::HashBytes(const std::vector<uint8_t>& Bytes) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

void TMemIniFile::Load() {
  std::vector<uint8_t> bytes;
  const TReadResult result = ReadWholeFile(fFileName, bytes);
  fNotRead = result == TReadResult::TooLarge || result == TReadResult::Unreadable;
  fContentHash = result == TReadResult::Read ? HashBytes(bytes) : 0;
  if (result != TReadResult::Read) {
    fDocument->Clear();
    return;
  }
  fDocument->Parse(DecodeText(bytes.data(), bytes.size()));
}

void TMemIniFile::Save() {
  if (fNotRead) {
    throw EIniFileException(SaveFailureMessage(
        fFileName, QStringLiteral("the file could not be read, and writing it would lose the settings it holds")));
  }
  const TEncoding encoding = fEncoding == TEncoding::Detect ? TEncoding::Unicode : fEncoding;
  const std::vector<uint8_t> bytes = EncodeText(fDocument->Serialize(), encoding, true);
  // The save's own message names the reason: disk full, read-only,
  // permission denied, changed by another program.
  String error;
  if (!SafeSaveToFile(fFileName, bytes, &error)) throw EIniFileException(error);
  fContentHash = HashBytes(bytes);
  fDocument->SetModified(false);
}

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  const TIniLine* line = fDocument->Find(Section, Ident);
  return line != nullptr ? line->Value : Default;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  fDocument->Write(Section, Ident, Value);
}

namespace {
void Fill(TStrings* Strings, const QStringList& Lines) {
  if (Strings == nullptr) return;
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    Strings->AddStrings(Lines);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}
}  // namespace

void TMemIniFile::ReadSection(const String& Section, TStrings* Strings) { Fill(Strings, fDocument->Keys(Section)); }

void TMemIniFile::ReadSections(TStrings* Strings) { Fill(Strings, fDocument->SectionNames()); }

void TMemIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  QStringList lines;
  for (const String& key : fDocument->Keys(Section)) lines.append(key + QLatin1Char('=') + fDocument->Find(Section, key)->Value);
  Fill(Strings, lines);
}

bool TMemIniFile::SectionExists(const String& Section) { return fDocument->HasSection(Section); }

bool TMemIniFile::ValueExists(const String& Section, const String& Ident) { return fDocument->Find(Section, Ident) != nullptr; }

void TMemIniFile::EraseSection(const String& Section) { fDocument->EraseSection(Section); }

void TMemIniFile::DeleteKey(const String& Section, const String& Ident) { fDocument->DeleteKey(Section, Ident); }

void TMemIniFile::UpdateFile() { Save(); }

void TMemIniFile::Clear() {
  fDocument->Clear();
  fDocument->SetModified(true);
}

void TMemIniFile::GetStrings(TStrings* List) {
  if (List == nullptr) return;
  List->SetText(fDocument->Serialize());
}

void TMemIniFile::SetStrings(const TStrings* List) {
  fDocument->Parse(List != nullptr ? List->Text() : String());
  fDocument->SetModified(true);
}

void TMemIniFile::Rename(const String& FileName, bool Reload) {
  fFileName = FileName;
  fNotRead = false;
  if (Reload) Load();
}

bool TMemIniFile::Modified() const { return fDocument->Modified(); }

// ---- TIniFile -------------------------------------------------------------------------------

TIniFile::TIniFile(const String& FileName, TEncoding Encoding) : TMemIniFile(FileName, Encoding) {
  // The stamp is taken before the contents, so a change in between shows as
  // a change at the next access rather than being missed.
  fStamp = CurrentStamp();
  Load();
}

TIniFile::TStamp TIniFile::CurrentStamp() const {
  TStamp s;
  s.Valid = true;
  struct stat st {};
  if (::stat(QFile::encodeName(fFileName).constData(), &st) != 0) return s;
  s.Exists = true;
  s.Device = st.st_dev;
  s.Inode = st.st_ino;
  s.Size = st.st_size;
  s.MTimeSec = st.st_mtim.tv_sec;
  s.MTimeNSec = st.st_mtim.tv_nsec;
  return s;
}

void TIniFile::Refresh() {
  if (fUpdateCount > 0) return;  // pending writes are not thrown away
  const TStamp now = CurrentStamp();
  if (fStamp.Valid && now == fStamp) {
    // File times are kept at a few milliseconds' grain and inode numbers are
    // reused, so a file rewritten just now may look unchanged: compare the
    // bytes while the file is that young.
    const int64_t age = static_cast<int64_t>(std::time(nullptr)) - now.MTimeSec;
    if (!now.Exists || age > kRecentSeconds) return;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(fFileName, bytes) == TReadResult::Read && HashBytes(bytes) == ContentHash()) return;
  }
  Load();
  fStamp = now;
}

void TIniFile::Changed() {
  if (fUpdateCount > 0) {
    fPending = true;
    return;
  }
  if (!Modified()) return;
  try {
    Save();
  } catch (...) {
    fStamp = TStamp{};  // the next access reads the file again, undoing the change
    throw;
  }
  fStamp = CurrentStamp();
}

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  Refresh();
  return TMemIniFile::ReadString(Section, Ident, Default);
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  Refresh();
  TMemIniFile::WriteString(Section, Ident, Value);
  Changed();
}

void TIniFile::ReadSection(const String& Section, TStrings* Strings) {
  Refresh();
  TMemIniFile::ReadSection(Section, Strings);
}

void TIniFile::ReadSections(TStrings* Strings) {
  Refresh();
  TMemIniFile::ReadSections(Strings);
}

void TIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  Refresh();
  TMemIniFile::ReadSectionValues(Section, Strings);
}

bool TIniFile::SectionExists(const String& Section) {
  Refresh();
  return TMemIniFile::SectionExists(Section);
}

bool TIniFile::ValueExists(const String& Section, const String& Ident) {
  Refresh();
  return TMemIniFile::ValueExists(Section, Ident);
}

void TIniFile::EraseSection(const String& Section) {
  Refresh();
  TMemIniFile::EraseSection(Section);
  Changed();
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
  Refresh();
  TMemIniFile::DeleteKey(Section, Ident);
  Changed();
}

void TIniFile::UpdateFile() {
  if (fUpdateCount > 0) return;
  if (Modified()) Changed();
}

void TIniFile::BeginUpdate() {
  if (fUpdateCount == 0) Refresh();
  ++fUpdateCount;
}

void TIniFile::EndUpdate() {
  if (fUpdateCount == 0) return;
  if (--fUpdateCount > 0 || !fPending) return;
  fPending = false;
  Changed();
}

String IniTextProblem(const QByteArray& Bytes) {
  const String text = DecodeText(reinterpret_cast<const uint8_t*>(Bytes.constData()), size_t(Bytes.size()));
  if (text.contains(QChar(0)) || text.contains(QChar::ReplacementCharacter))
    return QObject::tr("it is not a text file");
  int number = 0;
  for (const String& raw : text.split(u'\n')) {
    ++number;
    const String line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) continue;
    if (line.indexOf(u'=') > 0) continue;
    return QObject::tr("line %1 is neither a [section] nor a key=value pair").arg(number);
  }
  return {};
}
