// The field-level IPTC interface of TIOParams over its TIEIPTCInfoList.
#include "imaging/metadata/iptc_fields.h"

#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>

namespace {

bool IsKeywords(int32_t iRecNo, int32_t iFieldIndex) {
  return iRecNo == IPTC_ApplicationRecord && iFieldIndex == IPTC_KeywordsDataSet;
}

bool IsField(const TIEIPTCInfoList& List, int32_t Index, int32_t iRecNo, int32_t iFieldIndex) {
  return List.GetRecordNumber(Index) == iRecNo && List.GetDataSet(Index) == iFieldIndex;
}

}  // namespace

String IECleanIPTCText(const String& Text) {
  String s = Text;
  while (!s.isEmpty() && s.back() == QChar(u'\0')) s.chop(1);
  s.replace(QChar(u'\r'), QChar(u' '));
  return s;
}

String TIOParams::ReadIPTCField(int32_t iRecNo, int32_t iFieldIndex) const {
  const TIEIPTCInfoList& list = *IPTC_Info();
  const int32_t first = list.IndexOf(iRecNo, iFieldIndex);
  if (first < 0) return String();
  if (!IsKeywords(iRecNo, iFieldIndex)) return IECleanIPTCText(list.GetStrings(first));

  // Every keyword record from the first on, other records between them skipped.
  String result;
  for (int32_t i = first; i < list.GetCount(); ++i)
    if (IsField(list, i, iRecNo, iFieldIndex)) result += IECleanIPTCText(list.GetStrings(i)) + QStringLiteral(", ");
  if (!result.isEmpty()) result.chop(2);
  return result;
}

void TIOParams::ReadIPTCField(int32_t iRecNo, int32_t iFieldIndex, TStringList* Dest) const {
  if (Dest == nullptr) return;
  Dest->Clear();
  const TIEIPTCInfoList& list = *IPTC_Info();
  const int32_t first = list.IndexOf(iRecNo, iFieldIndex);
  if (first < 0) return;
  for (int32_t i = first; i < list.GetCount(); ++i)
    if (IsField(list, i, iRecNo, iFieldIndex)) Dest->Add(IECleanIPTCText(list.GetStrings(i)));
}

void TIOParams::WriteIPTCField(int32_t iRecNo, int32_t iFieldIndex, const String& Value) {
  if (IsKeywords(iRecNo, iFieldIndex)) {
    String lines = Value;
    lines.replace(QChar(u','), sLineBreak);
    TStringList items;
    items.SetText(lines);
    for (int i = 0; i < items.Count(); ++i) items.Put(i, Trim(items.Get(i)));
    WriteIPTCField(iRecNo, iFieldIndex, &items);
    return;
  }

  TIEIPTCInfoList& list = *IPTC_Info();
  const int32_t i = list.IndexOf(iRecNo, iFieldIndex);
  if (i >= 0) {
    if (Value.isEmpty())
      list.DeleteItem(i);
    else if (list.GetStrings(i) != Value)
      list.SetStrings(i, Value);
  } else if (!Value.isEmpty()) {
    list.AddStringItem(iRecNo, iFieldIndex, StringToAnsi(Value));
  }
}

void TIOParams::WriteIPTCField(int32_t iRecNo, int32_t iFieldIndex, const TStringList* ssValues) {
  ClearIPTCField(iRecNo, iFieldIndex);
  if (ssValues == nullptr) return;
  TIEIPTCInfoList& list = *IPTC_Info();
  for (int i = 0; i < ssValues->Count(); ++i) {
    const String line = ssValues->Get(i);
    if (!line.isEmpty()) list.AddStringItem(iRecNo, iFieldIndex, StringToAnsi(line));
  }
}

void TIOParams::ClearIPTCField(int32_t iRecNo, int32_t iFieldIndex) {
  TIEIPTCInfoList& list = *IPTC_Info();
  const int32_t first = list.IndexOf(iRecNo, iFieldIndex);
  if (first < 0) return;
  for (int32_t i = list.GetCount() - 1; i >= first; --i)
    if (IsField(list, i, iRecNo, iFieldIndex)) list.DeleteItem(i);
}

