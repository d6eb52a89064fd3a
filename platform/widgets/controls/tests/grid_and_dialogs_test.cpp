// The string grid (cells, fixed headings, per-row editing, range copy,
// tooltips, refusing a cell) and the folder and image dialogs answered
// through the dialog hook.
#include "platform/widgets/controls/file_dialogs.h"
#include "platform/widgets/controls/string_grid.h"

#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

TEST(StringGrid, CellsHeadingsAndRowEditFlags) {
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(10);
  grid.SetCells(0, 0, QStringLiteral("Program Name"));
  grid.SetCells(1, 3, QStringLiteral("/usr/bin/gimp"));
  EXPECT_EQ(grid.Cells(1, 3), QStringLiteral("/usr/bin/gimp"));
  EXPECT_EQ(grid.Cells(2, 3), QString());
  EXPECT_EQ(grid.Cells(9, 9), QString());
  grid.SetCells(9, 9, QStringLiteral("ignored"));
  EXPECT_EQ(grid.ColCount(), 3);

  // Fixed cells can be neither selected nor edited; rows edit only when allowed.
  EXPECT_FALSE(grid.item(0, 1)->flags() & Qt::ItemIsSelectable);
  EXPECT_FALSE(grid.item(3, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid.item(3, 1)->flags() & Qt::ItemIsEditable);
  grid.SetEditing(true);
  EXPECT_TRUE(grid.item(3, 1)->flags() & Qt::ItemIsEditable);
  grid.SetRowEditable(3, false);
  EXPECT_FALSE(grid.RowEditable(3));
  EXPECT_FALSE(grid.item(3, 2)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(grid.RowEditable(4));
  EXPECT_FALSE(grid.RowEditable(0));
  grid.SetRowCount(12);
  EXPECT_TRUE(grid.RowEditable(11));
  EXPECT_FALSE(grid.RowEditable(3));

  grid.SetCellHint(1, 3, QStringLiteral("the program file"));
  EXPECT_EQ(grid.CellHint(1, 3), QStringLiteral("the program file"));
  EXPECT_EQ(grid.item(3, 1)->data(Qt::ToolTipRole).toString(), QStringLiteral("the program file"));
}

TEST(StringGrid, CopyRangeAndSelectCell) {
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(3);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) grid.SetCells(c, r, QStringLiteral("%1%2").arg(QChar(u'a' + c)).arg(r));
  EXPECT_EQ(grid.CopyRange({1, 1, 2, 2}), QStringLiteral("b1\tc1\r\nb2\tc2\r\n"));
  EXPECT_EQ(grid.CopyRange({-5, 2, 99, 99}), QStringLiteral("a2\tb2\tc2\r\n"));
  grid.CopyToClipboard({0, 0, 0, 1});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a0\r\na1\r\n"));

  std::vector<std::pair<int, int>> asked;
  grid.OnSelectCell = [&](TObject*, int32_t Col, int32_t Row, bool& CanSelect) {
    asked.emplace_back(Col, Row);
    CanSelect = Row != 2;
  };
  grid.SetRowSelect(true);
  EXPECT_TRUE(grid.SelectCell(1, 1));
  EXPECT_FALSE(grid.SelectCell(1, 2));
  EXPECT_EQ(grid.Row(), 1);
  grid.setCurrentCell(2, 1);  // as a click would: refused, back to the old cell
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_FALSE(grid.SelectCell(7, 7));
}

TEST(FileDialogs, OpenImageDialogAsksTheHookWithItsOptions) {
  TOpenImageDialog dialog;
  dialog.Title = QStringLiteral("Add Selected Files in to List");
  dialog.MultiSelect = true;
  TFileDialogOptions seen;
  TDialogHandler h;
  h.OpenFile = [&](TFileDialogOptions& Options, QStringList& Names) {
    seen = Options;
    Names = {QStringLiteral("/p/b.jpg"), QStringLiteral("/p/A.jpg")};
    return true;
  };
  {
    TScopedDialogHandler scope(h);
    ASSERT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(seen.Title, QStringLiteral("Add Selected Files in to List"));
  EXPECT_TRUE(seen.AllowMultiSelect);
  EXPECT_TRUE(seen.Filter.startsWith(QStringLiteral("All images|*.")));
  EXPECT_EQ(dialog.Files(), (QStringList{"/p/b.jpg", "/p/A.jpg"}));
  EXPECT_EQ(dialog.FileName, QStringLiteral("/p/b.jpg"));
  dialog.AutoSetFilter = false;
  dialog.Filter = QStringLiteral("All Known Image Formats|*.TIF;*.JPG|JPEG (*.jpg)|*.jpg");
  {
    TScopedDialogHandler scope(h);
    ASSERT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(seen.Filter, dialog.Filter);
  // No handler on the offscreen platform: cancelled, nothing chosen.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(dialog.Files().isEmpty());
}

TEST(FileDialogs, FolderDialogKeepsItsFolderOnCancel) {
  TBrowseForFolderDialog dialog;
  dialog.Directory = QStringLiteral("/start");
  dialog.Title = QStringLiteral("Choose a folder");
  TDialogHandler h;
  h.Folder = [](String& Folder, const String& Title) {
    EXPECT_EQ(Title, QStringLiteral("Choose a folder"));
    if (Folder != QStringLiteral("/start")) return false;
    Folder = QStringLiteral("/chosen");
    return true;
  };
  TScopedDialogHandler scope(h);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Directory, QStringLiteral("/chosen"));
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Directory, QStringLiteral("/chosen"));
}

}  // namespace

namespace {

TEST(StringGrid, AClickOnARefusedCellLeavesTheCurrentOne) {
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(4);
  grid.SetRowSelect(true);
  grid.resize(400, 300);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  grid.OnSelectCell = [](TObject*, int32_t, int32_t Row, bool& CanSelect) { CanSelect = Row != 3; };
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualItemRect(grid.item(2, 1)).center());
  EXPECT_EQ(grid.Row(), 2);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualItemRect(grid.item(3, 1)).center());
  EXPECT_EQ(grid.Row(), 2);
  // Fixed cells cannot become current.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualItemRect(grid.item(0, 1)).center());
  EXPECT_EQ(grid.Row(), 2);
}

}  // namespace
