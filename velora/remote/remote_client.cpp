#include "velora/remote/remote_client.h"

#include "velora/remote/remote_identity.h"
#include "velora/remote/remote_protocol.h"
#include "velora/remote/remote_texts.h"

#include "velora/remote/remote_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHostInfo>
#include <QStandardPaths>

namespace {
constexpr int TimeoutMs = 10'000;
}

bool ParseRemoteHost(const String& Text, String& Host, uint16_t& Port, String& Error) {
  String host = Text.trimmed();
  String port;
  if (host.startsWith(QLatin1Char('['))) {
    const qsizetype close = host.indexOf(QLatin1Char(']'));
    const String after = close < 0 ? String() : host.mid(close + 1);
    if (close < 0 || (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))) {
      Error = QStringLiteral("%1 is not a host: write an IPv6 address with a port as [ADDRESS]:PORT.").arg(Text);
      return false;
    }
    port = after.mid(1);
    if (!after.isEmpty() && port.isEmpty()) port = QStringLiteral(" ");  // "[::1]:" names no port
    host = host.mid(1, close - 1);
  } else if (host.count(QLatin1Char(':')) == 1) {
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    port = host.mid(colon + 1);
    if (port.isEmpty()) port = QStringLiteral(" ");
    host = host.left(colon);
  }
  Port = RemoteDefaultPort;
  if (!port.isEmpty()) {
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number == 0 || number > 65535) {
      Error = QStringLiteral("%1 is not a port").arg(port.trimmed());
      return false;
    }
    Port = static_cast<uint16_t>(number);
  }
  if (host.isEmpty()) {
    Error = QStringLiteral("%1 names no host.").arg(Text);
    return false;
  }
  Host = host;
  return true;
}

bool KeepLocalAddresses(const String& Host, const QList<QHostAddress>& Resolved, QList<QHostAddress>& Addresses,
                        String& Error) {
  Addresses.clear();
  QStringList elsewhere;
  for (const QHostAddress& a : Resolved) {
    if (IsLocalNetworkAddress(a)) {
      if (!Addresses.contains(a)) Addresses << a;
    } else {
      elsewhere << a.toString();
    }
  }
  if (!Addresses.isEmpty()) return true;
  const QHostAddress literal(Host);
  Error = !literal.isNull() || elsewhere.isEmpty()
              ? QStringLiteral("%1 is not an address on the local network; Velora listens only there.").arg(Host)
              : QStringLiteral("%1 (%2) is not an address on the local network; Velora listens only there.")
                    .arg(Host, elsewhere.join(QStringLiteral(", ")));
  return false;
}

bool LocalAddressesOf(const String& Host, QList<QHostAddress>& Addresses, String& Error) {
  const QHostAddress literal(Host);
  if (!literal.isNull()) return KeepLocalAddresses(Host, {literal}, Addresses, Error);
  const QHostInfo info = QHostInfo::fromName(Host);
  if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
    Error = QStringLiteral("%1 could not be resolved to an address: %2").arg(Host, info.errorString());
    return false;
  }
  return KeepLocalAddresses(Host, info.addresses(), Addresses, Error);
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
  QList<QHostAddress> addresses;
  if (!LocalAddressesOf(Pairing.Host, addresses, Error)) return false;
  QStringList problems;
  for (const QHostAddress& address : addresses) {
    bool final = false;
    if (ConnectTo(address, Pairing, Pinned, final, Error)) return true;
    if (final || addresses.size() == 1) return false;
    problems << Error;
  }
  Error = QStringLiteral("Velora was not found at any address of %1: %2")
              .arg(Pairing.Host, problems.join(QLatin1Char(' ')));
  return false;
}

bool TVeloraRemoteClient::ConnectTo(const QHostAddress& Address, TRemotePairing& Pairing, bool Pinned, bool& Final,
                                    String& Error) {
  fSocket = std::make_unique<QSslSocket>();
  fBuffer.clear();
  Final = false;
  const String where = Address.toString() + QStringLiteral(" port ") + QString::number(Pairing.Port);
  // Velora's certificate is its own, signed by no authority: it is checked
  // against the fingerprint kept at pairing, and at pairing the answer to
  // the challenge covers the fingerprint seen, so a certificate in the
  // middle cannot pass.
  fSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
  fSocket->setProtocol(QSsl::TlsV1_2OrLater);
  fSocket->connectToHostEncrypted(Address.toString(), Pairing.Port);
  if (!fSocket->waitForEncrypted(TimeoutMs)) {
    // Velora answers a TLS hello at once; what takes the connection and
    // then stays silent, speaks something else or hangs up is another
    // program on that port.
    const bool connected = fSocket->state() == QAbstractSocket::ConnectedState;
    switch (fSocket->error()) {
      case QAbstractSocket::ConnectionRefusedError:
        Error = QStringLiteral("Nothing listens at %1; is Velora's remote control active there?").arg(where);
        break;
      case QAbstractSocket::SocketTimeoutError:
        Error = connected ? QStringLiteral("What answers at %1 is not Velora: it took the connection but gave no "
                                           "TLS answer within %2 s. Another program may hold that port.")
                                .arg(where, QString::number(TimeoutMs / 1000))
                          : QStringLiteral("Velora at %1 could not be reached: %2").arg(where, fSocket->errorString());
        break;
      case QAbstractSocket::SslHandshakeFailedError:
        Error = QStringLiteral("What answers at %1 is not Velora: it does not speak TLS as Velora does (%2). "
                               "Another program may hold that port.")
                    .arg(where, fSocket->errorString());
        break;
      case QAbstractSocket::RemoteHostClosedError:
        Error = QStringLiteral("The program at %1 closed the connection before TLS began: it is not Velora, or "
                               "Velora turned the connection away while too many others wait.")
                    .arg(where);
        break;
      default:
        Error = QStringLiteral("Velora at %1 could not be reached: %2").arg(where, fSocket->errorString());
    }
    fSocket->abort();
    return false;
  }
  const QByteArray seen = fSocket->peerCertificate().digest(QCryptographicHash::Sha256);
  if (Pinned && !ConstantTimeEqual(seen, Pairing.CertificateSha256)) {
    fSocket->abort();
    Error = QStringLiteral("The certificate of Velora at %1 is not the one paired; nothing was sent. "
                           "Pair again if Velora was set up anew.")
                .arg(where);
    return false;
  }
  String hello;
  if (!Receive(hello, Error)) return false;
  QByteArray nonce;
  if (!ReadRemoteChallenge(hello, where, nonce, Error)) {
    Final = hello.startsWith(QLatin1String("DENIED "));
    return false;
  }
  Final = true;  // Velora from here on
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
