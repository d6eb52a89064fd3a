// The application's INI storage: typed values by section and key over one
// settings file, shared with the other programs of the suite.
//
// Reads always see the file as it is on disk: another program (or another
// storage of this one) may have written it since. Writes reach the file at
// once, or, inside BeginUpdate / EndUpdate, together at the outermost
// EndUpdate; every write replaces the file atomically (temporary file,
// fsync, rename), so a reader never sees half a file and a failed write
// leaves the old one. A missing or unreadable file gives every default and
// is left alone until something is written.
//
// Files are UTF-16 LE with a byte-order mark and CR LF line ends; keys keep
// the order in which they were first written and match without regard to
// case. Booleans are "TRUE" / "FALSE". A string list gets a section of its
// own, "<section>\<name>", with "Count" and "Item0" .. "Item<n-1>".
#pragma once

#include "platform/rtl/ini_file.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/text_encoding.h"

#include <QObject>
#include <QStringList>

#include <memory>

class TStrings;

class TAppIniFileStorage : public QObject, public TObject {
  Q_OBJECT
 public:
  explicit TAppIniFileStorage(const String& FileName = String(), QObject* Owner = nullptr);
  ~TAppIniFileStorage() override;

  String FileName() const { return fFileName; }
  // Points the storage at another file (nothing is written to either).
  void SetFileName(const String& Value);
  // The section used when a call passes an empty one.
  String DefaultSection() const { return fDefaultSection; }
  void SetDefaultSection(const String& Value) { fDefaultSection = Value; }
  TEncoding Encoding() const { return fEncoding; }
  void SetEncoding(TEncoding Value);

  bool FileExists() const;

  String ReadString(const String& Section, const String& Key, const String& Default);
  Integer ReadInteger(const String& Section, const String& Key, Integer Default);
  bool ReadBoolean(const String& Section, const String& Key, bool Default);
  Double ReadFloat(const String& Section, const String& Key, Double Default);
  // The list stored under Name; Default when the file holds none.
  QStringList ReadStringList(const String& Section, const String& Name, const QStringList& Default = {});
  void ReadStringList(const String& Section, const String& Name, TStrings* List);
  bool ValueExists(const String& Section, const String& Key);

  // Each write answers whether it reached the file (true also inside an
  // update bracket, whose end writes); LastError says why one did not.
  bool WriteString(const String& Section, const String& Key, const String& Value);
  bool WriteInteger(const String& Section, const String& Key, Integer Value);
  bool WriteBoolean(const String& Section, const String& Key, bool Value);
  bool WriteFloat(const String& Section, const String& Key, Double Value);
  bool WriteStringList(const String& Section, const String& Name, const QStringList& Value);
  bool WriteStringList(const String& Section, const String& Name, const TStrings* Value);
  bool DeleteValue(const String& Section, const String& Key);
  bool EraseSection(const String& Section);

  // Brackets many writes into one file write; EndUpdate answers whether it
  // reached the file.
  void BeginUpdate();
  bool EndUpdate();
  // Closes every open update bracket (writing what it held) and answers
  // whether the file is complete on disk: the step before a settings file
  // is copied elsewhere. A storage destroyed with a bracket open writes it.
  bool Flush();
  // Empty while the last write succeeded.
  const String& LastError() const { return fLastError; }

 private:
  TIniFile& File();
  String SectionOf(const String& Section) const { return Section.isEmpty() ? fDefaultSection : Section; }
  static String ListSection(const String& Section, const String& Name) { return Section + u'\\' + Name; }
  template <class F>
  bool Write(F&& Step);

  String fFileName;
  String fDefaultSection;
  TEncoding fEncoding = TEncoding::Unicode;
  std::unique_ptr<TIniFile> fFile;
  int fUpdateCount = 0;
  String fLastError;
};
