#include "velora/remote/remote_client.h"

#include "velora/remote/remote_identity.h"
#include "velora/remote/remote_protocol.h"
#include "velora/remote/remote_texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace {
constexpr int TimeoutMs = 10'000;
}

String DefaultPairingFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("VeloraRemote.ini"));
}

bool LoadPairing(const String& Path, TRemotePairing& Pairing, String& Error) {
  QByteArray data;
  if (!ReadPrivateFile(Path, data, Error)) {
    Error += QStringLiteral(" Pair first: VeloraRemote pair HOST CODE");
    return false;
  }
  TRemotePairing p;
  for (const QByteArray& raw : data.split('\n')) {
    const QByteArray line = raw.trimmed();
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
    if (key == "Host") p.Host = QString::fromUtf8(value);
    else if (key == "Port") p.Port = static_cast<uint16_t>(value.toUInt());
    else if (key == "Certificate") p.CertificateSha256 = QByteArray::fromHex(value);
    else if (key == "Secret") p.Secret = QByteArray::fromHex(value);
  }
  if (p.Host.isEmpty() || p.Port == 0 || p.CertificateSha256.size() != 32 || p.Secret.size() != RemoteSecretBytes) {
    Error = QStringLiteral("%1 is not a pairing file; pair again.").arg(Path);
    return false;
  }
  Pairing = p;
  return true;
}

bool SavePairing(const String& Path, const TRemotePairing& Pairing, String& Error) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  const QByteArray text = "Host=" + Pairing.Host.toUtf8() + "\nPort=" + QByteArray::number(Pairing.Port) +
                          "\nCertificate=" + Pairing.CertificateSha256.toHex() + "\nSecret=" +
                          Pairing.Secret.toHex() + "\n";
  return WritePrivateFile(Path, text, Error);
}

bool ReadRemoteChallenge(const String& Hello, const String& Host, QByteArray& Nonce, String& Error) {
  const QStringList words = Hello.split(QLatin1Char(' '));
  if (Hello.startsWith(QLatin1String("DENIED "))) {
    Error = QStringLiteral("Velora refused: %1").arg(Hello.mid(7));
    return false;
  }
  if (words.size() != 3 || words[0] != QLatin1String("HELLO") || words[1] != QLatin1String(RemoteProtocolName)) {
    Error = QStringLiteral("The peer at %1 does not speak Velora's remote protocol.").arg(Host);
    return false;
  }
  Nonce = QByteArray::fromHex(words[2].toLatin1());
  if (Nonce.size() != RemoteNonceBytes) {
    Error = QStringLiteral("The peer at %1 sent a malformed challenge.").arg(Host);
    return false;
  }
  return true;
}

bool ReadRemoteWelcome(const String& Reply, String& Error) {
  if (Reply == QLatin1String("WELCOME")) return true;
  Error = Reply.startsWith(QLatin1String("DENIED"))
              ? QStringLiteral("Velora refused: %1. Check the pairing code.").arg(Reply.mid(7))
              : QStringLiteral("Velora answered %1").arg(Reply.left(80));
  return false;
}

bool TVeloraRemoteClient::SendPayload(const QByteArray& Payload, String& Error) {
  if (!fSocket) {
    Error = QStringLiteral("Not connected to Velora.");
    return false;
  }
  fSocket->write(EncodeRemoteFrame(Payload));
  if (!fSocket->waitForBytesWritten(TimeoutMs) && fSocket->bytesToWrite() > 0) {
    Error = QStringLiteral("Velora did not take the message: %1").arg(fSocket->errorString());
    return false;
  }
  return true;
}

