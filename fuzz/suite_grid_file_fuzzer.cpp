// The grid file (ExternalProgramConfigs.ini, VeloraProgramConfigs.ini) from
// hostile bytes: counts inside their bounds and every cell there, or a
// refusal that says why; a grid read is written and read back the same.
#include "suite/grid_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(Data, Data + Size);
  TGridText grid;
  String error;
  if (!ParseGridText(bytes, grid, &error)) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  if (grid.ColCount < 0 || grid.ColCount > MaxGridFileColumns || grid.RowCount < 0 || grid.RowCount > MaxGridFileRows)
    std::abort();
  if (grid.Cells.size() != size_t(grid.ColCount) * size_t(grid.RowCount)) std::abort();
  TGridText again;
  if (!ParseGridText(FormatGridText(grid), again, &error)) std::abort();
  if (again.ColCount != grid.ColCount || again.RowCount != grid.RowCount) std::abort();
  // A cell keeps its text but for line breaks, which the file cannot hold.
  for (size_t i = 0; i < grid.Cells.size(); ++i) {
    String cell = grid.Cells[i];
    cell.replace(u'\r', u' ').replace(u'\n', u' ');
    if (again.Cells[i] != cell) std::abort();
  }
  return 0;
}
