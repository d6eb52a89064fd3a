#include "suite/grid_file.h"

#include "platform/widgets/controls/string_grid.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <QTemporaryDir>

namespace {

std::vector<uint8_t> Bytes(const char* Text) { return std::vector<uint8_t>(Text, Text + std::strlen(Text)); }

TEST(GridFile, GoodAndDamagedFiles) {
  struct Case {
    const char* Name;
    const char* Text;
    bool Ok;
    int Cols, Rows;
    int Col, Row;
    const char* Cell;
  } cases[] = {
      {"complete", "2\r\n2\r\na\r\nb\r\nc\r\nd\r\n", true, 2, 2, 1, 0, "c"},
      {"LF only", "2\n2\na\nb\nc\nd\n", true, 2, 2, 1, 1, "d"},
      {"cut off: missing cells stay empty", "3\r\n10\r\nProgram Name\r\n1.\r\n", true, 3, 10, 2, 9, ""},
      {"cut off: cells it has are read", "3\r\n10\r\nProgram Name\r\n1.\r\n", true, 3, 10, 0, 1, "1."},
      {"empty file", "", false, 0, 0, 0, 0, ""},
      {"no row count", "3\r\n", false, 0, 0, 0, 0, ""},
      {"count not a number", "three\r\n10\r\n", false, 0, 0, 0, 0, ""},
      {"negative count", "-3\r\n10\r\n", false, 0, 0, 0, 0, ""},
      {"huge count", "3\r\n2000000000\r\n", false, 0, 0, 0, 0, ""},
      {"Windows-1252 text", "1\r\n1\r\nCaf\xe9\r\n", true, 1, 1, 0, 0, "Caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    TGridText grid;
    String error;
    EXPECT_EQ(ParseGridText(Bytes(c.Text), grid, &error), c.Ok) << c.Name;
    if (!c.Ok) {
      EXPECT_TRUE(error.contains(QStringLiteral("column count"))) << c.Name << ": " << error.toStdString();
      continue;
    }
    EXPECT_EQ(grid.ColCount, c.Cols) << c.Name;
    EXPECT_EQ(grid.RowCount, c.Rows) << c.Name;
    EXPECT_EQ(grid.Cell(c.Col, c.Row), QString::fromUtf8(c.Cell)) << c.Name;
  }
}

TEST(GridFile, ChooserGridRoundTripsAs32Lines) {
  QTemporaryDir dir;
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(10);
  grid.SetCells(0, 0, QStringLiteral("Program Name"));
  for (int r = 1; r < 10; ++r) grid.SetCells(0, r, QString::number(r) + u'.');
  grid.SetCells(0, 3, QStringLiteral("Paint"));
  grid.SetCells(1, 3, QStringLiteral("/opt/tools/Paint"));
  grid.SetCells(2, 3, QStringLiteral("-p"));
  const QString file = dir.filePath(QStringLiteral("ExternalProgramConfigs.ini"));
  String error;
  ASSERT_TRUE(SaveGridToFile(grid, file, &error)) << error.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_EQ(lines.size(), 33);  // 32 lines and the empty text after the last CR LF
  EXPECT_EQ(lines[0], "3\r");
  EXPECT_EQ(lines[5], "Paint\r");  // line 6: row 3 of column 0
  TStringGrid back;
  ASSERT_TRUE(LoadGridFromFile(back, file, &error));
  EXPECT_EQ(back.ColCount(), 3);
  EXPECT_EQ(back.RowCount(), 10);
  EXPECT_EQ(back.Cells(1, 3), QStringLiteral("/opt/tools/Paint"));
  EXPECT_EQ(back.Cells(2, 3), QStringLiteral("-p"));
}

TEST(GridFile, DamagedFileLeavesGridAndSaysWhy) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("g.ini"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x\r\n");
  f.close();
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(10);
  grid.SetCells(0, 1, QStringLiteral("kept"));
  String error;
  EXPECT_FALSE(LoadGridFromFile(grid, file, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("is damaged"))) << error.toStdString();
  EXPECT_EQ(grid.Cells(0, 1), QStringLiteral("kept"));
  EXPECT_FALSE(LoadGridFromFile(grid, dir.filePath(QStringLiteral("missing.ini")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("cannot read"))) << error.toStdString();
}

}  // namespace
