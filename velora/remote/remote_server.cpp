#include "velora/remote/remote_server.h"

#include "suite/suite_folders.h"
#include "velora/remote/remote_identity.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocale>
#include <QNetworkInterface>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QSslSocket>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <deque>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcVeloraRemote, "velora.remote")

namespace {
// Paired peers at once.
constexpr size_t PeersMax = 4;
// Peers that have not answered the challenge yet (still in the TLS
// handshake, or given the challenge): at most this many from one address,
// and this many in all. They never take the places of paired peers. When
// all are taken, a newcomer takes the place of one of them (GivingWay), and
// the address that loses a place is slowed down as after a wrong answer, so
// peers that reconnect as fast as they are dropped soon have to wait.
constexpr size_t UnansweredPerAddressMax = 2;
constexpr size_t UnansweredMax = 8;
// A peer that has begun its TLS handshake is busy pairing for this long
// after it connected, and no newcomer takes its place (a real companion
// sends its hello at once and answers within milliseconds; a slow device
// gets seconds). A peer that stalls is pushed out after that.
constexpr int64_t HandshakeInTimeMs = 3'000;
// Connections waiting in the system's queue before Velora takes them: room
// for a churning crowd and the companion behind it.
constexpr int ListenBacklog = 256;
constexpr int64_t WaitMaxMs = 300'000;
// Records of addresses whose wait is long over are forgotten beyond this
// many, so that many addresses cannot make the table grow without end; past
// RecordsMax, those whose wait ends soonest go first.
constexpr size_t RecordsKept = 256;
constexpr size_t RecordsMax = 8192;
// The log's summary counts this many addresses one by one, the rest together.
constexpr size_t SummaryAddressesCounted = 1024;
constexpr int SummaryAddressesNamed = 5;
// The first byte of every TLS connection: a handshake record.
constexpr char TlsHandshakeRecord = 0x16;

int64_t SteadyMs() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

// An IPv4 peer reached over an IPv6 socket is the same address.
QHostAddress Plain(const QHostAddress& Address) {
  bool isV4 = false;
  const quint32 v4 = Address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4) : Address;
}

