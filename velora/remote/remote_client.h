// The companion's side: pairs with Velora once by the code Velora showed,
// keeps the secret and the fingerprint of Velora's certificate in a file
// only the user can read, and from then on talks only to that certificate.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslSocket>

#include <cstdint>
#include <memory>

struct TRemotePairing {
  String Host;
  uint16_t Port = 0;
  QByteArray CertificateSha256;
  QByteArray Secret;
};

// What the user typed for Velora: "HOST", "HOST:PORT", an IPv6 address
// alone or "[IPV6]:PORT". The port is RemoteDefaultPort unless given.
// False with Error when the port is no port or nothing is left of the host.
bool ParseRemoteHost(const String& Text, String& Host, uint16_t& Port, String& Error);
// Host (a name or an address) as the addresses to try, those on the local
// network only; false with Error when it cannot be resolved or none is.
bool LocalAddressesOf(const String& Host, QList<QHostAddress>& Addresses, String& Error);
// The same for addresses already resolved (Host only names them in Error).
bool KeepLocalAddresses(const String& Host, const QList<QHostAddress>& Resolved, QList<QHostAddress>& Addresses,
                        String& Error);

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
  // pairing) the certificate seen is stored in Pairing on success. A host
  // name's addresses are tried in turn until one is Velora.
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
  // One address; Final is set once Velora itself has answered, so that
  // its refusal is not taken for another program's.
  bool ConnectTo(const QHostAddress& Address, TRemotePairing& Pairing, bool Pinned, bool& Final, String& Error);
  std::unique_ptr<QSslSocket> fSocket;
  QByteArray fBuffer;
};
