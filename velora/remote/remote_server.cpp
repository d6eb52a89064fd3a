#include "velora/remote/remote_server.h"

#include "suite/suite_folders.h"
#include "velora/remote/remote_identity.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocale>
#include <QNetworkInterface>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTime>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcVeloraRemote, "velora.remote")

namespace {
// A peer has this long to answer the challenge (after the TLS handshake,
// which has the same limit of its own).
constexpr int AnswerTimeoutMs = 10'000;
constexpr size_t PeersMax = 4;
constexpr int64_t WaitMaxMs = 300'000;
constexpr int64_t WindowMs = 60'000;
constexpr size_t WindowFailuresMax = 10;

int64_t SteadyMs() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

String PeerName(QSslSocket* Socket) { return Socket->peerAddress().toString(); }

// VELORA_REMOTE_PORT chooses another port than the usual one (0: any free
// port), so that two Velora sessions on one machine, or a test run beside a
// user's Velora, do not fight over it. A value that is no port is ignored.
uint16_t PortFromEnvironment() {
  bool ok = false;
  const uint port = qEnvironmentVariable("VELORA_REMOTE_PORT").toUInt(&ok);
  if (!ok || port > 65535) return RemoteDefaultPort;
  return static_cast<uint16_t>(port);
}
}  // namespace

bool IsLocalNetworkAddress(const QHostAddress& Address) {
  if (Address.isLoopback() || Address.isLinkLocal() || Address.isUniqueLocalUnicast()) return true;
  bool isV4 = false;
  const quint32 v4 = Address.toIPv4Address(&isV4);  // also IPv4-mapped IPv6
  if (!isV4) return false;
  return (v4 >> 24) == 10 || (v4 >> 20) == ((172u << 4) | 1u) || (v4 >> 16) == ((192u << 8) | 168u) ||
         (v4 >> 16) == ((169u << 8) | 254u) || (v4 >> 24) == 127;
}

QList<QHostAddress> LocalNetworkAddresses() {
  QList<QHostAddress> out;
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (IsLocalNetworkAddress(a)) out << a;
  return out;
}

TRemoteAttemptLimit::TRemoteAttemptLimit(std::function<int64_t()> Clock) : fClock(std::move(Clock)) {}

int64_t TRemoteAttemptLimit::WaitFor(const QHostAddress& Address) const {
  const int64_t now = fClock();
  int64_t wait = 0;
  const auto it = fByAddress.find(Address.toString());
  if (it != fByAddress.end()) wait = std::max<int64_t>(0, it->second.Until - now);
  const auto recent = std::count_if(fRecent.begin(), fRecent.end(), [&](int64_t t) { return now - t < WindowMs; });
  if (static_cast<size_t>(recent) >= WindowFailuresMax) {
    const int64_t oldest = *std::min_element(fRecent.begin(), fRecent.end());
    wait = std::max(wait, oldest + WindowMs - now);
  }
  return wait;
}

void TRemoteAttemptLimit::Failed(const QHostAddress& Address) {
  const int64_t now = fClock();
  Record& r = fByAddress[Address.toString()];
  r.Failures = std::min(r.Failures + 1, 30);
  r.Until = now + std::min<int64_t>(WaitMaxMs, int64_t(1000) << (r.Failures - 1 < 9 ? r.Failures - 1 : 9));
  std::erase_if(fRecent, [&](int64_t t) { return now - t >= WindowMs; });
  fRecent.push_back(now);
}

void TRemoteAttemptLimit::Succeeded(const QHostAddress& Address) { fByAddress.erase(Address.toString()); }

struct TVeloraRemoteServer::Peer {
  QSslSocket* Socket = nullptr;
  TRemoteFrameReader Reader;
  QByteArray Nonce;
  bool Authenticated = false;
  QTimer* Deadline = nullptr;
};

TVeloraRemoteServer::TVeloraRemoteServer(TVeloraRemoteHost& Host, QObject* Parent)
    : QObject(Parent), fHost(Host), fPort(PortFromEnvironment()), fLimit(SteadyMs) {}

TVeloraRemoteServer::~TVeloraRemoteServer() { Stop(false); }