bool TVeloraRemoteClient::Receive(String& Text, String& Error) {
  TRemoteFrameReader reader;
  for (;;) {
    if (!reader.Feed(fBuffer)) {
      Error = QStringLiteral("Velora sent a malformed frame (%1).").arg(reader.Error());
      return false;
    }
    fBuffer.clear();
    if (auto frame = reader.Next()) {
      // Keep what came after this frame for the next call.
      while (auto more = reader.Next()) fBuffer += EncodeRemoteFrame(*more);
      Text = QString::fromUtf8(*frame);
      return true;
    }
    if (!fSocket || (!fSocket->waitForReadyRead(TimeoutMs) && fSocket->bytesAvailable() == 0)) {
      Error = fSocket && fSocket->state() == QAbstractSocket::ConnectedState
                  ? QStringLiteral("Velora did not answer in time.")
                  : QStringLiteral("Velora closed the connection.");
      return false;
    }
    fBuffer = fSocket->readAll();
  }
}

bool TVeloraRemoteClient::Connect(TRemotePairing& Pairing, bool Pinned, String& Error) {
  fSocket = std::make_unique<QSslSocket>();
  fBuffer.clear();
  // Velora's certificate is its own, signed by no authority: it is checked
  // against the fingerprint kept at pairing, and at pairing the answer to
  // the challenge covers the fingerprint seen, so a certificate in the
  // middle cannot pass.
  fSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
  fSocket->setProtocol(QSsl::TlsV1_2OrLater);
  fSocket->connectToHostEncrypted(Pairing.Host, Pairing.Port);
  if (!fSocket->waitForEncrypted(TimeoutMs)) {
    Error = QStringLiteral("Velora at %1 port %2 could not be reached: %3")
                .arg(Pairing.Host)
                .arg(Pairing.Port)
                .arg(fSocket->errorString());
    return false;
  }
  const QByteArray seen = fSocket->peerCertificate().digest(QCryptographicHash::Sha256);
  if (Pinned && !ConstantTimeEqual(seen, Pairing.CertificateSha256)) {
    fSocket->abort();
    Error = QStringLiteral("The certificate of Velora at %1 is not the one paired; nothing was sent. "
                           "Pair again if Velora was set up anew.")
                .arg(Pairing.Host);
    return false;
  }
  String hello;
  if (!Receive(hello, Error)) return false;
  QByteArray nonce;
  if (!ReadRemoteChallenge(hello, Pairing.Host, nonce, Error)) return false;
  const QByteArray answer = RemoteAnswer(Pairing.Secret, nonce, seen);
  if (!SendPayload("AUTH " + answer.toHex(), Error)) return false;
  String reply;
  if (!Receive(reply, Error)) {
    Error = QStringLiteral("Velora refused the pairing: %1").arg(Error);
    return false;
  }
  if (!ReadRemoteWelcome(reply, Error)) return false;
  if (!Pinned) Pairing.CertificateSha256 = seen;
  return true;
}

bool TVeloraRemoteClient::RunAction(const String& Name, String& Error) {
  if (!RemoteActionByName(Name)) {
    Error = QStringLiteral("%1 is not one of Velora's actions: %2").arg(Name, RemoteActionNames().join(QStringLiteral(", ")));
    return false;
  }
  if (!SendPayload("ACTION " + Name.toUtf8(), Error)) return false;
  for (;;) {
    String reply;
    if (!Receive(reply, Error)) return false;
    if (reply == QLatin1String("DONE ") + Name) return true;
    if (reply.startsWith(QLatin1String("REFUSED"))) {
      Error = QStringLiteral("Velora refused the action %1.").arg(Name);
      return false;
    }
    // Resources pushed meanwhile are skipped.
  }
}

bool TVeloraRemoteClient::GetResource(const String& Name, String& Value, String& Error) {
  if (!SendPayload("GET " + Name.toUtf8(), Error)) return false;
  const String prefix = QStringLiteral("RESOURCE ") + Name + QLatin1Char(' ');
  for (;;) {
    String reply;
    if (!Receive(reply, Error)) return false;
    if (reply.startsWith(prefix) || reply == prefix.trimmed()) {
      Value = reply.mid(prefix.size());
      return true;
    }
    if (reply.startsWith(QLatin1String("REFUSED"))) {
      Error = QStringLiteral("Velora has no resource %1.").arg(Name);
      return false;
    }
  }
}
