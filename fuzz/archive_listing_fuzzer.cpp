// The archive reader over arbitrary bytes: the list of entries under every
// handler the first byte picks, then each of the first entries into memory
// under a small expansion limit, and one entry into a folder. A list or a
// message, never an overread, a hang or a file outside the folder.
#include "fuzz/fuzz_support.h"
#include "imaging/mio/archive_reader.h"
#include "platform/rtl/streams.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  static const bool limited = (IESetArchiveEntryLimit(1 << 20), true);
  (void)limited;
  if (size < 1) return 0;
  static const TIEArchiveKind kinds[] = {TIEArchiveKind::Zip, TIEArchiveKind::SevenZip, TIEArchiveKind::GZip,
                                         TIEArchiveKind::Tar, TIEArchiveKind::Rar,      TIEArchiveKind::Iso,
                                         TIEArchiveKind::Cab, TIEArchiveKind::Lzh};
  const TIEArchiveKind kind = kinds[data[0] % (sizeof(kinds) / sizeof(kinds[0]))];
  TReadOnlyMemoryStream stream(data + 1, int64_t(size - 1));
  TIEArchiveReader reader(kind);
  IEFuzzRun([&] {
    if (!reader.OpenStream(&stream, "pw")) return;
    for (int32_t i = 0; i < reader.Count() && i < 4; ++i) {
      TMemoryStream out;
      reader.ExtractToStream(i, &out);
      reader.IndexOf(reader.Entry(i).Path);
      String why;
      IEArchiveSafeRelativePath(reader.Entry(i).Path, true, &why);
    }
    if (reader.Count() > 0 && data[0] >= 128) {
      QTemporaryDir dir;
      const std::vector<uint32_t> first{0};
      reader.ExtractToFolder(&first, dir.filePath(QStringLiteral("x")), true);
    }
  });
  return 0;
}
