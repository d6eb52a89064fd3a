// The Viewer's recent-folders file (ViewerMRU.cfg) from hostile bytes: a
// list or a refusal with a message, never a crash, a hang or a list longer
// than the limit.
#include "platform/widgets/shell/folder_history.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  QTemporaryFile file;
  if (!file.open() || file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  file.close();
  TShellMRU mru;
  String error;
  const bool ok = mru.LoadFromFile(file.fileName(), error);
  if (!ok && error.isEmpty()) std::abort();  // a refusal always says why
  if (mru.Count() > mru.MaxCount()) std::abort();
  return 0;
}
