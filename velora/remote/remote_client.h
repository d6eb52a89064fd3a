// The companion's side: pairs with Velora once by the code Velora showed,
// keeps the secret and the fingerprint of Velora's certificate in a file
// only the user can read, and from then on talks only to that certificate.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QByteArray>
#include <QSslSocket>

#include <cstdint>
#include <memory>

struct TRemotePairing {
  String Host;
  uint16_t Port = 0;
  QByteArray CertificateSha256;
  QByteArray Secret;
};

// The companion's file: "VeloraRemote.ini" in the user's configuration folder.
String DefaultPairingFile();
bool LoadPairing(const String& Path, TRemotePairing& Pairing, String& Error);
bool SavePairing(const String& Path, const TRemotePairing& Pairing, String& Error);

// The companion's reading of the handshake. Velora's first message: the
// challenge's nonce, or false with Error (a refusal, another protocol, a
// malformed nonce; Host names the peer).
bool ReadRemoteChallenge(const String& Hello, const String& Host, QByteArray& Nonce, String& Error);
// Velora's reply to the answer: true for a welcome, else false with Error.
bool ReadRemoteWelcome(const String& Reply, String& Error);

class TVeloraRemoteClient {
 public:
  // Connects and answers the challenge. With Pinned, a certificate other
  // than Pairing's is refused before anything is sent; without it (first
  // pairing) the certificate seen is stored in Pairing on success.
  bool Connect(TRemotePairing& Pairing, bool Pinned, String& Error);
  // Runs one of the fifteen actions and waits until Velora has run it.
  bool RunAction(const String& Name, String& Error);
  // The current value of one of the two resources.
  bool GetResource(const String& Name, String& Value, String& Error);
  // Sends a raw payload as one frame (tests of Velora's refusals).
  bool SendPayload(const QByteArray& Payload, String& Error);
  // The next message, as text; false on timeout or a closed connection.
  bool Receive(String& Text, String& Error);

 private:
  std::unique_ptr<QSslSocket> fSocket;
  QByteArray fBuffer;
};
