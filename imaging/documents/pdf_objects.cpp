// Serialisation of the PDF object classes.
#include "imaging/documents/pdf_objects.h"

#include "imaging/pixel/temp_files.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <cerrno>
#include <charconv>
#include <cmath>

namespace {

// Bytes a name may not hold as they are: the white-space and delimiter
// characters of the syntax, the escape character itself, and anything
// outside the printable ASCII range.
bool NameByteNeedsEscape(uint8_t B) {
  if (B < 33 || B > 126) return true;
  switch (B) {
    case '#': case '/': case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '%':
      return true;
    default:
      return false;
  }
}

std::string Int(int64_t V) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, V);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string EscapePDFString(const std::string& Text) {
  std::string out;
  out.reserve(Text.size() + 8);
  for (const char c : Text) {
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string EscapePDFName(const std::string& Name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : Name) {
    const auto b = static_cast<uint8_t>(c);
    if (NameByteNeedsEscape(b)) {
      out += '#';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string PDFFixed2(double Value) {
  // A number a reader cannot parse would break the whole content stream.
  if (!std::isfinite(Value)) Value = 0;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 2);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

std::string PDFReal(double Value) {
  if (!std::isfinite(Value)) return "0";
  if (Value == std::trunc(Value) && std::fabs(Value) < 9.0e18) return Int(static_cast<int64_t>(Value));
  return PDFFixed2(Value);
}

void PDFPut(TStream* Stream, const std::string& Text) {
  if (!Text.empty()) Stream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

void TIEPDFRefObject::Write(TStream* Stream) {
  PDFPut(Stream, Int(ObjectNumber) + " " + Int(GenerationNumber) + " R");
}

void TIEPDFIntegerObject::Write(TStream* Stream) { PDFPut(Stream, Int(Value)); }

void TIEPDFRealObject::Write(TStream* Stream) { PDFPut(Stream, PDFReal(Value)); }

void TIEPDFBooleanObject::Write(TStream* Stream) { PDFPut(Stream, Value ? "true" : "false"); }

void TIEPDFStringObject::Write(TStream* Stream) {
  std::string text(1, '(');
  text += EscapePDFString(Value);
  text += ')';
  PDFPut(Stream, text);
}

void TIEPDFNameObject::Write(TStream* Stream) {
  std::string text(1, '/');
  text += EscapePDFName(Value);
  PDFPut(Stream, text);
}

TIEPDFArrayObject::~TIEPDFArrayObject() {
  for (TIEPDFObject* item : Items)
    if (item && !item->DontFree) delete item;
}

void TIEPDFArrayObject::Write(TStream* Stream) {
  PDFPut(Stream, "[");
  for (TIEPDFObject* item : Items) {
    item->Write(Stream);
    PDFPut(Stream, " ");
  }
  PDFPut(Stream, "]");
}

TIEPDFDictionaryObject::~TIEPDFDictionaryObject() {
  for (auto& [key, value] : Items)
    if (value && !value->DontFree) delete value;
}

void TIEPDFDictionaryObject::Add(const AnsiString& Key, TIEPDFObject* Value) { Items.emplace_back(Key, Value); }

void TIEPDFDictionaryObject::Insert0(const AnsiString& Key, TIEPDFObject* Value) {
  Items.insert(Items.begin(), {Key, Value});
}

void TIEPDFDictionaryObject::Replace(const AnsiString& Key, TIEPDFObject* Value) {
  for (auto& [key, value] : Items) {
    if (key != Key) continue;
    if (value && !value->DontFree) delete value;
    value = Value;
    return;
  }
  Add(Key, Value);
}

TIEPDFObject* TIEPDFDictionaryObject::Get(const AnsiString& Key) const {
  for (const auto& [key, value] : Items)
    if (key == Key) return value;
  return nullptr;
}

void TIEPDFDictionaryObject::Write(TStream* Stream) {
  PDFPut(Stream, "<< ");
  for (const auto& [key, value] : Items) {
    PDFPut(Stream, std::string("/") + key + " ");
    value->Write(Stream);
    PDFPut(Stream, "\n");
  }
  PDFPut(Stream, ">>");
}

TIEPDFStreamObject::TIEPDFStreamObject() { dict.Add("Length", new TIEPDFIntegerObject(0)); }

TIEPDFStreamObject::~TIEPDFStreamObject() = default;

void TIEPDFStreamObject::AddContent(const void* Data, size_t Length) {
  if (Length == 0) return;
  const auto* p = static_cast<const uint8_t*>(Data);
  databuf.insert(databuf.end(), p, p + Length);
}

std::unique_ptr<TIEPDFStreamObject> TIEPDFStreamObject::CreateCopy(const void* Data, size_t Length) {
  auto s = std::make_unique<TIEPDFStreamObject>();
  s->AddContent(Data, Length);
  return s;
}

int64_t TIEPDFStreamObject::DataLength() const {
  return cache ? cacheLength : static_cast<int64_t>(databuf.size());
}

void TIEPDFStreamObject::FlushToCache() {
  if (cache) return;
  // Unnamed, so that a killed save leaves no cache behind.
  auto file = TIETemporaryFileStream::CreateUnnamed();
  const auto size = static_cast<int64_t>(databuf.size());
  errno = 0;
  if (size > 0 && file->Write(databuf.data(), size) != size) {
    // The document cannot be written: its cache is where the disk is full.
    throw EWriteError(SaveFailureMessage(file->FileName(), SaveFailureReason(errno != 0 ? errno : EIO)));
  }
  cacheLength = static_cast<int64_t>(databuf.size());
  cache = std::move(file);
  std::vector<uint8_t>().swap(databuf);
}

void TIEPDFStreamObject::Write(TStream* Stream) {
  dict.Replace("Length", new TIEPDFIntegerObject(DataLength()));
  dict.Write(Stream);
  PDFPut(Stream, "\nstream\n");
  if (cache) {
    cache->SetPosition(0);
    if (Stream->CopyFrom(cache.get(), cacheLength) != cacheLength)
      throw EWriteError(QStringLiteral("Stream write error"));
  } else if (!databuf.empty()) {
    Stream->WriteBuffer(databuf.data(), static_cast<int64_t>(databuf.size()));
  }
  PDFPut(Stream, "\nendstream");
}
