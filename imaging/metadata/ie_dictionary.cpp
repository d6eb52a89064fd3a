// Dictionary values, lookups, and the JSON text form, written and read here
// so that keys keep their order and integers stay apart from doubles.
#include "imaging/metadata/ie_dictionary.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

// ---- TIEDictionaryValue ----

TIEDictionaryValue::TIEDictionaryValue() : fValue(String()) {}
TIEDictionaryValue::TIEDictionaryValue(TStorage Storage) : fValue(std::move(Storage)) {}
TIEDictionaryValue::~TIEDictionaryValue() = default;
TIEDictionaryValue::TIEDictionaryValue(TIEDictionaryValue&&) noexcept = default;
TIEDictionaryValue& TIEDictionaryValue::operator=(TIEDictionaryValue&&) noexcept = default;

TIEDictionaryValue::TIEDictionaryValue(const TIEDictionaryValue& Other) : fValue(String()) { *this = Other; }

TIEDictionaryValue& TIEDictionaryValue::operator=(const TIEDictionaryValue& Other) {
  if (this == &Other) return *this;
  if (const auto* d = std::get_if<std::unique_ptr<TIEDictionary>>(&Other.fValue)) {
    fValue = std::make_unique<TIEDictionary>(**d);
  } else if (const auto* l = std::get_if<std::unique_ptr<TIEDictionaryList>>(&Other.fValue)) {
    fValue = std::make_unique<TIEDictionaryList>(**l);
  } else {
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_copy_constructible_v<T>) fValue = v;
        },
        Other.fValue);
  }
  return *this;
}

TIEDictionaryValue TIEDictionaryValue::MakeString(const String& Value) { return TIEDictionaryValue(TStorage(Value)); }
TIEDictionaryValue TIEDictionaryValue::MakeInteger(int64_t Value) { return TIEDictionaryValue(TStorage(Value)); }
TIEDictionaryValue TIEDictionaryValue::MakeDouble(double Value) { return TIEDictionaryValue(TStorage(Value)); }
TIEDictionaryValue TIEDictionaryValue::MakeBoolean(bool Value) { return TIEDictionaryValue(TStorage(Value)); }

TIEDictionaryValue TIEDictionaryValue::MakeDictionary(std::unique_ptr<TIEDictionary> Value) {
  if (!Value) Value = std::make_unique<TIEDictionary>();
  return TIEDictionaryValue(TStorage(std::move(Value)));
}

TIEDictionaryValue TIEDictionaryValue::MakeList(TIEDictionaryList Value) {
  return TIEDictionaryValue(TStorage(std::make_unique<TIEDictionaryList>(std::move(Value))));
}

TIEDictionaryValueKind TIEDictionaryValue::Kind() const { return TIEDictionaryValueKind(fValue.index()); }

String TIEDictionaryValue::AsString(const String& Default) const {
  const auto* v = std::get_if<String>(&fValue);
  return v ? *v : Default;
}

int64_t TIEDictionaryValue::AsInteger(int64_t Default) const {
  const auto* v = std::get_if<int64_t>(&fValue);
  return v ? *v : Default;
}

double TIEDictionaryValue::AsDouble(double Default) const {
  if (const auto* v = std::get_if<double>(&fValue)) return *v;
  if (const auto* v = std::get_if<int64_t>(&fValue)) return double(*v);
  return Default;
}

bool TIEDictionaryValue::AsBoolean(bool Default) const {
  const auto* v = std::get_if<bool>(&fValue);
  return v ? *v : Default;
}

TIEDictionary* TIEDictionaryValue::AsDictionary() {
  auto* v = std::get_if<std::unique_ptr<TIEDictionary>>(&fValue);
  return v ? v->get() : nullptr;
}
const TIEDictionary* TIEDictionaryValue::AsDictionary() const {
  const auto* v = std::get_if<std::unique_ptr<TIEDictionary>>(&fValue);
  return v ? v->get() : nullptr;
}
TIEDictionaryList* TIEDictionaryValue::AsList() {
  auto* v = std::get_if<std::unique_ptr<TIEDictionaryList>>(&fValue);
  return v ? v->get() : nullptr;
}
const TIEDictionaryList* TIEDictionaryValue::AsList() const {
  const auto* v = std::get_if<std::unique_ptr<TIEDictionaryList>>(&fValue);
  return v ? v->get() : nullptr;
}