bool TVeloraRemoteServer::Activate() {
  fHost.StopShow();
  if (Active()) return true;
  auto fail = [&](const String& Message) {
    Stop(false);
    qCWarning(lcVeloraRemote).noquote() << Message;
    fHost.RemoteStatusChanged(RemoteClientStatus(false),
                              RemoteServerStatus(false, QLocale().toString(QTime::currentTime(), QLocale::LongFormat)));
    fHost.RemoteFailed(Message);
    return false;
  };

  TVeloraRemoteIdentity identity;
  String error;
  const String folder = fFolder.isEmpty() ? GetAppDataFolder(true) : fFolder;
  if (!identity.Load(folder, error)) return fail(error);
  fSecret = identity.Secret();
  fCertificateSha256 = identity.Certificate().digest(QCryptographicHash::Sha256);

  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(identity.Certificate());
  config.setPrivateKey(identity.Key());
  config.setPeerVerifyMode(QSslSocket::VerifyNone);  // peers prove themselves by the challenge
  config.setProtocol(QSsl::TlsV1_2OrLater);

  const QList<QHostAddress> addresses = fAddressesSet ? fAddresses : LocalNetworkAddresses();
  uint16_t port = fPort;
  String lastError;
  for (const QHostAddress& address : addresses) {
    if (!IsLocalNetworkAddress(address)) continue;
    auto* server = new QSslServer(this);
    server->setSslConfiguration(config);
    server->setHandshakeTimeout(AnswerTimeoutMs);
    server->setMaxPendingConnections(static_cast<int>(PeersMax));
    if (!server->listen(address, port)) {
      lastError = QStringLiteral("%1 port %2: %3").arg(address.toString()).arg(port).arg(server->errorString());
      delete server;
      continue;
    }
    port = server->serverPort();
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, server] { Accept(server); });
    connect(server, &QSslServer::errorOccurred, this, [](QSslSocket* s, QAbstractSocket::SocketError) {
      qCWarning(lcVeloraRemote).noquote()
          << QStringLiteral("Remote peer %1: %2").arg(s->peerAddress().toString(), s->errorString());
    });
    fServers.push_back(server);
  }
  if (fServers.empty())
    return fail(lastError.isEmpty()
                    ? QStringLiteral("The remote control found no local network address to listen on.")
                    : QStringLiteral("The remote control could not listen on %1.").arg(lastError));
  fListeningPort = port;
  qCInfo(lcVeloraRemote).noquote() << QStringLiteral("Remote control listening on port %1").arg(port);

  if (identity.Created()) fHost.ShowRemotePairingCode(PairingCode(fSecret));
  fHost.RemoteStatusChanged(RemoteClientStatus(true),
                            RemoteServerStatus(true, QLocale().toString(QTime::currentTime(), QLocale::LongFormat)));
  PublishShowSettings();
  return true;
}

void TVeloraRemoteServer::Deactivate() {
  Stop(true);
}

