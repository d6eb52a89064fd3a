// The remote control's files from hostile bytes: Velora's secret, its
// certificate and its key (each beside two sound ones), and the companion's
// pairing file. Every one is read or refused with a message naming it, and
// a pairing read is saved and read back the same.
#include "velora/remote/remote_client.h"
#include "velora/remote/remote_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct TSoundIdentity {
  QTemporaryDir Dir;
  std::array<QByteArray, 3> Files;  // secret, certificate, key
};

const std::array<String, 3> kNames = {RemoteSecretFileName, RemoteCertificateFileName, RemoteKeyFileName};

// Velora's own files, made once as Velora makes them.
const TSoundIdentity& Sound() {
  static TSoundIdentity* sound = [] {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    auto* s = new TSoundIdentity;
    TVeloraRemoteIdentity identity;
    String error;
    if (!identity.Load(s->Dir.path(), error)) std::abort();
    for (size_t i = 0; i < kNames.size(); ++i) {
      QFile f(QDir(s->Dir.path()).filePath(kNames[i]));
      if (!f.open(QIODevice::ReadOnly)) std::abort();
      s->Files[i] = f.readAll();
    }
    return s;
  }();
  return *sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 16)) return 0;
  const TSoundIdentity& sound = Sound();
  const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  static QTemporaryDir work;
  String error;
  for (size_t hostile = 0; hostile < kNames.size(); ++hostile) {
    const String folder = QDir(work.path()).filePath(QStringLiteral("identity"));
    QDir().mkpath(folder);
    for (size_t i = 0; i < kNames.size(); ++i)
      if (!WritePrivateFile(QDir(folder).filePath(kNames[i]), i == hostile ? bytes : sound.Files[i], error))
        std::abort();
    TVeloraRemoteIdentity identity;
    error.clear();
    if (identity.Load(folder, error)) {
      if (identity.Secret().size() != RemoteSecretBytes || identity.Certificate().isNull() || identity.Key().isNull())
        std::abort();
    } else if (!error.contains(folder)) {
      std::abort();
    }
  }

  const String pairingPath = QDir(work.path()).filePath(QStringLiteral("VeloraRemote.ini"));
  if (!WritePrivateFile(pairingPath, bytes, error)) std::abort();
  TRemotePairing pairing;
  error.clear();
  if (!LoadPairing(pairingPath, pairing, error)) {
    if (!error.contains(pairingPath)) std::abort();
    return 0;
  }
  const String copyPath = QDir(work.path()).filePath(QStringLiteral("VeloraRemote copy.ini"));
  TRemotePairing again;
  if (!SavePairing(copyPath, pairing, error) || !LoadPairing(copyPath, again, error)) std::abort();
  if (again.Host != pairing.Host || again.Port != pairing.Port || again.Secret != pairing.Secret ||
      again.CertificateSha256 != pairing.CertificateSha256)
    std::abort();
  return 0;
}
