// The favourites file reader over hostile bytes: decoded in whatever encoding
// the bytes suggest and split into entries, every kept entry must name an
// absolute path; never a crash, a hang or an overread.
#include "suite/favourites_file.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 16)) return 0;
  QTemporaryFile file;
  if (!file.open() || file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  file.close();
  TFavouritesFileContents contents;
  String error;
  if (!ReadFavouritesFile(file.fileName(), contents, &error)) return 0;
  for (const String& entry : contents.Entries)
    if (!FavouriteEntryPath(entry).startsWith(QLatin1Char('/'))) std::abort();
  (void)SortedFavouritesWithoutDuplicates(contents.Entries);
  return 0;
}
