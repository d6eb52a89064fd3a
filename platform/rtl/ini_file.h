// The suite's settings files: INI files with [sections] of key=value lines.
//
// Reading takes UTF-16 LE or BE with a byte-order mark, UTF-8 with or without
// one, or Windows-1252. Sections and keys match without regard to case and
// keep the case and order they were written in; comments (';' lines), blank
// lines and lines that are not understood are kept as they are when the file
// is written back, and never stop the reading. Writing gives UTF-16 LE with a
// byte-order mark and CR LF line ends (Encoding changes that), always through
// the safe-save helper: the old file stays whole when anything fails.
//
// TMemIniFile keeps its changes in memory until UpdateFile. TIniFile behaves
// like the platform's direct INI calls: every write reaches the file at once,
// and every read sees the file as it is on disk (it reloads when the file has
// changed). Both share one implementation.
//
// Values are trimmed of surrounding blanks when read, as the platform's INI
// reader does. Line breaks inside a written section name, key or value are
// turned into blanks so that a value can never inject lines into the file.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text_encoding.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Raised when a settings file cannot be written, with the save's message:
// `Cannot write file "<file>": <reason>`.
class EIniFileException : public Exception { using Exception::Exception; };

class TIniDocument;

// The common face of both INI classes.
class TCustomIniFile : public TObject {
 public:
  explicit TCustomIniFile(const String& FileName) : fFileName(FileName) {}
  const String& FileName() const { return fFileName; }

  virtual String ReadString(const String& Section, const String& Ident, const String& Default) = 0;
  virtual void WriteString(const String& Section, const String& Ident, const String& Value) = 0;
  // Decimal, or hexadecimal after "0x" or "$"; Default when absent or not a number.
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
  void WriteInteger(const String& Section, const String& Ident, Integer Value);
  Int64 ReadInt64(const String& Section, const String& Ident, Int64 Default);
  void WriteInt64(const String& Section, const String& Ident, Int64 Value);
  // "TRUE" / "FALSE" in any case, or a number (non-zero is true); else Default.
  bool ReadBool(const String& Section, const String& Ident, bool Default);
  // Writes "TRUE" or "FALSE".
  void WriteBool(const String& Section, const String& Ident, bool Value);
  // Takes '.' or ',' as the decimal separator, whatever the locale.
  Double ReadFloat(const String& Section, const String& Ident, Double Default);
  // Shortest decimal text with '.' as the separator.
  void WriteFloat(const String& Section, const String& Ident, Double Value);

  // The keys of Section, in file order (each once).
  virtual void ReadSection(const String& Section, TStrings* Strings) = 0;
  // The section names, in file order (each once).
  virtual void ReadSections(TStrings* Strings) = 0;
  // "key=value" for every key of Section.
  virtual void ReadSectionValues(const String& Section, TStrings* Strings) = 0;
  virtual bool SectionExists(const String& Section) = 0;
  virtual bool ValueExists(const String& Section, const String& Ident) = 0;
  virtual void EraseSection(const String& Section) = 0;
  virtual void DeleteKey(const String& Section, const String& Ident) = 0;
  // Writes the file (creating it when missing); raises EIniFileException.
  virtual void UpdateFile() = 0;

 protected:
  String fFileName;
};

class TMemIniFile : public TCustomIniFile {
 public:
  // Reads FileName now; a missing or unreadable file gives an empty one.
  explicit TMemIniFile(const String& FileName, TEncoding Encoding = TEncoding::Unicode);
  ~TMemIniFile() override;
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  void ReadSection(const String& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const String& Section, TStrings* Strings) override;
  bool SectionExists(const String& Section) override;
  bool ValueExists(const String& Section, const String& Ident) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  // Raises EIniFileException when the write fails, and also when the file
  // on disk could not be read (too large to be a settings file, or not
  // readable): it is then never replaced by what little was known of it.
  void UpdateFile() override;

  // Everything, and the file as lines.
  void Clear();
  void GetStrings(TStrings* List);
  void SetStrings(const TStrings* List);
  // Points at another file; reads it when Reload, else keeps the contents.
  void Rename(const String& FileName, bool Reload);

  TEncoding Encoding() const { return fEncoding; }
  void SetEncoding(TEncoding Value) { fEncoding = Value; }
  // Changed since it was read or written.
  bool Modified() const;
  // Writes a modified file when destroyed (errors are then ignored).
  bool AutoSave = false;

 protected:
  void Load();
  void Save();
  // Hash of the bytes last read or written, to tell a changed file from an
  // unchanged one when time stamps are too coarse.
  size_t ContentHash() const { return fContentHash; }
  static size_t HashBytes(const std::vector<uint8_t>& Bytes);

 private:
  std::unique_ptr<TIniDocument> fDocument;
  TEncoding fEncoding;
  bool fNotRead = false;  // the file exists but was not read: never overwrite it
  size_t fContentHash = 0;
};

class TIniFile : public TMemIniFile {
 public:
  explicit TIniFile(const String& FileName, TEncoding Encoding = TEncoding::Unicode);

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  void ReadSection(const String& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const String& Section, TStrings* Strings) override;
  bool SectionExists(const String& Section) override;
  bool ValueExists(const String& Section, const String& Ident) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  void UpdateFile() override;

  // Many writes in a row: the file is written once, at the outermost
  // EndUpdate (which raises EIniFileException when that write fails).
  void BeginUpdate();
  void EndUpdate();

 private:
  struct TStamp {
    bool Valid = false;
    bool Exists = false;
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0, MTimeSec = 0, MTimeNSec = 0;
    friend bool operator==(const TStamp&, const TStamp&) = default;
  };
  TStamp CurrentStamp() const;
  // Reloads when the file changed on disk since it was last read or written.
  void Refresh();
  // Writes after a change, unless an update bracket is open.
  void Changed();

  TStamp fStamp;
  int fUpdateCount = 0;
  bool fPending = false;
};

// Why Bytes are no INI file, or empty when they are one: text that decodes,
// and whose every non-blank line is a comment, a [section] or a key=value
// pair. The reader itself passes over such lines; a program that must not
// take a damaged settings file for its own checks this first.
String IniTextProblem(const QByteArray& Bytes);
