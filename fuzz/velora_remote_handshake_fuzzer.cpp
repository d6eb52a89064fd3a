// The companion's side of the remote control's handshake, fed what a hostile
// peer sends: framed as it arrives, the first message is read as the
// challenge and the next as the reply to the answer. A refusal always says
// why; a challenge taken holds a nonce of the right size, and no reply but
// the welcome pairs.
#include "velora/remote/remote_client.h"
#include "velora/remote/remote_identity.h"
#include "velora/remote/remote_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 18)) return 0;
  TRemoteFrameReader reader;
  reader.Feed(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  const String host = QStringLiteral("192.168.1.20");
  const auto hello = reader.Next();
  if (!hello) return 0;
  QByteArray nonce;
  String error;
  if (!ReadRemoteChallenge(String::fromUtf8(*hello), host, nonce, error)) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  if (nonce.size() != RemoteNonceBytes || !error.isEmpty()) std::abort();
  (void)RemoteAnswer(QByteArray(RemoteSecretBytes, '\x5a'), nonce, QByteArray(32, '\x01'));
  const auto reply = reader.Next();
  if (!reply) return 0;
  const String text = String::fromUtf8(*reply);
  const bool welcomed = ReadRemoteWelcome(text, error);
  if (welcomed != (text == QLatin1String("WELCOME"))) std::abort();
  if (!welcomed && error.isEmpty()) std::abort();
  return 0;
}
