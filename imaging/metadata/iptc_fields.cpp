// The field-level IPTC interface of TIOParams over its TIEIPTCInfoList.
#include "imaging/metadata/iptc_fields.h"

#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"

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
