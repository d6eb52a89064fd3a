#include "suite/program_grid_controls.h"

#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/string_grid.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

TEST(ProgramGridControls, GridAboveOneRowOfPathBrowseParametersAndChange) {
  QDialog form;
  std::function<void()> help;
  const TProgramGridControls controls = MakeProgramGridControls(&form, 12, "PathBox", "ParametersBox", help);
  ASSERT_NE(controls.Grid, nullptr);
  EXPECT_EQ(controls.Grid->ColCount(), 3);
  EXPECT_EQ(controls.Grid->RowCount(), 12);
  EXPECT_EQ(controls.Grid->FixedCols(), 1);
  EXPECT_EQ(controls.Grid->FixedRows(), 1);
  EXPECT_EQ(controls.PathEdit->objectName(), QStringLiteral("PathBox"));
  EXPECT_TRUE(controls.PathEdit->ReadOnly());
  EXPECT_EQ(controls.ParametersEdit->objectName(), QStringLiteral("ParametersBox"));
  EXPECT_FALSE(controls.ParametersEdit->ReadOnly());
  EXPECT_EQ(controls.BrowseButton->text(), QStringLiteral("Browse"));
  EXPECT_EQ(controls.ChangeButton->text(), QStringLiteral("Change"));
  const std::vector<QWidget*> order = {controls.PathEdit, controls.BrowseButton, controls.ParametersEdit,
                                       controls.ChangeButton};
  ASSERT_EQ(controls.ButtonRow->count(), int(order.size()));
  for (int i = 0; i < controls.ButtonRow->count(); ++i)
    EXPECT_EQ(controls.ButtonRow->itemAt(i)->widget(), order[size_t(i)]) << i;
}

TEST(ProgramGridControls, GrowsASmallerGridAndKeepsALargerOne) {
  struct Case {
    int32_t Cols, Rows, WantCols, WantRows;
  };
  for (const Case& c : {Case{1, 2, 3, 10}, Case{3, 10, 3, 10}, Case{5, 40, 5, 40}}) {
    TStringGrid grid;
    grid.SetColCount(c.Cols);
    grid.SetRowCount(c.Rows);
    GrowProgramGrid(grid, 10);
    EXPECT_EQ(grid.ColCount(), c.WantCols) << c.Cols << "x" << c.Rows;
    EXPECT_EQ(grid.RowCount(), c.WantRows) << c.Cols << "x" << c.Rows;
  }
}

}  // namespace