// Peers that count as one when places are shared out: an IPv4 host has one
// address, an IPv6 host as many as it likes within its /64.
String GroupOf(const QHostAddress& Address) {
  if (Address.protocol() != QAbstractSocket::IPv6Protocol) return Address.toString();
  Q_IPV6ADDR bytes = Address.toIPv6Address();
  for (int i = 8; i < 16; ++i) bytes[i] = 0;
  return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

String Seconds(int Ms) {
  return Ms % 1000 == 0 ? QStringLiteral("%1 s").arg(Ms / 1000) : QStringLiteral("%1 ms").arg(Ms);
}

// Closes a connection not yet taken with a reset, so that neither side
// keeps it in TIME_WAIT however many are turned away.
void CloseAtOnce(qintptr Descriptor) {
  const linger hard{1, 0};
  ::setsockopt(int(Descriptor), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(int(Descriptor));
}

// Hands each accepted connection over as its descriptor, so that the TLS
// handshake is ours to time, to judge and to log with the peer's address.
// They are handed over a few at a time from the event loop: peers that
// reconnect as fast as they are turned away would otherwise keep Velora
// accepting, and the companion's handshake would never get its turn.
class TRemoteListener : public QTcpServer {
 public:
  std::function<void(qintptr)> OnConnection;
  ~TRemoteListener() override {
    for (const qintptr d : fWaiting) CloseAtOnce(d);
  }

 protected:
  void incomingConnection(qintptr Descriptor) override {
    if (fWaiting.size() >= WaitingMax) {
      CloseAtOnce(Descriptor);
      return;
    }
    fWaiting.push_back(Descriptor);
    if (!fHandOverDue) {
      fHandOverDue = true;
      QMetaObject::invokeMethod(this, [this] { HandOver(); }, Qt::QueuedConnection);
    }
  }

 private:
  static constexpr size_t BatchSize = 16;
  static constexpr size_t WaitingMax = 1024;
  void HandOver() {
    fHandOverDue = false;
    for (size_t i = 0; i < BatchSize && !fWaiting.empty(); ++i) {
      const qintptr d = fWaiting.front();
      fWaiting.pop_front();
      if (OnConnection) OnConnection(d);
      else CloseAtOnce(d);
    }
    if (!fWaiting.empty()) {
      fHandOverDue = true;
      QMetaObject::invokeMethod(this, [this] { HandOver(); }, Qt::QueuedConnection);
    }
  }
  std::deque<qintptr> fWaiting;
  bool fHandOverDue = false;
};

// The peer's address of a connection not yet taken; null if it has none.
QHostAddress PeerOf(qintptr Descriptor) {
  sockaddr_storage storage{};
  socklen_t size = sizeof storage;
  if (::getpeername(int(Descriptor), reinterpret_cast<sockaddr*>(&storage), &size) != 0) return QHostAddress();
  QHostAddress address(reinterpret_cast<const sockaddr*>(&storage));
  return Plain(address);
}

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
  const auto it = fByAddress.find(Plain(Address).toString());
  return it == fByAddress.end() ? 0 : std::max<int64_t>(0, it->second.Until - fClock());
}

void TRemoteAttemptLimit::Failed(const QHostAddress& Address) {
  const int64_t now = fClock();
  if (fByAddress.size() >= RecordsKept)
    std::erase_if(fByAddress, [&](const auto& Entry) { return Entry.second.Until + WaitMaxMs <= now; });
  if (fByAddress.size() >= RecordsMax) {
    std::vector<int64_t> until;
    until.reserve(fByAddress.size());
    for (const auto& [address, record] : fByAddress) until.push_back(record.Until);
    auto cut = until.begin() + static_cast<std::ptrdiff_t>(RecordsMax / 4);
    std::nth_element(until.begin(), cut, until.end());
    std::erase_if(fByAddress, [&](const auto& Entry) { return Entry.second.Until <= *cut; });
  }
  Record& r = fByAddress[Plain(Address).toString()];
  r.Failures = std::min(r.Failures + 1, 30);
  r.Until = now + std::min<int64_t>(WaitMaxMs, int64_t(1000) << (r.Failures - 1 < 9 ? r.Failures - 1 : 9));
}

void TRemoteAttemptLimit::Succeeded(const QHostAddress& Address) { fByAddress.erase(Plain(Address).toString()); }

TRemoteLogLimit::TRemoteLogLimit(std::function<int64_t()> Clock) : fClock(std::move(Clock)) {
  fWindowStart = fClock();
}

QStringList TRemoteLogLimit::Line(const String& Address, const String& Text) {
  QStringList out;
  if (const String summary = Due(); !summary.isEmpty()) out << summary;
  if (fWritten < LinesPerWindow) {
    ++fWritten;
    out << Text;
    return out;
  }
  ++fLeftOut;
  if (const auto it = fByAddress.find(Address); it != fByAddress.end()) ++it->second;
  else if (fByAddress.size() < SummaryAddressesCounted) fByAddress.emplace(Address, 1);
  else ++fLeftOutElsewhere;
  return out;
}

String TRemoteLogLimit::Due() {
  if (fClock() - fWindowStart < WindowMs) return String();
  return Flush();
}

String TRemoteLogLimit::Flush() {
  const String summary = fLeftOut > 0 ? Summary() : String();
  fWindowStart = fClock();
  fWritten = 0;
  fLeftOut = fLeftOutElsewhere = 0;
  fByAddress.clear();
  return summary;
}

String TRemoteLogLimit::Summary() {
  std::vector<std::pair<uint64_t, String>> most;
  for (const auto& [address, count] : fByAddress) most.emplace_back(count, address);
  const size_t named = std::min<size_t>(most.size(), SummaryAddressesNamed);
  std::partial_sort(most.begin(), most.begin() + static_cast<std::ptrdiff_t>(named), most.end(),
                    [](const auto& A, const auto& B) { return A.first > B.first || (A.first == B.first && A.second < B.second); });
  QStringList parts;
  uint64_t elsewhere = fLeftOutElsewhere;
  for (size_t i = 0; i < most.size(); ++i) {
    if (i < named) parts << most[i].second + QStringLiteral(": ") + QString::number(most[i].first);
    else elsewhere += most[i].first;
  }
  if (elsewhere > 0) parts << QStringLiteral("other addresses: %1").arg(elsewhere);
  const String from = parts.join(QStringLiteral(", "));
  const int64_t seconds = std::max<int64_t>(0, (fClock() - fWindowStart) / 1000);
  return QStringLiteral("%1 more lines about remote peers that were refused or dropped within %2 s were left out "
                        "of the log (%3).")
      .arg(QString::number(fLeftOut), QString::number(seconds), from);
}

struct TVeloraRemoteServer::Peer {
  QSslSocket* Socket = nullptr;
  // Kept from the start: a socket that has gone no longer tells it.
  QHostAddress Address;
  String Name;
  uint64_t Arrival = 0;
  int64_t ArrivalMs = 0;  // SteadyMs
  bool HandshakeBegun = false;
  bool Encrypted = false;
  TRemoteFrameReader Reader;
  QByteArray Nonce;
  bool Authenticated = false;
  QTimer* Deadline = nullptr;
};

TVeloraRemoteServer::TVeloraRemoteServer(TVeloraRemoteHost& Host, QObject* Parent)
    : QObject(Parent), fHost(Host), fPort(PortFromEnvironment()), fLimit(SteadyMs), fLogLimit(SteadyMs) {
  // A summary is due even when the flood has stopped.
  fLogTimer = new QTimer(this);
  fLogTimer->setInterval(int(TRemoteLogLimit::WindowMs));
  connect(fLogTimer, &QTimer::timeout, this, [this] {
    const String summary = fLogLimit.Due();
    if (!summary.isEmpty()) qCWarning(lcVeloraRemote).noquote() << summary;
    else fLogTimer->stop();
  });
}

void TVeloraRemoteServer::PeerLog(const String& Address, const String& Text) {
  const QStringList lines = fLogLimit.Line(Address, Text);
  for (const String& line : lines) qCWarning(lcVeloraRemote).noquote() << line;
  if (lines.isEmpty() && !fLogTimer->isActive()) fLogTimer->start();
}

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

  fTls = QSslConfiguration::defaultConfiguration();
  fTls.setLocalCertificate(identity.Certificate());
  fTls.setPrivateKey(identity.Key());
  fTls.setPeerVerifyMode(QSslSocket::VerifyNone);  // peers prove themselves by the challenge
  fTls.setProtocol(QSsl::TlsV1_2OrLater);

  const QList<QHostAddress> addresses = fAddressesSet ? fAddresses : LocalNetworkAddresses();
  uint16_t port = fPort;
  fListening.clear();
  fListenProblems.clear();
  for (const QHostAddress& address : addresses) {
    if (!IsLocalNetworkAddress(address)) continue;
    auto* server = new TRemoteListener;
    server->setParent(this);
    server->setListenBacklogSize(ListenBacklog);
    server->OnConnection = [this](qintptr Descriptor) { Accept(Descriptor); };
    if (!server->listen(address, port)) {
      // One arg() call: an address may hold a "%" (fe80::1%2).
      fListenProblems << QStringLiteral("%1 port %2: %3").arg(address.toString(), QString::number(port), server->errorString());
      delete server;
      continue;
    }
    port = server->serverPort();
    fServers.push_back(server);
    fListening << address;
  }
  if (fServers.empty()) {
    const QStringList problems = fListenProblems;
    return fail(problems.isEmpty() ? QStringLiteral("The remote control found no local network address to listen on.")
                                   : QStringLiteral("The remote control could not listen on %1.")
                                         .arg(problems.join(QStringLiteral("; "))));
  }
  fListeningPort = port;
  QStringList where;
  for (const QHostAddress& a : fListening) where << a.toString();
  qCInfo(lcVeloraRemote).noquote()
      << QStringLiteral("Remote control listening on port %1 at %2").arg(QString::number(port), where.join(QStringLiteral(", ")));
  if (identity.Created()) fHost.ShowRemotePairingCode(PairingCode(fSecret));
  // Listening elsewhere is no reason to stay off, but the user must know:
  // a companion that looks there finds another program, or nothing.
  if (!fListenProblems.isEmpty()) {
    const String message = RemoteListenProblemText(fListenProblems, where, port);
    qCWarning(lcVeloraRemote).noquote() << message;
    fHost.RemoteListenProblem(message);
  }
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
  for (QTcpServer* server : fServers) {
    static_cast<TRemoteListener*>(server)->OnConnection = nullptr;
    server->close();
    server->deleteLater();
  }
  fServers.clear();
  fListening.clear();
  fListeningPort = 0;
  if (const String summary = fLogLimit.Flush(); !summary.isEmpty()) qCWarning(lcVeloraRemote).noquote() << summary;
  fLogTimer->stop();
  fSecret.clear();
  if (Notify && was)
    fHost.RemoteStatusChanged(RemoteClientStatus(false),
                              RemoteServerStatus(false, QLocale().toString(QTime::currentTime(), QLocale::LongFormat)));
}

