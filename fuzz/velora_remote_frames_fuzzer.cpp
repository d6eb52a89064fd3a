// What a remote peer sends arrives in pieces of any size: the frame reader
// must hand out only whole frames no larger than the cap, never read past
// what arrived, and every frame must parse or be refused without a crash.
#include "velora/remote/remote_identity.h"
#include "velora/remote/remote_protocol.h"
#include "velora/remote/remote_texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is cut into reads.
  const size_t piece = (data[0] % 16) + 1;
  TRemoteFrameReader reader;
  for (size_t at = 1; at < size; at += piece) {
    const size_t n = std::min(piece, size - at);
    const bool ok = reader.Feed(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)));
    while (auto frame = reader.Next()) {
      if (frame->isEmpty() || static_cast<uint32_t>(frame->size()) > RemoteFrameMax) __builtin_trap();
      if (const auto m = ParseRemoteMessage(*frame)) {
        if (m->Verb.isEmpty()) __builtin_trap();
        (void)RemoteActionByName(m->Rest);
        (void)SecretFromPairingCode(m->Rest);
        (void)QByteArray::fromHex(m->Rest.toLatin1());
      }
    }
    if (!ok) break;
  }
  return 0;
}
