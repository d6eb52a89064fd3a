#include "suite/grid_file.h"

#include "platform/rtl/code_page.h"
#include "platform/rtl/safe_save.h"
#include "platform/widgets/controls/string_grid.h"

#include <QFile>

namespace {

// Larger than any grid of programs; a bigger file is not one of ours.
constexpr qint64 MaxGridFileSize = 16 * 1024 * 1024;

bool ParseCount(const String& Line, int32_t Max, int32_t& Value) {
  bool ok = false;
  const int v = Line.trimmed().toInt(&ok);
  if (!ok || v < 0 || v > Max) return false;
  Value = v;
  return true;
}

}  // namespace

String TGridText::Cell(int32_t Col, int32_t Row) const {
  if (Col < 0 || Row < 0 || Col >= ColCount || Row >= RowCount) return String();
  const size_t at = size_t(Col) * size_t(RowCount) + size_t(Row);
  return at < Cells.size() ? Cells[at] : String();
}

std::vector<uint8_t> FormatGridText(const TGridText& Grid) {
  String text = String::number(Grid.ColCount) + QStringLiteral("\r\n") + String::number(Grid.RowCount) + QStringLiteral("\r\n");
  for (int32_t c = 0; c < Grid.ColCount; ++c)
    for (int32_t r = 0; r < Grid.RowCount; ++r) {
      String cell = Grid.Cell(c, r);
      // A line break inside a cell would shift every later cell by a line.
      cell.replace(u'\r', u' ').replace(u'\n', u' ');
      text += cell + QStringLiteral("\r\n");
    }
  const AnsiString ansi = StringToAnsi(text);
  return std::vector<uint8_t>(ansi.begin(), ansi.end());
}

bool ParseGridText(const std::vector<uint8_t>& Bytes, TGridText& Grid, String* Error) {
  const String text = AnsiToString(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  QStringList lines = text.split(u'\n');
  for (String& line : lines)
    if (line.endsWith(u'\r')) line.chop(1);
  TGridText result;
  if (lines.size() < 2 || !ParseCount(lines[0], MaxGridFileColumns, result.ColCount) ||
      !ParseCount(lines[1], MaxGridFileRows, result.RowCount)) {
    if (Error)
      *Error = QStringLiteral("the file does not begin with a column count (0 to %1) and a row count (0 to %2)")
                   .arg(MaxGridFileColumns)
                   .arg(MaxGridFileRows);
    return false;
  }
  const size_t cells = size_t(result.ColCount) * size_t(result.RowCount);
  result.Cells.resize(cells);
  for (size_t i = 0; i < cells && qsizetype(i + 2) < lines.size(); ++i) result.Cells[i] = lines[qsizetype(i + 2)];
  Grid = std::move(result);
  return true;
}

bool SaveGridToFile(const TStringGrid& Grid, const String& FileName, String* Error) {
  TGridText text;
  text.ColCount = Grid.ColCount();
  text.RowCount = Grid.RowCount();
  for (int32_t c = 0; c < text.ColCount; ++c)
    for (int32_t r = 0; r < text.RowCount; ++r) text.Cells.push_back(Grid.Cells(c, r));
  String why;
  if (!SafeSaveToFile(FileName, FormatGridText(text), &why)) {
    if (Error) *Error = QStringLiteral("cannot write ") + FileName + QStringLiteral(": ") + why;
    return false;
  }
  return true;
}

bool LoadGridFromFile(TStringGrid& Grid, const String& FileName, String* Error) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (Error) *Error = QStringLiteral("cannot read ") + FileName + QStringLiteral(": ") + file.errorString();
    return false;
  }
  if (file.size() > MaxGridFileSize) {
    if (Error) *Error = FileName + QStringLiteral(" is too large to be a grid file");
    return false;
  }
  const QByteArray data = file.readAll();
  TGridText text;
  String why;
  if (!ParseGridText(std::vector<uint8_t>(data.begin(), data.end()), text, &why)) {
    if (Error) *Error = FileName + QStringLiteral(" is damaged: ") + why;
    return false;
  }
  Grid.SetColCount(text.ColCount);
  Grid.SetRowCount(text.RowCount);
  for (int32_t c = 0; c < text.ColCount; ++c)
    for (int32_t r = 0; r < text.RowCount; ++r) Grid.SetCells(c, r, text.Cell(c, r));
  return true;
}