void TVeloraRemoteServer::Accept(qintptr Descriptor) {
  // Judged before anything is built for it: turning a crowd away is cheap.
  const QHostAddress address = PeerOf(Descriptor);
  const String name = address.toString();
  const auto turnAway = [&](const String& Why) {
    PeerLog(name, QStringLiteral("Remote peer %1 %2; refused.").arg(name, Why));
    CloseAtOnce(Descriptor);
  };
  if (address.isNull()) {
    CloseAtOnce(Descriptor);  // gone already
    return;
  }
  if (!IsLocalNetworkAddress(address)) return turnAway(QStringLiteral("is not on the local network"));
  size_t fromHere = 0, unanswered = 0;
  for (auto& [s, p] : fPeers) {
    if (p->Authenticated) continue;
    ++unanswered;
    if (p->Address == address) ++fromHere;
  }
  if (fromHere >= UnansweredPerAddressMax)
    return turnAway(QStringLiteral("has %1 connections that have not answered yet").arg(fromHere));
  if (unanswered >= UnansweredMax) {
    const bool waits = fLimit.WaitFor(address) > 0;
    Peer* way = GivingWay(waits);
    if (!way)
      return turnAway(waits ? QStringLiteral("came back too soon after failed attempts while every place is taken")
                            : QStringLiteral("found every place taken by peers that are pairing"));
    // Looking at the others may have let go of some (peers that spoke no TLS).
    if (fPeers.count(way->Socket))
      Drop(way->Socket,
           QStringLiteral("gave its place to a newcomer: too many peers have not answered, most from %1")
               .arg(GroupOf(way->Address)),
           String(), true);
  }

  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(Descriptor)) {
    qCWarning(lcVeloraRemote).noquote()
        << QStringLiteral("A remote peer's connection could not be taken: %1").arg(socket->errorString());
    ::close(int(Descriptor));
    delete socket;
    return;
  }
  auto peer = std::make_unique<Peer>();
  peer->Socket = socket;
  peer->Address = address;
  peer->Name = name;
  peer->Arrival = ++fArrivals;
  peer->ArrivalMs = SteadyMs();
  peer->Deadline = new QTimer(socket);
  peer->Deadline->setSingleShot(true);
  connect(peer->Deadline, &QTimer::timeout, this, [this, socket] {
    const auto it = fPeers.find(socket);
    if (it == fPeers.end()) return;
    if (!it->second->Encrypted)
      Drop(socket, QStringLiteral("sent no TLS handshake within %1").arg(Seconds(fHandshakeMs)), String(), true);
    else
      Drop(socket, QStringLiteral("gave no answer within %1").arg(Seconds(fAnswerMs)), String(), true);
  });
  peer->Deadline->start(fHandshakeMs);
  socket->setSslConfiguration(fTls);
  connect(socket, &QIODevice::readyRead, this, [this, socket] {
    const auto it = fPeers.find(socket);
    if (it == fPeers.end()) return;
    if (socket->mode() == QSslSocket::UnencryptedMode)
      FirstBytes(*it->second);
    else if (it->second->Encrypted)
      Read(socket);
  });
  connect(socket, &QSslSocket::encrypted, this, [this, socket] {
    const auto it = fPeers.find(socket);
    if (it != fPeers.end()) Encrypted(*it->second);
  });
  connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError Error) {
    const auto it = fPeers.find(socket);
    if (it == fPeers.end() || it->second->Encrypted) return;
    if (Error == QAbstractSocket::RemoteHostClosedError)
      Drop(socket, QStringLiteral("closed the connection before the TLS handshake"));
    else
      Drop(socket, QStringLiteral("failed the TLS handshake (%1)").arg(socket->errorString()));
  });
  connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
    const auto it = fPeers.find(socket);
    if (it == fPeers.end()) return;
    if (!it->second->Encrypted) {
      Drop(socket, QStringLiteral("closed the connection before the TLS handshake"));
      return;
    }
    fPeers.erase(it);
    socket->deleteLater();
  });
  fPeers.emplace(socket, std::move(peer));
  if (socket->bytesAvailable() > 0) FirstBytes(*fPeers[socket]);
}

