// Column states of the Viewer's lists.
#include "viewer/column_states.h"

#include "platform/rtl/ini_file.h"
#include "platform/rtl/string_list.h"

#include <QHeaderView>

#include <memory>

String DequoteString(const String& S) {
  if (S.size() >= 2 && S.front() == S.back() && (S.front() == u'\'' || S.front() == u'"')) return S.mid(1, S.size() - 2);
  return S;
}

bool ParseColumnStates(const QStringList& Values, int ColumnCount, std::vector<TColumnState>& Columns) {
  Columns.clear();
  if (Values.size() != ColumnCount) return false;
  std::vector<TColumnState> read;
  std::vector<bool> seen(size_t(ColumnCount), false);
  for (const String& value : Values) {
    const QStringList parts = DequoteString(value.trimmed()).split(u',');
    if (parts.size() != 4) return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
      bool ok = false;
      n[i] = parts[i].trimmed().toInt(&ok);
      if (!ok) return false;
    }
    TColumnState s;
    // Only the low byte tells whether a column shows.
    s.Visible = (n[0] & 0xFF) != 0;
    s.Index = n[1];
    s.Position = n[2];
    s.Width = n[3];
    // Indices and positions must name columns of the view, each index once;
    // widths a window could show.
    if (s.Index < 0 || s.Index >= ColumnCount || seen[size_t(s.Index)]) return false;
    if (s.Position < 0 || s.Position >= ColumnCount || s.Width < 0 || s.Width > 100000) return false;
    seen[size_t(s.Index)] = true;
    read.push_back(s);
  }
  Columns = std::move(read);
  return true;
}

String FormatColumnState(const TColumnState& State) {
  return QStringLiteral("%1,%2,%3,%4").arg(State.Visible ? 1 : 0).arg(State.Index).arg(State.Position).arg(State.Width);
}

bool LoadColumnStates(TCustomIniFile& Ini, const String& Section, QHeaderView* Header) {
  auto keys = std::make_unique<TStringList>();
  Ini.ReadSection(Section, keys.get());
  QStringList values;
  for (int i = 0; i < keys->Count(); ++i) values << Ini.ReadString(Section, keys->Strings(i), String());
  std::vector<TColumnState> columns;
  if (!ParseColumnStates(values, Header->count(), columns)) return false;
  for (const TColumnState& c : columns) {
    Header->setSectionHidden(c.Index, !c.Visible);
    Header->moveSection(Header->visualIndex(c.Index), c.Position);
    if (c.Width > 0) Header->resizeSection(c.Index, c.Width);
  }
  return true;
}

void SaveColumnStates(TCustomIniFile& Ini, const String& Section, const QHeaderView* Header) {
  Ini.EraseSection(Section);
  for (int i = 0; i < Header->count(); ++i) {
    const TColumnState s{!Header->isSectionHidden(i), i, Header->visualIndex(i),
                         Header->sectionSize(i)};
    Ini.WriteString(Section, QString::number(i), FormatColumnState(s));
  }
}