bool operator==(const TIEDictionaryValue& A, const TIEDictionaryValue& B) {
  if (A.fValue.index() != B.fValue.index()) return false;
  if (const TIEDictionary* d = A.AsDictionary()) return *d == *B.AsDictionary();
  if (const TIEDictionaryList* l = A.AsList()) return *l == *B.AsList();
  if (const auto* d = std::get_if<double>(&A.fValue)) {
    const double o = std::get<double>(B.fValue);
    return *d == o || (std::isnan(*d) && std::isnan(o));
  }
  return A.fValue == B.fValue;
}

// ---- TIEDictionary ----

namespace {

// Depth-first through nested dictionaries, also those held in lists.
const TIEDictionaryValue* FindInValue(const TIEDictionaryValue& Value, const String& Key) {
  if (const TIEDictionary* d = Value.AsDictionary()) return d->Get(Key, true);
  if (const TIEDictionaryList* l = Value.AsList()) {
    for (const auto& item : *l)
      if (const auto* found = FindInValue(item, Key)) return found;
  }
  return nullptr;
}

}  // namespace

std::vector<String> TIEDictionary::Keys() const {
  std::vector<String> keys;
  keys.reserve(fItems.size());
  for (const auto& item : fItems) keys.push_back(item.first);
  return keys;
}

const TIEDictionaryValue* TIEDictionary::Get(const String& Key, bool Recursive) const {
  for (const auto& item : fItems)
    if (item.first == Key) return &item.second;
  if (!Recursive) return nullptr;
  for (const auto& item : fItems)
    if (const auto* found = FindInValue(item.second, Key)) return found;
  return nullptr;
}

TIEDictionaryValue* TIEDictionary::Get(const String& Key, bool Recursive) {
  return const_cast<TIEDictionaryValue*>(std::as_const(*this).Get(Key, Recursive));
}

String TIEDictionary::GetString(const String& Key, const String& Default) const {
  const auto* v = Get(Key);
  return v ? v->AsString(Default) : Default;
}
int64_t TIEDictionary::GetInteger(const String& Key, int64_t Default) const {
  const auto* v = Get(Key);
  return v ? v->AsInteger(Default) : Default;
}
double TIEDictionary::GetDouble(const String& Key, double Default) const {
  const auto* v = Get(Key);
  return v ? v->AsDouble(Default) : Default;
}
bool TIEDictionary::GetBoolean(const String& Key, bool Default) const {
  const auto* v = Get(Key);
  return v ? v->AsBoolean(Default) : Default;
}

TIEDictionary* TIEDictionary::GetDictionary(const String& Key, bool Recursive) {
  auto* v = Get(Key, Recursive);
  return v ? v->AsDictionary() : nullptr;
}
const TIEDictionary* TIEDictionary::GetDictionary(const String& Key, bool Recursive) const {
  const auto* v = Get(Key, Recursive);
  return v ? v->AsDictionary() : nullptr;
}
TIEDictionaryList* TIEDictionary::GetList(const String& Key) {
  auto* v = Get(Key);
  return v ? v->AsList() : nullptr;
}

void TIEDictionary::Insert(const String& Key, TIEDictionaryValue Value) {
  for (auto& item : fItems) {
    if (item.first == Key) {
      item.second = std::move(Value);
      return;
    }
  }
  fItems.emplace_back(Key, std::move(Value));
}

TIEDictionary* TIEDictionary::InsertDictionary(const String& Key, std::unique_ptr<TIEDictionary> Value) {
  Insert(Key, TIEDictionaryValue::MakeDictionary(std::move(Value)));
  return GetDictionary(Key);
}

bool TIEDictionary::Remove(const String& Key) {
  for (auto it = fItems.begin(); it != fItems.end(); ++it) {
    if (it->first == Key) {
      fItems.erase(it);
      return true;
    }
  }
  return false;
}

// ---- JSON ----

class TIEDictionaryJSON {
 public:
  static std::vector<std::pair<String, TIEDictionaryValue>>& Items(TIEDictionary& Dict) { return Dict.fItems; }

  static void WriteString(String& Out, const String& Text) {
    Out += QLatin1Char('"');
    for (const QChar ch : Text) {
      const char16_t c = ch.unicode();
      switch (c) {
        case u'"': Out += QLatin1String("\\\""); break;
        case u'\\': Out += QLatin1String("\\\\"); break;
        case u'\b': Out += QLatin1String("\\b"); break;
        case u'\f': Out += QLatin1String("\\f"); break;
        case u'\n': Out += QLatin1String("\\n"); break;
        case u'\r': Out += QLatin1String("\\r"); break;
        case u'\t': Out += QLatin1String("\\t"); break;
        default:
          if (c < 0x20) {
            Out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
          } else {
            Out += ch;
          }
      }
    }
    Out += QLatin1Char('"');
  }