TVeloraRemoteServer::Peer* TVeloraRemoteServer::GivingWay(bool NewcomerWaits) {
  // A connection whose hello already waits in the system's buffer has begun
  // its handshake even if its read has not come round yet: look now, so that
  // a burst of newcomers cannot push out a companion in mid-handshake.
  std::vector<QSslSocket*> unread;
  for (auto& [s, p] : fPeers)
    if (!p->Authenticated && !p->HandshakeBegun && s->mode() == QSslSocket::UnencryptedMode && s->bytesAvailable() > 0)
      unread.push_back(s);
  for (QSslSocket* s : unread)
    if (const auto it = fPeers.find(s); it != fPeers.end()) FirstBytes(*it->second);

  std::map<String, size_t> perGroup;
  for (auto& [s, p] : fPeers)
    if (!p->Authenticated) ++perGroup[GroupOf(p->Address)];
  // 0: its address waits after failed attempts; 1: it has said nothing;
  // 2: its handshake began, but too late or too long ago; 3: it is pairing,
  // and keeps its place.
  const int64_t now = SteadyMs();
  const auto rank = [&](const Peer& P) {
    if (fLimit.WaitFor(P.Address) > 0) return 0;
    if (!P.HandshakeBegun) return 1;
    return now - P.ArrivalMs < HandshakeInTimeMs ? 3 : 2;
  };
  Peer* way = nullptr;
  int wayRank = 0;
  size_t wayGroup = 0;
  for (auto& [s, p] : fPeers) {
    if (p->Authenticated) continue;
    const int r = rank(*p);
    // A newcomer that has to wait itself takes only the place of another that waits.
    if (r == 3 || (NewcomerWaits && r > 0)) continue;
    const size_t group = perGroup[GroupOf(p->Address)];
    if (!way || r < wayRank || (r == wayRank && (group > wayGroup || (group == wayGroup && p->Arrival < way->Arrival)))) {
      way = p.get();
      wayRank = r;
      wayGroup = group;
    }
  }
  return way;
}

