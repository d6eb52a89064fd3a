// A thumbnail album is read back from the cache folder, where anything may
// have damaged it: any bytes must parse or be refused without a crash, every
// thumbnail kept must decode within its bounds or be refused, and an album
// that parses must build to an album that parses again (names that are not
// UTF-8 come back spelled otherwise, and may then be too long to keep).
#include "fuzz/fuzz_support.h"
#include "imaging/view/thumbnails/thumbnail_album.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

namespace {

void Check(const uint8_t* data, size_t size) {
  TThumbnailAlbum album;
  String error;
  if (!IEParseThumbnailAlbum(data, size, album, error)) {
    if (error.isEmpty()) __builtin_trap();
    return;
  }
  for (const TThumbnailAlbumEntry& e : album.Entries) {
    const QImage image = IEDecodeThumbnail(e.Encoded);
    if (image.width() > kMaxAlbumBoxSide || image.height() > kMaxAlbumBoxSide) __builtin_trap();
  }
  const QByteArray bytes = IEBuildThumbnailAlbum(album);
  TThumbnailAlbum again;
  if (!IEParseThumbnailAlbum(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), again, error))
    __builtin_trap();
  if (again.Entries.size() > album.Entries.size() || again.Box != album.Box) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzGuiApplication();
  Check(data, size);
  // The same bytes with a checksum that fits, so that mutations reach the
  // entries rather than stopping at the checksum.
  if (size >= 4) {
    std::vector<uint8_t> sealed(data, data + size);
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), data, uInt(size - 4)));
    for (int i = 0; i < 4; ++i) sealed[size - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
    Check(sealed.data(), sealed.size());
  }
  return 0;
}