void TVeloraRemoteServer::Stop(bool Notify) {
  const bool was = Active();
  for (auto& [socket, peer] : fPeers) {
    peer->Deadline->stop();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  fPeers.clear();
  for (QSslServer* server : fServers) {
    server->disconnect(this);
    server->close();
    server->deleteLater();
  }
  fServers.clear();
  fListeningPort = 0;
  fSecret.clear();
  if (Notify && was)
    fHost.RemoteStatusChanged(RemoteClientStatus(false),
                              RemoteServerStatus(false, QLocale().toString(QTime::currentTime(), QLocale::LongFormat)));
}

void TVeloraRemoteServer::Accept(QSslServer* Server) {
  while (Server->hasPendingConnections()) {
    auto* socket = qobject_cast<QSslSocket*>(Server->nextPendingConnection());
    if (!socket) continue;
    socket->setParent(this);
    const QHostAddress address = socket->peerAddress();
    if (!IsLocalNetworkAddress(address)) {
      qCWarning(lcVeloraRemote).noquote()
          << QStringLiteral("Remote peer %1 is not on the local network; refused.").arg(address.toString());
      socket->abort();
      socket->deleteLater();
      continue;
    }
    if (const int64_t wait = fLimit.WaitFor(address); wait > 0) {
      Refuse(socket, QStringLiteral("DENIED too many attempts; try again in %1 s").arg((wait + 999) / 1000),
             QStringLiteral("came back too soon after wrong answers"));
      continue;
    }
    if (fPeers.size() >= PeersMax) {
      Refuse(socket, QStringLiteral("DENIED too many peers"), QStringLiteral("is one peer too many"));
      continue;
    }
    auto peer = std::make_unique<Peer>();
    peer->Socket = socket;
    peer->Nonce = RemoteRandomBytes(RemoteNonceBytes);
    peer->Deadline = new QTimer(socket);
    peer->Deadline->setSingleShot(true);
    connect(peer->Deadline, &QTimer::timeout, this, [this, socket] {
      Drop(socket, QStringLiteral("gave no answer in time"));
    });
    peer->Deadline->start(AnswerTimeoutMs);
    connect(socket, &QIODevice::readyRead, this, [this, socket] { Read(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
      if (fPeers.erase(socket)) socket->deleteLater();
    });
    const QByteArray nonce = peer->Nonce;
    fPeers.emplace(socket, std::move(peer));
    Send(socket, QStringLiteral("HELLO"), QString::fromLatin1(RemoteProtocolName) + QLatin1Char(' ') +
                                               QString::fromLatin1(nonce.toHex()));
    if (socket->bytesAvailable() > 0) Read(socket);
  }
}

void TVeloraRemoteServer::Send(QSslSocket* Socket, const QString& Verb, const QString& Rest) {
  QByteArray frame = EncodeRemoteMessage(Verb, Rest);
  if (frame.size() - 4 > static_cast<qsizetype>(RemoteFrameMax))
    frame = EncodeRemoteMessage(Verb, Rest.left(static_cast<qsizetype>(RemoteFrameMax / 4)));
  Socket->write(frame);
}

void TVeloraRemoteServer::Refuse(QSslSocket* Socket, const String& Reply, const String& Why) {
  qCWarning(lcVeloraRemote).noquote()
      << QStringLiteral("Remote peer %1 %2; disconnected.").arg(PeerName(Socket), Why);
  Socket->write(EncodeRemoteFrame(Reply.toUtf8()));
  connect(Socket, &QAbstractSocket::disconnected, Socket, &QObject::deleteLater);
  Socket->disconnectFromHost();  // sends what is written, then closes
  QTimer::singleShot(AnswerTimeoutMs, Socket, [Socket] { Socket->abort(); Socket->deleteLater(); });
}

void TVeloraRemoteServer::Drop(QSslSocket* Socket, const String& Why, const String& Reply) {
  const auto it = fPeers.find(Socket);
  if (it == fPeers.end()) return;
  it->second->Deadline->stop();
  Socket->disconnect(this);
  fPeers.erase(it);
  if (!Reply.isEmpty()) {
    Refuse(Socket, Reply, Why);  // the peer learns why before the line closes
    return;
  }
  qCWarning(lcVeloraRemote).noquote()
      << QStringLiteral("Remote peer %1 %2; disconnected.").arg(PeerName(Socket), Why);
  Socket->abort();
  Socket->deleteLater();
}

void TVeloraRemoteServer::Read(QSslSocket* Socket) {
  const auto it = fPeers.find(Socket);
  if (it == fPeers.end()) return;
  Peer& peer = *it->second;
  if (!peer.Reader.Feed(Socket->readAll())) {
    Drop(Socket, QStringLiteral("sent a malformed frame (%1)").arg(peer.Reader.Error()));
    return;
  }
  while (auto frame = peer.Reader.Next()) {
    const auto message = ParseRemoteMessage(*frame);
    if (!message) {
      Drop(Socket, QStringLiteral("sent a message that is not plain text"));
      return;
    }
    Handle(peer, *message);
    if (fPeers.find(Socket) == fPeers.end()) return;  // dropped while handling
  }
}

void TVeloraRemoteServer::Handle(Peer& P, const TRemoteMessage& M) {
  QSslSocket* socket = P.Socket;
  if (!P.Authenticated) {
    if (M.Verb != QLatin1String("AUTH")) {
      Drop(socket, QStringLiteral("sent %1 before answering the challenge").arg(M.Verb.left(32)));
      return;
    }
    const QByteArray answer = QByteArray::fromHex(M.Rest.toLatin1());
    const QByteArray expected = RemoteAnswer(fSecret, P.Nonce, fCertificateSha256);
    if (!ConstantTimeEqual(answer, expected)) {
      fLimit.Failed(socket->peerAddress());
      Drop(socket, QStringLiteral("gave a wrong answer"), QStringLiteral("DENIED wrong answer"));
      return;
    }
    fLimit.Succeeded(socket->peerAddress());
    P.Authenticated = true;
    P.Deadline->stop();
    qCInfo(lcVeloraRemote).noquote() << QStringLiteral("Remote peer %1 paired.").arg(PeerName(socket));
    Send(socket, QStringLiteral("WELCOME"));
    return;
  }
  if (M.Verb == QLatin1String("ACTION")) {
    const auto action = RemoteActionByName(M.Rest);
    if (!action) {
      qCWarning(lcVeloraRemote).noquote()
          << QStringLiteral("Remote peer %1 asked for an unknown action; refused.").arg(PeerName(socket));
      Send(socket, QStringLiteral("REFUSED"), QStringLiteral("action"));
      return;
    }
    // The window's actions run from the event loop like a local command,
    // never inside this socket's read.
    QMetaObject::invokeMethod(
        this,
        [this, a = *action, name = M.Rest, s = QPointer<QSslSocket>(socket)] {
          Run(a);
          if (s && fPeers.count(s.data())) Send(s.data(), QStringLiteral("DONE"), name);
        },
        Qt::QueuedConnection);
    return;
  }
  if (M.Verb == QLatin1String("GET")) {
    if (M.Rest == RemoteSettingsResource) Send(socket, QStringLiteral("RESOURCE"), M.Rest + QLatin1Char(' ') + fSettings);
    else if (M.Rest == RemoteImageListResource)
      Send(socket, QStringLiteral("RESOURCE"), M.Rest + QLatin1Char(' ') + fImageList);
    else Send(socket, QStringLiteral("REFUSED"), QStringLiteral("resource"));
    return;
  }
  if (M.Verb == QLatin1String("RESOURCE")) {
    // Nothing in Velora reads what a peer sends; it is refused, not kept.
    qCWarning(lcVeloraRemote).noquote()
        << QStringLiteral("Remote peer %1 sent a resource; refused.").arg(PeerName(socket));
    Send(socket, QStringLiteral("REFUSED"), QStringLiteral("resource"));
    return;
  }
  Drop(socket, QStringLiteral("sent an unknown message %1").arg(M.Verb.left(32)));
}

void TVeloraRemoteServer::Run(TVeloraRemoteAction Action) {
  if (!Active()) return;
  using A = TVeloraRemoteAction;
  switch (Action) {
    case A::StartShow: fHost.StartShow(); break;
    case A::StopShow: fHost.StopShow(); break;
    case A::PreviousImage: fHost.PreviousImage(); break;
    case A::NextImage: fHost.NextImage(); break;
    case A::MarkImage: fHost.MarkImage(); break;
    case A::RotateCW: fHost.RotateCW(); break;
    case A::RotateCCW: fHost.RotateCCW(); break;
    case A::RotateZero: fHost.RotateZero(); break;
    case A::FullScreenView: fHost.FullScreenView(); break;
    case A::NormalView: fHost.NormalView(); break;
    case A::Auto2: fHost.Auto2(); break;
    case A::TurnChangeSet2: fHost.TurnChangeSet2(); break;
    case A::RandomChangeSet2: fHost.RandomChangeSet2(); break;
    case A::ShuffleChangeSet2: fHost.ShuffleChangeSet2(); break;
    case A::ReverseChangeSet2: fHost.ReverseChangeSet2(); break;
  }
}

void TVeloraRemoteServer::PublishImageList() {
  fImageList = RemoteImageListText(fHost.RemoteImages(fShareDetails), fShareDetails);
  Push(RemoteImageListResource, fImageList);
}

void TVeloraRemoteServer::PublishShowSettings() {
  fSettings = RemoteSettingsText(fHost.RemoteShowFlags());
  Push(RemoteSettingsResource, fSettings);
}

void TVeloraRemoteServer::Push(const String& Resource, const String& Value) {
  for (auto& [socket, peer] : fPeers)
    if (peer->Authenticated) Send(socket, QStringLiteral("RESOURCE"), Resource + QLatin1Char(' ') + Value);
}