void TVeloraRemoteServer::FirstBytes(Peer& P) {
  // Looked at before the TLS layer reads them: a peer that speaks anything
  // else is named as such, not as a failed handshake. It is gone at once,
  // so it holds nothing up and is not counted against its address.
  char first = 0;
  if (P.Socket->peek(&first, 1) != 1) return;
  if (first != TlsHandshakeRecord) {
    Drop(P.Socket, QStringLiteral("sent something that is not TLS"));
    return;
  }
  if (P.HandshakeBegun) return;
  P.HandshakeBegun = true;
  P.Socket->startServerEncryption();
}

void TVeloraRemoteServer::Encrypted(Peer& P) {
  QSslSocket* socket = P.Socket;
  P.Encrypted = true;
  if (const int64_t wait = fLimit.WaitFor(P.Address); wait > 0) {
    Drop(socket, QStringLiteral("came back too soon after failed attempts"),
         QStringLiteral("DENIED too many attempts; try again in %1 s").arg((wait + 999) / 1000));
    return;
  }
  const auto paired = std::count_if(fPeers.begin(), fPeers.end(), [](const auto& E) { return E.second->Authenticated; });
  if (size_t(paired) >= PeersMax) {
    Drop(socket, QStringLiteral("is one peer too many"), QStringLiteral("DENIED too many peers"));
    return;
  }
  P.Nonce = RemoteRandomBytes(RemoteNonceBytes);
  P.Deadline->start(fAnswerMs);
  Send(socket, QStringLiteral("HELLO"), QString::fromLatin1(RemoteProtocolName) + QLatin1Char(' ') +
                                            QString::fromLatin1(P.Nonce.toHex()));
  if (socket->bytesAvailable() > 0) Read(socket);
}