// ---- The coded character set ----------------------------------------------------

namespace {

// ESC % G: ISO 2022's designation of UTF-8.
const AnsiString kUTF8CharacterSet("\x1b%G", 3);

// Datasets of the application record that hold numbers or image bytes, not
// text: the record version and the object preview.
bool IsBinaryDataSet(int32_t Record, int32_t DataSet) {
  return Record == IPTC_ApplicationRecord && (DataSet == 0 || DataSet == 200 || DataSet == 201 || DataSet == 202);
}

AnsiString Bytes(const TIEIPTCInfoList& List, int32_t Index) {
  const uint8_t* data = List.GetItemData(Index);
  return data == nullptr ? AnsiString() : AnsiString(reinterpret_cast<const char*>(data), size_t(List.GetItemLength(Index)));
}

bool FitsCodePage(const String& Text) {
  for (const QChar c : Text)
    if (UnicodeToAnsiChar(c.unicode()) < 0) return false;
  return true;
}

}  // namespace

bool IEIPTCTextsAreUTF8(const TIEIPTCInfoList& List) {
  const int32_t i = List.IndexOf(IPTC_EnvelopeRecord, IPTC_CodedCharacterSetDataSet);
  return i >= 0 && Bytes(List, i) == kUTF8CharacterSet;
}

String IEIPTCText(const TIEIPTCInfoList& List, int32_t Index) {
  if (Index < 0 || Index >= List.Count()) return String();
  if (!IEIPTCTextsAreUTF8(List)) return List.GetStrings(Index);
  const AnsiString bytes = Bytes(List, Index);
  return String::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

void IEPrepareIPTCForTexts(TIEIPTCInfoList& List, const QStringList& Texts) {
  if (IEIPTCTextsAreUTF8(List)) return;
  if (std::all_of(Texts.begin(), Texts.end(), FitsCodePage)) return;
  // The texts the list holds, recoded: read as UTF-8 they would change.
  for (int32_t i = 0; i < List.Count(); ++i) {
    const int32_t record = List.RecordNumber(i), dataSet = List.DataSet(i);
    if (record != IPTC_ApplicationRecord || IsBinaryDataSet(record, dataSet)) continue;
    const QByteArray utf8 = AnsiToString(Bytes(List, i)).toUtf8();
    List.DeleteItem(i);
    List.InsertStringItem(i, record, dataSet, AnsiString(utf8.constData(), size_t(utf8.size())));
  }
  for (int32_t i = List.Count() - 1; i >= 0; --i)
    if (List.RecordNumber(i) == IPTC_EnvelopeRecord && List.DataSet(i) == IPTC_CodedCharacterSetDataSet)
      List.DeleteItem(i);
  // The envelope record comes first, its datasets in order, and opens with
  // its version (4).
  const auto insert = [&List](int32_t DataSet, const AnsiString& Value) {
    int32_t at = 0;
    while (at < List.Count() && (List.RecordNumber(at) < IPTC_EnvelopeRecord ||
                                 (List.RecordNumber(at) == IPTC_EnvelopeRecord && List.DataSet(at) < DataSet)))
      ++at;
    List.InsertStringItem(at, IPTC_EnvelopeRecord, DataSet, Value);
  };
  if (List.IndexOf(IPTC_EnvelopeRecord, 0) < 0) insert(0, AnsiString("\0\x04", 2));
  insert(IPTC_CodedCharacterSetDataSet, kUTF8CharacterSet);
}

void IEAddIPTCText(TIEIPTCInfoList& List, int32_t Record, int32_t DataSet, const String& Text) {
  if (!IEIPTCTextsAreUTF8(List)) {
    List.AddStringItem(Record, DataSet, StringToAnsi(Text));
    return;
  }
  const QByteArray utf8 = Text.toUtf8();
  List.AddStringItem(Record, DataSet, AnsiString(utf8.constData(), size_t(utf8.size())));
}