  static void WriteValue(String& Out, const TIEDictionaryValue& Value) {
    switch (Value.Kind()) {
      case TIEDictionaryValueKind::String:
        WriteString(Out, Value.AsString());
        break;
      case TIEDictionaryValueKind::Integer:
        Out += String::number(Value.AsInteger());
        break;
      case TIEDictionaryValueKind::Double: {
        const double d = Value.AsDouble();
        if (!std::isfinite(d)) {
          Out += QLatin1String("null");
          break;
        }
        String text = String::number(d, 'g', 17);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QLatin1String(".0");
        Out += text;
        break;
      }
      case TIEDictionaryValueKind::Boolean:
        Out += Value.AsBoolean() ? QLatin1String("true") : QLatin1String("false");
        break;
      case TIEDictionaryValueKind::Dictionary:
        WriteObject(Out, *Value.AsDictionary());
        break;
      case TIEDictionaryValueKind::List: {
        Out += QLatin1Char('[');
        bool first = true;
        for (const auto& item : *Value.AsList()) {
          if (!first) Out += QLatin1Char(',');
          first = false;
          WriteValue(Out, item);
        }
        Out += QLatin1Char(']');
        break;
      }
    }
  }

  static void WriteObject(String& Out, const TIEDictionary& Dict) {
    Out += QLatin1Char('{');
    bool first = true;
    for (const auto& item : Dict.fItems) {
      if (!first) Out += QLatin1Char(',');
      first = false;
      WriteString(Out, item.first);
      Out += QLatin1Char(':');
      WriteValue(Out, item.second);
    }
    Out += QLatin1Char('}');
  }

};

namespace {

// A strict JSON reader over UTF-16 text. Numbers written without fraction or
// exponent that fit 64 bits are integers, every other number a double.
// Nesting deeper than kMaxDepth is refused rather than followed.
class TJsonReader {
 public:
  explicit TJsonReader(const String& Text) : fText(Text.constData()), fEnd(Text.constData() + Text.size()) {}

  bool ReadDocument(TIEDictionary& Dict) {
    SkipBlanks();
    if (!Peek(u'{') || !ReadObject(Dict, 0)) return false;
    SkipBlanks();
    return fText == fEnd;
  }

 private:
  static constexpr int kMaxDepth = 512;

  bool Peek(char16_t c) const { return fText != fEnd && fText->unicode() == c; }
  bool Take(char16_t c) {
    if (!Peek(c)) return false;
    ++fText;
    return true;
  }
  void SkipBlanks() {
    while (fText != fEnd) {
      const char16_t c = fText->unicode();
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return;
      ++fText;
    }
  }
  bool TakeWord(const char* Word) {
    const QChar* p = fText;
    for (; *Word; ++Word, ++p)
      if (p == fEnd || p->unicode() != char16_t(*Word)) return false;
    fText = p;
    return true;
  }

  bool ReadObject(TIEDictionary& Dict, int Depth) {
    if (Depth >= kMaxDepth || !Take(u'{')) return false;
    QHash<String, size_t> seen;  // a repeated key replaces the earlier value
    SkipBlanks();
    if (Take(u'}')) return true;
    for (;;) {
      SkipBlanks();
      String key;
      if (!ReadString(key)) return false;
      SkipBlanks();
      if (!Take(u':')) return false;
      std::optional<TIEDictionaryValue> value;
      if (!ReadValue(value, Depth + 1)) return false;
      if (value) {
        auto& items = TIEDictionaryJSON::Items(Dict);
        const auto found = seen.constFind(key);
        if (found != seen.constEnd()) {
          items[*found].second = std::move(*value);
        } else {
          seen.insert(key, items.size());
          items.emplace_back(key, std::move(*value));
        }
      }
      SkipBlanks();
      if (Take(u'}')) return true;
      if (!Take(u',')) return false;
    }
  }

