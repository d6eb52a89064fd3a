// The metadata windows' property grid.
#include "viewer/info/property_grid.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget* MakePropertyGrid(int Rows, int NameWidth, int ValueWidth, QWidget* Parent) {
  auto* grid = new QTableWidget(Rows, 2, Parent);
  grid->setHorizontalHeaderLabels({QStringLiteral("Property name"), QStringLiteral("Value")});
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->setColumnWidth(0, NameWidth);
  grid->setColumnWidth(1, ValueWidth);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid->setWordWrap(true);
  return grid;
}
