#include "search/core/rule_rows_store.h"

#include "platform/widgets/storage/app_storage.h"

namespace {

String Key(const char* Control, int Row, const char* Property) {
  return QString::fromLatin1(Control) + String::number(Row) + u'_' + QString::fromLatin1(Property);
}

int CheckedIndex(int Value, int Count, int Fallback) {
  if (Value == -1) return -1;
  return Value >= 0 && Value < Count ? Value : Fallback;
}

}  // namespace

TRuleRowsState::TRuleRowsState() { Rules.Rows.resize(MetadataRuleRowCount); }

TRuleRowsState ReadRuleRows(TAppIniFileStorage& S, const TRuleRowsState& Defaults) {
  TRuleRowsState state = Defaults;
  state.Rules.Rows.resize(MetadataRuleRowCount);
  const String& sec = SearchOptionsSection;
  for (int k = 1; k <= MetadataRuleRowCount; ++k) {
    TMetadataRule& row = state.Rules.Rows[size_t(k - 1)];
    row.Field = CheckedIndex(S.ReadInteger(sec, Key("MetadataRuleBox", k, "ItemIndex"), row.Field), MetadataFieldCount, -1);
    row.Visible = S.ReadBoolean(sec, Key("MetadataRuleBox", k, "Visible"), row.Visible);
  }
  for (int k = 1; k <= MetadataRuleRowCount; ++k) {
    TMetadataRule& row = state.Rules.Rows[size_t(k - 1)];
    row.Operator = CheckedIndex(S.ReadInteger(sec, Key("MetadataRuleOperatorBox", k, "ItemIndex"), row.Operator),
                                int(MetadataOperatorNames().size()), -1);
    // The operator box and value edit show with their field box.
    (void)S.ReadBoolean(sec, Key("MetadataRuleOperatorBox", k, "Visible"), row.Visible);
  }
  for (int k = 1; k <= MetadataRuleRowCount; ++k) {
    TMetadataRule& row = state.Rules.Rows[size_t(k - 1)];
    row.Value = S.ReadString(sec, Key("MetadataRuleValue", k, "Text"), row.Value);
    (void)S.ReadBoolean(sec, Key("MetadataRuleValue", k, "Visible"), row.Visible);
  }
  state.MemoHelpVisible = S.ReadBoolean(sec, QStringLiteral("MemoHelp_Visible"), state.MemoHelpVisible);
  state.MatchGroupVisible = S.ReadBoolean(sec, QStringLiteral("MetadataMatchGroup_Visible"), state.MatchGroupVisible);
  state.Rules.MatchIndex =
      CheckedIndex(S.ReadInteger(sec, QStringLiteral("MetadataMatchGroup_ItemIndex"), state.Rules.MatchIndex), 2, 0);
  return state;
}

bool WriteRuleRows(TAppIniFileStorage& S, const TRuleRowsState& State) {
  const String& sec = SearchOptionsSection;
  bool ok = true;
  const auto row = [&](int k) -> const TMetadataRule& { return State.Rules.Rows.at(size_t(k - 1)); };
  for (int k = 1; k <= MetadataRuleRowCount; ++k) {
    ok = S.WriteInteger(sec, Key("MetadataRuleBox", k, "ItemIndex"), row(k).Field) && ok;
    ok = S.WriteBoolean(sec, Key("MetadataRuleBox", k, "Visible"), row(k).Visible) && ok;
  }
  for (int k = 1; k <= MetadataRuleRowCount; ++k) {
    ok = S.WriteInteger(sec, Key("MetadataRuleOperatorBox", k, "ItemIndex"), row(k).Operator) && ok;
    ok = S.WriteBoolean(sec, Key("MetadataRuleOperatorBox", k, "Visible"), row(k).Visible) && ok;
  }
  for (int k = 1; k <= MetadataRuleRowCount; ++k) {
    ok = S.WriteString(sec, Key("MetadataRuleValue", k, "Text"), row(k).Value) && ok;
    ok = S.WriteBoolean(sec, Key("MetadataRuleValue", k, "Visible"), row(k).Visible) && ok;
  }
  ok = S.WriteBoolean(sec, QStringLiteral("MemoHelp_Visible"), State.MemoHelpVisible) && ok;
  ok = S.WriteBoolean(sec, QStringLiteral("MetadataMatchGroup_Visible"), State.MatchGroupVisible) && ok;
  ok = S.WriteInteger(sec, QStringLiteral("MetadataMatchGroup_ItemIndex"), State.Rules.MatchIndex) && ok;
  return ok;
}
