// Metafile probes: a WMF's 18-byte header (behind the 22-byte placeable
// header when its key leads), an EMF's first record with " EMF" at byte 40.
#include "imaging/codecs/metafile_probes.h"

#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr int kPlaceableSize = 22;
constexpr int kWMFHeaderSize = 18;

// Reads up to Count bytes at the stream's position and puts the position back.
int64_t Peek(TStream* Stream, uint8_t* Buffer, int64_t Count) {
  TStreamPositionGuard guard(Stream);
  return std::max<int64_t>(0, Stream->Read(Buffer, Count));
}

}  // namespace

bool ProbeWMFStream(TStream* Stream) {
  uint8_t head[kPlaceableSize + kWMFHeaderSize] = {};
  const TByteReader r(head, size_t(Peek(Stream, head, sizeof(head))));
  if (!r.Has(0, 4)) return false;
  const size_t at = r.LE32At(0) == kPlaceableKey ? kPlaceableSize : 0;
  if (!r.Has(at, kWMFHeaderSize)) return false;
  return r.LE16At(at) == 1 && r.LE16At(at + 2) == 9 && r.LE16At(at + 16) == 0;
}

bool ProbeEMFStream(TStream* Stream) {
  uint8_t head[108] = {};
  const TByteReader r(head, size_t(Peek(Stream, head, sizeof(head))));
  return r.Has(0, 44) && r.LE32At(0) == 1 && r.LE32At(40) == 0x464D4520u;
}
