// Search's rule rows read from a hostile Search.ini: every row comes back
// with a field and an operator inside their lists (or none), never a crash,
// a hang or an index past a list.
#include "fuzz/fuzz_support.h"
#include "platform/widgets/storage/app_storage.h"
#include "search/core/metadata_rules.h"
#include "search/core/rule_rows_store.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzGuiApplication();
  if (Size > (1u << 16)) return 0;
  QTemporaryFile file;
  if (!file.open() || file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  file.close();
  TAppIniFileStorage storage(file.fileName());
  const TRuleRowsState state = ReadRuleRows(storage, TRuleRowsState());
  if (state.Rules.Rows.size() != size_t(MetadataRuleRowCount)) std::abort();
  for (const TMetadataRule& row : state.Rules.Rows) {
    if (row.Field < -1 || row.Field >= MetadataFieldCount) std::abort();
    if (row.Operator < -1 || row.Operator >= int(MetadataOperatorNames().size())) std::abort();
    (void)RuleMet(row.Operator, row.Value, row.Value);
  }
  if (state.Rules.MatchIndex < -1 || state.Rules.MatchIndex > 1) std::abort();
  (void)state.Rules.Applies();
  return 0;
}
