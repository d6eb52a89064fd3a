// The two-column grid of property names and values that the metadata
// windows share: names in column 0, values in column 1, a header row.
#pragma once

class QTableWidget;
class QWidget;

QTableWidget* MakePropertyGrid(int Rows, int NameWidth, int ValueWidth, QWidget* Parent);
