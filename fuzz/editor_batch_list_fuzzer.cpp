// The batch's favourites list reader over hostile bytes: whatever the
// encoding the bytes suggest, every file it lists is an absolute path (a
// name may hold a bar: a custom-show line's settings are read from its end);
// never a crash, a hang or an overread.
#include "editor/batch_list.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 16)) return 0;
  QTemporaryFile file;
  if (!file.open() || file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  file.close();
  TBatchFavourites list;
  String error;
  if (!ReadBatchFavourites(file.fileName(), list, &error)) return 0;
  for (const String& path : list.Files)
    if (!path.startsWith(QLatin1Char('/'))) std::abort();
  if (list.IgnoredLines < 0) std::abort();
  return 0;
}