void TVeloraRemoteServer::Send(QSslSocket* Socket, const QString& Verb, const QString& Rest) {
  QByteArray frame = EncodeRemoteMessage(Verb, Rest);
  if (frame.size() - 4 > static_cast<qsizetype>(RemoteFrameMax))
    frame = EncodeRemoteMessage(Verb, Rest.left(static_cast<qsizetype>(RemoteFrameMax / 4)));
  Socket->write(frame);
}

void TVeloraRemoteServer::Refuse(QSslSocket* Socket, const String& Name, const String& Reply, const String& Why) {
  PeerLog(Name, QStringLiteral("Remote peer %1 %2; disconnected.").arg(Name, Why));
  Socket->write(EncodeRemoteFrame(Reply.toUtf8()));
  connect(Socket, &QAbstractSocket::disconnected, Socket, &QObject::deleteLater);
  Socket->disconnectFromHost();  // sends what is written, then closes
  QTimer::singleShot(fAnswerMs, Socket, [Socket] {
    Socket->abort();
    Socket->deleteLater();
  });
}

void TVeloraRemoteServer::Drop(QSslSocket* Socket, const String& Why, const String& Reply, bool Failed) {
  const auto it = fPeers.find(Socket);
  if (it == fPeers.end()) return;
  const String name = it->second->Name;
  if (Failed) fLimit.Failed(it->second->Address);
  it->second->Deadline->stop();
  Socket->disconnect(this);
  fPeers.erase(it);
  if (!Reply.isEmpty()) {
    Refuse(Socket, name, Reply, Why);  // the peer learns why before the line closes
    return;
  }
  PeerLog(name, QStringLiteral("Remote peer %1 %2; disconnected.").arg(name, Why));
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
      Drop(socket, QStringLiteral("gave a wrong answer"), QStringLiteral("DENIED wrong answer"), true);
      return;
    }
    fLimit.Succeeded(P.Address);
    P.Authenticated = true;
    P.Deadline->stop();
    qCInfo(lcVeloraRemote).noquote() << QStringLiteral("Remote peer %1 paired.").arg(P.Name);
    Send(socket, QStringLiteral("WELCOME"));
    return;
  }
  if (M.Verb == QLatin1String("ACTION")) {
    const auto action = RemoteActionByName(M.Rest);
    if (!action) {
      PeerLog(P.Name, QStringLiteral("Remote peer %1 asked for an unknown action; refused.").arg(P.Name));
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
    PeerLog(P.Name, QStringLiteral("Remote peer %1 sent a resource; refused.").arg(P.Name));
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