  bool ReadList(TIEDictionaryList& List, int Depth) {
    if (Depth >= kMaxDepth || !Take(u'[')) return false;
    SkipBlanks();
    if (Take(u']')) return true;
    for (;;) {
      std::optional<TIEDictionaryValue> value;
      if (!ReadValue(value, Depth + 1)) return false;
      if (value) List.push_back(std::move(*value));
      SkipBlanks();
      if (Take(u']')) return true;
      if (!Take(u',')) return false;
    }
  }

  // A null leaves Value empty.
  bool ReadValue(std::optional<TIEDictionaryValue>& Value, int Depth) {
    SkipBlanks();
    if (fText == fEnd) return false;
    switch (fText->unicode()) {
      case u'{': {
        auto dict = std::make_unique<TIEDictionary>();
        if (!ReadObject(*dict, Depth)) return false;
        Value = TIEDictionaryValue::MakeDictionary(std::move(dict));
        return true;
      }
      case u'[': {
        TIEDictionaryList list;
        if (!ReadList(list, Depth)) return false;
        Value = TIEDictionaryValue::MakeList(std::move(list));
        return true;
      }
      case u'"': {
        String text;
        if (!ReadString(text)) return false;
        Value = TIEDictionaryValue::MakeString(text);
        return true;
      }
      case u't':
        if (!TakeWord("true")) return false;
        Value = TIEDictionaryValue::MakeBoolean(true);
        return true;
      case u'f':
        if (!TakeWord("false")) return false;
        Value = TIEDictionaryValue::MakeBoolean(false);
        return true;
      case u'n':
        return TakeWord("null");
      default:
        return ReadNumber(Value);
    }
  }

  static int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }

  bool ReadString(String& Out) {
    if (!Take(u'"')) return false;
    Out.clear();
    while (fText != fEnd) {
      const char16_t c = (fText++)->unicode();
      if (c == u'"') return true;
      if (c < 0x20) return false;  // control characters must be escaped
      if (c != u'\\') {
        Out += QChar(c);
        continue;
      }
      if (fText == fEnd) return false;
      const char16_t e = (fText++)->unicode();
      switch (e) {
        case u'"': Out += QLatin1Char('"'); break;
        case u'\\': Out += QLatin1Char('\\'); break;
        case u'/': Out += QLatin1Char('/'); break;
        case u'b': Out += QLatin1Char('\b'); break;
        case u'f': Out += QLatin1Char('\f'); break;
        case u'n': Out += QLatin1Char('\n'); break;
        case u'r': Out += QLatin1Char('\r'); break;
        case u't': Out += QLatin1Char('\t'); break;
        case u'u': {
          if (fEnd - fText < 4) return false;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const int d = HexDigit((fText++)->unicode());
            if (d < 0) return false;
            code = code * 16 + unsigned(d);
          }
          Out += QChar(char16_t(code));  // surrogate pairs arrive as two escapes
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool ReadNumber(std::optional<TIEDictionaryValue>& Value) {
    std::string ascii;
    bool integral = true;
    auto digits = [&] {
      const size_t before = ascii.size();
      while (fText != fEnd && fText->unicode() >= u'0' && fText->unicode() <= u'9')
        ascii += char((fText++)->unicode());
      return ascii.size() > before;
    };
    if (Take(u'-')) ascii += '-';
    if (Peek(u'0')) {
      ascii += '0';
      ++fText;
    } else if (!digits()) {
      return false;
    }
    if (Take(u'.')) {
      integral = false;
      ascii += '.';
      if (!digits()) return false;
    }
    if (Peek(u'e') || Peek(u'E')) {
      integral = false;
      ascii += 'e';
      ++fText;
      if (Peek(u'+') || Peek(u'-')) ascii += char((fText++)->unicode());
      if (!digits()) return false;
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    if (integral) {
      int64_t n = 0;
      const auto [ptr, ec] = std::from_chars(first, last, n);
      if (ec == std::errc() && ptr == last) {
        Value = TIEDictionaryValue::MakeInteger(n);
        return true;
      }
    }
    // Locale-independent, unlike strtod; out-of-range values are refused.
    double d = 0;
    const auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || ptr != last) return false;
    Value = TIEDictionaryValue::MakeDouble(d);
    return true;
  }

  const QChar* fText;
  const QChar* fEnd;
};

}  // namespace

String TIEDictionary::DumpJSON() const {
  String out;
  TIEDictionaryJSON::WriteObject(out, *this);
  return out;
}

bool TIEDictionary::ParseJSON(const String& Text) {
  Clear();
  if (TJsonReader(Text).ReadDocument(*this)) return true;
  Clear();
  return false;
}
