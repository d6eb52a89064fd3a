// Velora's remote-control identity: a random secret made once per install
// and its self-signed TLS certificate, each kept in a file only the user
// can read. The secret is shown once as the pairing code; the companion
// keeps it with the certificate's fingerprint, which it then insists on.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>

inline const String RemoteSecretFileName = QStringLiteral("RemoteSecret.key");
inline const String RemoteCertificateFileName = QStringLiteral("RemoteCertificate.pem");
inline const String RemoteKeyFileName = QStringLiteral("RemoteKey.pem");
// 160 bits: more than the 128 that make guessing hopeless, and still a
// pairing code of 32 characters.
constexpr int RemoteSecretBytes = 20;
constexpr int RemoteNonceBytes = 32;

// Writes Data to Path through a temporary file created 0600 and renamed
// over it; false with Error when anything fails (the old file stays).
bool WritePrivateFile(const String& Path, const QByteArray& Data, String& Error);
// Reads a file that must be a regular file of this user that no one else
// may read or write; false with Error (a message naming the file) if not.
bool ReadPrivateFile(const String& Path, QByteArray& Data, String& Error);

// The secret as the user types it: base32 in groups of four.
String PairingCode(const QByteArray& Secret);
// Back from what the user typed (case, spaces and dashes do not matter);
// empty when it is not a code of the right length.
QByteArray SecretFromPairingCode(const String& Code);

// Random bytes from the operating system's generator.
QByteArray RemoteRandomBytes(int Count);

// The answer to a challenge: HMAC-SHA-256 over the protocol name, the
// nonce and the SHA-256 of the certificate the answering side saw, so an
// answer given to a certificate in the middle is useless with Velora's.
QByteArray RemoteAnswer(const QByteArray& Secret, const QByteArray& Nonce, const QByteArray& CertificateSha256);
// Equal length and bytes, in time that does not depend on where they differ.
bool ConstantTimeEqual(const QByteArray& A, const QByteArray& B);

class TVeloraRemoteIdentity {
 public:
  // Reads the three files from Folder, making what is missing. Created()
  // tells whether the secret is new, so its code is to be shown now.
  bool Load(const String& Folder, String& Error);
  bool Created() const { return fCreated; }
  const QByteArray& Secret() const { return fSecret; }
  const QSslCertificate& Certificate() const { return fCertificate; }
  const QSslKey& Key() const { return fKey; }

 private:
  bool fCreated = false;
  QByteArray fSecret;
  QSslCertificate fCertificate;
  QSslKey fKey;
};
