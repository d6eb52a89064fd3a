// Lists of text lines: the abstract TStrings (what list boxes, memos and
// combo boxes share) and TStringList, the list that holds its own lines.
//
// TStrings builds everything on a few primitives (Count, Get, Put, Insert,
// Delete, Clear, and the per-line object): the text forms (Text, CommaText,
// DelimitedText), name=value access, searching, and loading and saving in a
// chosen encoding. Saving to a file always goes through the safe-save helper,
// so a failed save leaves the old file.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/text_encoding.h"

#include <QChar>
#include <QStringList>

#include <functional>
#include <vector>

class TStrings : public TObject {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // ---- Primitives ----
  virtual int Count() const = 0;
  // Raise EListError "List index out of bounds (n)" outside 0..Count-1.
  virtual String Get(int Index) const = 0;
  virtual void Put(int Index, const String& S);
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* AObject);
  virtual void Insert(int Index, const String& S) = 0;
  virtual void InsertObject(int Index, const String& S, TObject* AObject);
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  // ---- Lines ----
  virtual int Add(const String& S);
  virtual int AddObject(const String& S, TObject* AObject);
  void Append(const String& S) { Add(S); }
  void AddStrings(const TStrings& Strings);
  void AddStrings(const QStringList& Strings);
  // Copies lines, objects and the text settings of Source.
  virtual void Assign(const TStrings& Source);
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  // Same lines in the same order (compared exactly).
  bool Equals(const TStrings& Strings) const;

  String Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const String& S) { Put(Index, S); }
  String operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
  QStringList ToStringList() const;

  // Index of the first line equal to S (by CompareStrings), -1 when none.
  virtual int IndexOf(const String& S) const;
  int IndexOfObject(const TObject* AObject) const;

  // ---- Update bracket ----
  // Change notices wait until the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return fUpdateCount; }

  // ---- Text forms ----
  // Every line followed by LineBreak (the last one too unless
  // TrailingLineBreak is false); "" for an empty list.
  String Text() const;
  // Splits at CR LF, lone CR and lone LF; a final line break adds no line.
  virtual void SetText(const String& Value);
  // DelimitedText with ',' and '"', blanks separating too.
  String CommaText() const;
  void SetCommaText(const String& Value);
  // Lines joined by Delimiter. A line holding QuoteChar, Delimiter or (unless
  // StrictDelimiter) a blank or control character is quoted with QuoteChar,
  // inner quotes doubled; a list of one empty line gives two quote characters.
  String DelimitedText() const;
  // The reverse: quoted parts are unquoted; without StrictDelimiter blanks and
  // control characters also separate lines and are skipped around delimiters.
  void SetDelimitedText(const String& Value);

  // ---- name=value lines ----
  // The text before the first NameValueSeparator ("" when there is none).
  String Names(int Index) const;
  // The value of the first line whose name matches (by CompareStrings).
  String Values(const String& Name) const;
  // Sets or adds "Name=Value"; an empty Value deletes the line.
  void SetValues(const String& Name, const String& Value);
  // The text after the first separator ("" when there is none).
  String ValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const String& Value);
  int IndexOfName(const String& Name) const;

  // ---- Files and streams ----
  // Reads from the stream's position to its end. Detect: see DecodeText.
  virtual void LoadFromStream(TStream* Stream, TEncoding Encoding = TEncoding::Detect);
  // Raises EFOpenError when the file cannot be opened.
  virtual void LoadFromFile(const String& FileName, TEncoding Encoding = TEncoding::Detect);
  // Writes Text. Detect keeps the encoding the list was loaded in (with its
  // byte-order mark as it was), else DefaultEncoding. A given encoding with
  // a mark writes it when WriteBOM is true.
  virtual void SaveToStream(TStream* Stream, TEncoding Encoding = TEncoding::Detect) const;
  // Atomic replacement; raises EFCreateError / EWriteError on failure, the
  // old file then unchanged.
  virtual void SaveToFile(const String& FileName, TEncoding Encoding = TEncoding::Detect) const;
  // The encoding of the last load (DefaultEncoding before any).
  TEncoding Encoding() const { return fEncoding; }

  // ---- Settings (plain fields) ----
  QChar Delimiter = QChar(u',');
  QChar QuoteChar = QChar(u'"');
  QChar NameValueSeparator = QChar(u'=');
  bool StrictDelimiter = false;
  String LineBreak = QStringLiteral("\r\n");
  bool TrailingLineBreak = true;
  bool WriteBOM = true;
  TEncoding DefaultEncoding = TEncoding::Default;

 protected:
  // Compares two lines for searching; the base list ignores case.
  virtual int CompareStrings(const String& S1, const String& S2) const;
  // Called as the outermost bracket opens (true) and closes (false).
  virtual void SetUpdateState(bool Updating);
  // True when lines go to their sorted place and cannot be replaced in place.
  virtual bool KeepsSortOrder() const { return false; }
  [[noreturn]] static void RaiseIndexError(int Index);

 private:
  std::vector<uint8_t> EncodedText(TEncoding Encoding) const;

  int fUpdateCount = 0;
  TEncoding fEncoding = TEncoding::Default;
  bool fLoadedWithBOM = false;
  bool fLoaded = false;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };
using enum TDuplicates;

class TStringList : public TStrings {
 public:
  TStringList() = default;
  // With OwnsObjects the list deletes the objects of lines it removes.
  explicit TStringList(bool OwnsObjects) : fOwnsObjects(OwnsObjects) {}
  ~TStringList() override;

  int Count() const override { return static_cast<int>(fItems.size()); }
  String Get(int Index) const override;
  // Raises EListError "Operation not allowed on sorted list" when Sorted.
  void Put(int Index, const String& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  // Raises EListError "Operation not allowed on sorted list" when Sorted.
  void Insert(int Index, const String& S) override;
  void InsertObject(int Index, const String& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  // Sorted: the line goes to its place; an equal line already there is
  // kept (dupIgnore, returning its index), added after it (dupAccept) or
  // refused with EListError "String list does not allow duplicates".
  int Add(const String& S) override;
  int AddObject(const String& S, TObject* AObject) override;
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;
  int IndexOf(const String& S) const override;

  // Binary search of a sorted list: true when S is there, Index at the first
  // equal line or where S would go.
  bool Find(const String& S, int& Index) const;
  // Stable sort by CompareStrings.
  virtual void Sort();
  // Compare gets the list and two line indices and answers <0, 0 or >0; the
  // lines do not move while it runs.
  using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const { return fSorted; }
  void SetSorted(bool Value);
  // Locale-aware comparison with (true) or without regard to case (the default).
  bool CaseSensitive() const { return fCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return fOwnsObjects; }
  void SetOwnsObjects(bool Value) { fOwnsObjects = Value; }

  TDuplicates Duplicates = dupIgnore;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  int CompareStrings(const String& S1, const String& S2) const override;
  void SetUpdateState(bool Updating) override;
  bool KeepsSortOrder() const override { return fSorted; }
  void Changing();
  void Changed();

 private:
  struct TItem {
    String Text;
    TObject* Object = nullptr;
  };
  void CheckIndex(int Index) const;
  void InsertItem(int Index, const String& S, TObject* AObject);
  void ReleaseObject(TObject* AObject);

  std::vector<TItem> fItems;
  bool fSorted = false;
  bool fCaseSensitive = false;
  bool fOwnsObjects = false;
};
