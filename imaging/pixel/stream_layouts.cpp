// Strings, string lists and fonts in the library's streams.
#include "imaging/pixel/stream_layouts.h"

#include "platform/graphics/font.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <climits>

namespace {

// Data is read in pieces of this size, so a count that promises more than
// the stream holds costs no more memory than what is really there.
constexpr int64_t kReadPiece = 16 * 1024;

[[noreturn]] void ThrowReadError() { throw EReadError(String::fromLatin1("Stream read error")); }
[[noreturn]] void ThrowWriteError() { throw EWriteError(String::fromLatin1("Stream write error")); }

int32_t ReadInt32(TStream* Stream) {
  uint8_t b[4];
  Stream->ReadBuffer(b, 4);
  return int32_t(TByteReader(b, 4).LE32At(0));
}

uint8_t ReadByte(TStream* Stream) {
  uint8_t b;
  Stream->ReadBuffer(&b, 1);
  return b;
}

void WriteByte(TStream* Stream, uint8_t Value) { Stream->WriteBuffer(&Value, 1); }

void WriteInt32(TStream* Stream, int32_t Value) {
  const uint32_t v = uint32_t(Value);
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  Stream->WriteBuffer(b, 4);
}

void WriteCount(TStream* Stream, int64_t Count) {
  if (Count < 0 || Count > INT32_MAX) ThrowWriteError();
  WriteInt32(Stream, int32_t(Count));
}

int32_t ReadCheckedCount(TStream* Stream) {
  const int32_t count = ReadInt32(Stream);
  if (count < 0) ThrowReadError();
  return count;
}

AnsiString ReadAnsiBytes(TStream* Stream) {
  const int64_t count = ReadCheckedCount(Stream);
  AnsiString s;
  for (int64_t done = 0; done < count;) {
    const int64_t piece = std::min(kReadPiece, count - done);
    s.resize(size_t(done + piece));
    Stream->ReadBuffer(s.data() + done, piece);
    done += piece;
  }
  return s;
}

String ReadUtf16Units(TStream* Stream) {
  const int64_t count = ReadCheckedCount(Stream);
  String s;
  uint8_t piece[kReadPiece];
  for (int64_t done = 0; done < count;) {
    const int64_t units = std::min(kReadPiece / 2, count - done);
    Stream->ReadBuffer(piece, units * 2);
    s.resize(qsizetype(done + units));
    QChar* out = s.data() + done;
    const TByteReader read(piece, size_t(units) * 2);
    for (int64_t i = 0; i < units; ++i) out[i] = QChar(char16_t(read.LE16At(size_t(i) * 2)));
    done += units;
  }
  return s;
}

void WriteUtf16Units(TStream* Stream, const String& S) {
  WriteCount(Stream, S.size());
  if (S.isEmpty()) return;
  std::vector<uint8_t> bytes(size_t(S.size()) * 2);
  for (qsizetype i = 0; i < S.size(); ++i) {
    const char16_t u = S[i].unicode();
    bytes[size_t(2 * i)] = uint8_t(u);
    bytes[size_t(2 * i + 1)] = uint8_t(u >> 8);
  }
  Stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

}  // namespace

void WriteAnsiStringToStream(TStream* Stream, const AnsiString& S) {
  WriteCount(Stream, int64_t(S.size()));
  if (!S.empty()) Stream->WriteBuffer(S.data(), int64_t(S.size()));
}

void ReadAnsiStringFromStream(TStream* Stream, AnsiString& S) {
  S.clear();
  S = ReadAnsiBytes(Stream);
}

AnsiString ReadAnsiStringFromStream(TStream* Stream) { return ReadAnsiBytes(Stream); }

void WriteUnicodeStringToStream(TStream* Stream, const String& S) { WriteUtf16Units(Stream, S); }

void ReadUnicodeStringFromStream(TStream* Stream, String& S) {
  S.clear();
  S = ReadUtf16Units(Stream);
}

String ReadUnicodeStringFromStream(TStream* Stream) { return ReadUtf16Units(Stream); }

void WriteWideStringToStream(TStream* Stream, const String& S) { WriteUtf16Units(Stream, S); }

void ReadWideStringFromStream(TStream* Stream, String& S) {
  S.clear();
  S = ReadUtf16Units(Stream);
}

String ReadWideStringFromStream(TStream* Stream) { return ReadUtf16Units(Stream); }

void WriteStringListToStream(TStream* Stream, const TStrings* List) {
  const int count = List->Count();
  WriteCount(Stream, count);
  for (int i = 0; i < count; ++i) WriteAnsiStringToStream(Stream, StringToAnsi(List->Get(i)));
}

void ReadStringListFromStream(TStream* Stream, TStrings* List) {
  List->Clear();
  const int32_t count = ReadCheckedCount(Stream);
  // Every item is read before any is added, so a failed read leaves no part
  // of the list behind; each item holds at least its 4-byte count, so a
  // lying count ends at the stream's end.
  std::vector<String> items;
  for (int32_t i = 0; i < count; ++i) items.push_back(AnsiToString(ReadAnsiBytes(Stream)));
  struct UpdateBracket {
    TStrings* list;
    ~UpdateBracket() { list->EndUpdate(); }
  } bracket{List};
  List->BeginUpdate();
  for (const String& item : items) List->Add(item);
}

void SaveFontToStream(TStream* Stream, const TFont* Font) {
  WriteUtf16Units(Stream, Font->Name);
  WriteByte(Stream, Font->Charset);
  WriteInt32(Stream, Font->Color);
  WriteInt32(Stream, Font->Height());
  WriteByte(Stream, Font->Style.Bits());
}

void LoadFontFromStream(TStream* Stream, TFont* Font) {
  const String name = ReadUtf16Units(Stream);
  const uint8_t charset = ReadByte(Stream);
  const int32_t color = ReadInt32(Stream);
  const int32_t height = ReadInt32(Stream);
  const uint8_t style = ReadByte(Stream);
  Font->Name = name;
  Font->Charset = charset;
  Font->Color = color;
  Font->SetHeight(height);
  Font->Style = TFontStyles::FromBits(style);
}
