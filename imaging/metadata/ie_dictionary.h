// A string-keyed dictionary of texts, integers, doubles, Booleans, nested
// dictionaries and lists, with a JSON dump and a JSON parser. The parameter
// record keeps one for further metadata (the parsed XMP under "XMP") and every
// frame record may own one; both streams store it as its JSON text.
//
// Keys are case-sensitive and keep their insertion order; inserting an
// existing key replaces its value in place. Values are copied deeply: a
// dictionary owns everything it holds.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

class TIEDictionary;
class TIEDictionaryValue;
using TIEDictionaryList = std::vector<TIEDictionaryValue>;

enum class TIEDictionaryValueKind : uint8_t { String, Integer, Double, Boolean, Dictionary, List };

class TIEDictionaryValue {
 public:
  // An empty text.
  TIEDictionaryValue();
  ~TIEDictionaryValue();
  TIEDictionaryValue(const TIEDictionaryValue& Other);
  TIEDictionaryValue& operator=(const TIEDictionaryValue& Other);
  TIEDictionaryValue(TIEDictionaryValue&&) noexcept;
  TIEDictionaryValue& operator=(TIEDictionaryValue&&) noexcept;

  static TIEDictionaryValue MakeString(const String& Value);
  static TIEDictionaryValue MakeInteger(int64_t Value);
  static TIEDictionaryValue MakeDouble(double Value);
  static TIEDictionaryValue MakeBoolean(bool Value);
  // Null stands for an empty dictionary.
  static TIEDictionaryValue MakeDictionary(std::unique_ptr<TIEDictionary> Value);
  static TIEDictionaryValue MakeList(TIEDictionaryList Value);

  TIEDictionaryValueKind Kind() const;
  // The value in the asked form; Default when it is of another kind (an
  // integer reads as a double, too).
  String AsString(const String& Default = {}) const;
  int64_t AsInteger(int64_t Default = 0) const;
  double AsDouble(double Default = 0) const;
  bool AsBoolean(bool Default = false) const;
  // Null when the value is not of that kind.
  TIEDictionary* AsDictionary();
  const TIEDictionary* AsDictionary() const;
  TIEDictionaryList* AsList();
  const TIEDictionaryList* AsList() const;

  friend bool operator==(const TIEDictionaryValue& A, const TIEDictionaryValue& B);

 private:
  using TStorage = std::variant<String, int64_t, double, bool, std::unique_ptr<TIEDictionary>,
                                std::unique_ptr<TIEDictionaryList>>;
  explicit TIEDictionaryValue(TStorage Storage);
  TStorage fValue;
};

class TIEDictionary {
 public:
  TIEDictionary() = default;
  TIEDictionary(const TIEDictionary& Other) = default;
  TIEDictionary& operator=(const TIEDictionary& Other) = default;
  TIEDictionary(TIEDictionary&&) noexcept = default;
  TIEDictionary& operator=(TIEDictionary&&) noexcept = default;
  ~TIEDictionary() = default;

  int32_t Count() const { return int32_t(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  void Clear() { fItems.clear(); }
  // Makes this dictionary a deep copy of Source.
  void Assign(const TIEDictionary& Source) { *this = Source; }

  // Keys in insertion order.
  std::vector<String> Keys() const;

  // With Recursive the nested dictionaries (also those inside lists) are
  // searched depth-first after this level.
  bool Exists(const String& Key, bool Recursive = false) const { return Get(Key, Recursive) != nullptr; }
  const TIEDictionaryValue* Get(const String& Key, bool Recursive = false) const;
  TIEDictionaryValue* Get(const String& Key, bool Recursive = false);
  // The value in the asked form, or Default when the key is absent or of another kind.
  String GetString(const String& Key, const String& Default = {}) const;
  int64_t GetInteger(const String& Key, int64_t Default = 0) const;
  double GetDouble(const String& Key, double Default = 0) const;
  bool GetBoolean(const String& Key, bool Default = false) const;
  // Null when the key is absent or holds no dictionary (no list).
  TIEDictionary* GetDictionary(const String& Key, bool Recursive = false);
  const TIEDictionary* GetDictionary(const String& Key, bool Recursive = false) const;
  TIEDictionaryList* GetList(const String& Key);

  void Insert(const String& Key, TIEDictionaryValue Value);
  void InsertString(const String& Key, const String& Value) { Insert(Key, TIEDictionaryValue::MakeString(Value)); }
  void InsertInteger(const String& Key, int64_t Value) { Insert(Key, TIEDictionaryValue::MakeInteger(Value)); }
  void InsertDouble(const String& Key, double Value) { Insert(Key, TIEDictionaryValue::MakeDouble(Value)); }
  void InsertBoolean(const String& Key, bool Value) { Insert(Key, TIEDictionaryValue::MakeBoolean(Value)); }
  // Takes ownership; returns the dictionary now held under Key.
  TIEDictionary* InsertDictionary(const String& Key, std::unique_ptr<TIEDictionary> Value);
  void InsertList(const String& Key, TIEDictionaryList Value) { Insert(Key, TIEDictionaryValue::MakeList(std::move(Value))); }
  // False when the key was absent.
  bool Remove(const String& Key);

  // Compact JSON text of the whole dictionary, keys in their order. Integral
  // doubles keep a ".0" so that they read back as doubles; values that JSON
  // cannot hold (non-finite doubles) are written as null.
  String DumpJSON() const;
  // Replaces the content by a JSON object's (strict JSON). False, and the
  // dictionary left empty, when the text is not one JSON object or nests
  // deeper than 512 levels. Nulls are dropped; a repeated key keeps its last
  // value; numbers without fraction or exponent that fit 64 bits are integers.
  bool ParseJSON(const String& Text);

  friend bool operator==(const TIEDictionary& A, const TIEDictionary& B) { return A.fItems == B.fItems; }

 private:
  friend class TIEDictionaryJSON;  // the JSON writer and reader
  std::vector<std::pair<String, TIEDictionaryValue>> fItems;
};
