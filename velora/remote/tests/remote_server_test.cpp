#include "velora/remote/remote_server.h"

#include "platform/rtl/tests/qstring_printer.h"
#include "velora/remote/remote_identity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Records what the remote control asked of the window.
class FakeHost : public TVeloraRemoteHost {
 public:
  std::map<QString, int> Calls;
  bool OffGuiThread = false;
  QStringList Codes, Failures, ListenProblems;
  QString ClientStatus, ServerStatus;
  TVeloraRemoteFlags Flags;
  TVeloraRemoteImages Images;
  bool AskedWithDetails = false;

  void Call(const char* Name) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) OffGuiThread = true;
    ++Calls[QString::fromLatin1(Name)];
  }
  void StartShow() override { Call("StartShow"); }
  void StopShow() override { Call("StopShow"); }
  void PreviousImage() override { Call("PreviousImage"); }
  void NextImage() override { Call("NextImage"); }
  void MarkImage() override { Call("MarkImage"); }
  void RotateCW() override { Call("RotateCW"); }
  void RotateCCW() override { Call("RotateCCW"); }
  void RotateZero() override { Call("RotateZero"); }
  void FullScreenView() override { Call("FullScreenView"); }
  void NormalView() override { Call("NormalView"); }
  void Auto2() override { Call("Auto2"); }
  void TurnChangeSet2() override { Call("TurnChangeSet2"); }
  void RandomChangeSet2() override { Call("RandomChangeSet2"); }
  void ShuffleChangeSet2() override { Call("ShuffleChangeSet2"); }
  void ReverseChangeSet2() override { Call("ReverseChangeSet2"); }
  TVeloraRemoteFlags RemoteShowFlags() const override { return Flags; }
  TVeloraRemoteImages RemoteImages(bool WithPathsAndGps) const override {
    const_cast<FakeHost*>(this)->AskedWithDetails = WithPathsAndGps;
    return Images;
  }
  void RemoteStatusChanged(const String& Client, const String& Server) override {
    ClientStatus = Client;
    ServerStatus = Server;
  }
  void ShowRemotePairingCode(const String& Code) override { Codes << Code; }
  void RemoteListenProblem(const String& Message) override { ListenProblems << Message; }
  void RemoteFailed(const String& Message) override { Failures << Message; }
};

// The remote control's log lines, kept for the test to read.
std::mutex LogMutex;
QStringList Log;
QtMessageHandler PreviousHandler = nullptr;
void KeepLog(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Context.category && QByteArray(Context.category) == "velora.remote") {
    std::lock_guard lock(LogMutex);
    Log << Text;
  }
  if (PreviousHandler) PreviousHandler(Type, Context, Text);
}
QString LogText() {
  std::lock_guard lock(LogMutex);
  return Log.join(u'\n');
}

struct Result {
  int code = -1;
  QString out, err;
};

class RemoteServer : public ::testing::Test {
 protected:
  void SetUp() override {
    PreviousHandler = qInstallMessageHandler(KeepLog);
    {
      std::lock_guard lock(LogMutex);
      Log.clear();
    }
    server = std::make_unique<TVeloraRemoteServer>(host);
    server->SetIdentityFolder(dir.filePath(u"Velora"_qs));
    server->SetPort(0);
    server->SetAddresses({QHostAddress(QHostAddress::LocalHost)});
    ASSERT_TRUE(server->Activate()) << host.Failures.join(u'\n').toStdString();
    ASSERT_EQ(host.Codes.size(), 1);
    code = host.Codes.front();
    config = dir.filePath(u"companion/VeloraRemote.ini"_qs);
  }
  void TearDown() override {
    server.reset();
    qInstallMessageHandler(PreviousHandler);
  }

  // Runs the companion while the server's event loop keeps going.
  Result Companion(const QStringList& Args) {
    QProcess p;
    QStringList all = {u"--config"_qs, config};
    all += Args;
    p.start(QStringLiteral(VELORA_REMOTE_EXE), all);
    EXPECT_TRUE(p.waitForStarted(10000));
    QSignalSpy finished(&p, &QProcess::finished);
    for (int i = 0; i < 600 && finished.isEmpty(); ++i) finished.wait(100);
    Result r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }
  QString Address() const { return u"127.0.0.1:"_qs + QString::number(server->Port()); }
  void Pair() {
    const Result r = Companion({u"pair"_qs, Address(), code});
    ASSERT_EQ(r.code, 0) << (r.err).toStdString();
  }
  void Settle() {
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
  }

  QTemporaryDir dir;
  FakeHost host;
  std::unique_ptr<TVeloraRemoteServer> server;
  QString code, config;
};

// A peer written by hand, to send what our companion never would.
class RawPeer {
 public:
  // From: the peer's own address; any of 127.0.0.0/8 reaches the server
  // on 127.0.0.1, so one machine plays several hosts of the network.
  bool Open(uint16_t Port, const QString& From = u"127.0.0.1"_qs) {
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (!socket.bind(QHostAddress(From), 0)) return false;
    QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
    QSignalSpy closed(&socket, &QAbstractSocket::disconnected);
    socket.connectToHostEncrypted(u"127.0.0.1"_qs, Port);
    // A refused peer learns it at once, not when the wait runs out.
    for (int i = 0; i < 1000 && encrypted.isEmpty() && closed.isEmpty(); ++i) encrypted.wait(10);
    return !encrypted.isEmpty();
  }
  // The next message, through the event loop.
  QString Next() {
    for (int i = 0; i < 100; ++i) {
      while (auto frame = reader.Next()) return QString::fromUtf8(*frame);
      if (socket.bytesAvailable() == 0) {
        QSignalSpy ready(&socket, &QIODevice::readyRead);
        if (socket.state() != QAbstractSocket::ConnectedState) return QString();
        ready.wait(100);
      }
      reader.Feed(socket.readAll());
    }
    return QString();
  }
  bool Authenticate(const QByteArray& Secret) {
    const QString hello = Next();
    const QByteArray nonce = QByteArray::fromHex(hello.section(u' ', 2).toLatin1());
    socket.write(EncodeRemoteFrame(
        "AUTH " + RemoteAnswer(Secret, nonce, socket.peerCertificate().digest(QCryptographicHash::Sha256)).toHex()));
    return Next() == u"WELCOME"_qs;
  }
  bool WaitClosed() {
    QSignalSpy closed(&socket, &QAbstractSocket::disconnected);
    if (socket.state() == QAbstractSocket::UnconnectedState) return true;
    return closed.wait(10000) || socket.state() == QAbstractSocket::UnconnectedState;
  }
  QSslSocket socket;
  TRemoteFrameReader reader;
};

// A connection that never says a word: it holds its place in the TLS
// handshake for as long as the server lets it.
class SilentPeer {
 public:
  bool Open(uint16_t Port, const QString& From) {
    if (!socket.bind(QHostAddress(From), 0)) return false;
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    socket.connectToHost(u"127.0.0.1"_qs, Port);
    return connected.wait(10000) || !connected.isEmpty();
  }
  QTcpSocket socket;
};

// Silent peers from many addresses that connect, say nothing and connect
// again as soon as Velora drops them, on a thread of their own so that they
// churn as fast as one core lets them. Bounded: they stop when told, or
// after Limit at the latest.
class Churners {
 public:
  Churners(uint16_t Port, int Addresses, int PerAddress, std::chrono::seconds Limit = std::chrono::seconds(120))
      : fPort(Port) {
    for (int a = 0; a < Addresses; ++a)
      for (int i = 0; i < PerAddress; ++i) fSlots.push_back({QStringLiteral("127.0.0.%1").arg(a + 2).toStdString(), -1});
    fThread = std::thread([this, Limit] { Run(Limit); });
  }
  ~Churners() { Stop(); }
  void Stop() {
    fStop = true;
    if (fThread.joinable()) fThread.join();
  }
  // Connections Velora closed (dropped, or refused at once).
  int Dropped() const { return fDropped; }
  // The source addresses Velora closed at least one connection of.
  std::set<std::string> DroppedFrom() {
    std::lock_guard lock(fMutex);
    return fDroppedFrom;
  }

 private:
  struct Slot {
    std::string from;
    int fd;
  };
  void Connect(Slot& S) {
    S.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (S.fd < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, S.from.c_str(), &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(fPort);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // No TIME_WAIT left behind: closing resets at once.
    const linger hard{1, 0};
    ::setsockopt(S.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    if (::bind(S.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (::connect(S.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
      ::close(S.fd);
      S.fd = -1;
    }
  }
  void Run(std::chrono::seconds Limit) {
    const auto end = std::chrono::steady_clock::now() + Limit;
    for (Slot& s : fSlots) Connect(s);
    std::vector<pollfd> polls(fSlots.size());
    while (!fStop && std::chrono::steady_clock::now() < end) {
      for (size_t i = 0; i < fSlots.size(); ++i) {
        if (fSlots[i].fd < 0) Connect(fSlots[i]);
        polls[i] = {fSlots[i].fd, POLLIN | POLLRDHUP, 0};
      }
      if (::poll(polls.data(), polls.size(), 20) <= 0) continue;
      for (size_t i = 0; i < fSlots.size(); ++i) {
        if (polls[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) continue;
        char byte = 0;
        if (::recv(polls[i].fd, &byte, 1, MSG_PEEK) > 0) continue;  // never happens: Velora speaks second
        ::close(fSlots[i].fd);
        fSlots[i].fd = -1;
        ++fDropped;
        std::lock_guard lock(fMutex);
        fDroppedFrom.insert(fSlots[i].from);
      }
    }
    for (Slot& s : fSlots)
      if (s.fd >= 0) ::close(s.fd);
  }

  uint16_t fPort;
  std::vector<Slot> fSlots;
  std::atomic<bool> fStop{false};
  std::atomic<int> fDropped{0};
  std::mutex fMutex;
  std::set<std::string> fDroppedFrom;
  std::thread fThread;
};

QByteArray SecretOf(const QString& Folder) {
  QByteArray hex;
  QString error;
  EXPECT_TRUE(ReadPrivateFile(QDir(Folder).filePath(RemoteSecretFileName), hex, error)) << (error).toStdString();
  return QByteArray::fromHex(hex.trimmed());
}

TEST_F(RemoteServer, ActivationStopsTheShowAndShowsTheCodeOnce) {
  EXPECT_EQ(host.Calls[u"StopShow"_qs], 1);
  EXPECT_EQ(host.ClientStatus, u"Client Status: Listening.."_qs);
  EXPECT_TRUE(host.ServerStatus.startsWith(u"Server Status: Started @"_qs)) << (host.ServerStatus).toStdString();
  EXPECT_FALSE(LogText().contains(code)) << "the secret is never logged";
  EXPECT_FALSE(LogText().contains(QString::fromLatin1(SecretOf(dir.filePath(u"Velora"_qs)).toHex())));

  server->Deactivate();
  EXPECT_FALSE(server->Active());
  EXPECT_EQ(host.ClientStatus, u"Client Status: Disconnected"_qs);
  EXPECT_TRUE(host.ServerStatus.startsWith(u"Server Status: Stopped @"_qs)) << (host.ServerStatus).toStdString();
  ASSERT_TRUE(server->Activate());
  EXPECT_EQ(host.Codes.size(), 1) << "a second activation shows no code";
}

TEST_F(RemoteServer, CompanionPairsThenRunsEveryActionOnTheGuiThread) {
  Pair();
  QByteArray hex;
  QString error;
  ASSERT_TRUE(ReadPrivateFile(config, hex, error)) << (error).toStdString() << " (the companion's file is 0600 too)";
  EXPECT_TRUE(hex.contains("Certificate=" + server->CertificateSha256().toHex())) << "the certificate is pinned";

  host.Calls.clear();
  for (const QString& name : RemoteActionNames()) {
    const Result r = Companion({u"send"_qs, name});
    EXPECT_EQ(r.code, 0) << name.toStdString() << ": " << r.err.toStdString();
    EXPECT_EQ(host.Calls[name], 1) << name.toStdString();
  }
  EXPECT_FALSE(host.OffGuiThread);

  const Result unknown = Companion({u"send"_qs, u"DeleteFiles"_qs});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_TRUE(unknown.err.contains(u"DeleteFiles is not one of Velora's actions"_qs)) << (unknown.err).toStdString();
}

TEST_F(RemoteServer, CompanionReadsTheTwoResources) {
  Pair();
  host.Flags.AutoChange = host.Flags.Turn = true;
  host.Images.ShownImage = u"/home/u/Pics/a b.jpg"_qs;
  host.Images.LoadedImage = u"/home/u/Pics/c.jpg"_qs;
  host.Images.OverlayOn = true;
  host.Images.MaskEmpty = false;
  host.Images.OverlayText = u"/home/u/Pics/a b.jpg"_qs;
  server->PublishImageList();
  server->PublishShowSettings();
  EXPECT_FALSE(host.AskedWithDetails);

  Result r = Companion({u"get"_qs, u"SendMySettings"_qs});
  EXPECT_EQ(r.code, 0) << (r.err).toStdString();
  EXPECT_EQ(r.out, u"-1:-1:0:0:0:0\n"_qs);
  r = Companion({u"get"_qs, u"CurrentPrevNextImageListOkToSent"_qs});
  EXPECT_EQ(r.code, 0) << (r.err).toStdString();
  EXPECT_EQ(r.out, u"\"Current Image: a b.jpg\":\"Next Image: c.jpg\"::\"-- Image Info --\":\"a b.jpg\"\n"_qs);
  EXPECT_FALSE(r.out.contains(u"/home"_qs));

  server->SetShareDetails(true);
  server->PublishImageList();
  EXPECT_TRUE(host.AskedWithDetails);
  r = Companion({u"get"_qs, u"CurrentPrevNextImageListOkToSent"_qs});
  EXPECT_TRUE(r.out.contains(u"/home/u/Pics/a b.jpg"_qs)) << (r.out).toStdString();

  r = Companion({u"get"_qs, u"Secrets"_qs});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(u"Velora has no resource Secrets"_qs)) << (r.err).toStdString();
}

TEST_F(RemoteServer, OpensslSeesThePinnedCertificate) {
  Pair();
  const QString openssl = QStandardPaths::findExecutable(u"openssl"_qs);
  if (openssl.isEmpty()) GTEST_SKIP() << "openssl is not installed; the certificate is not checked by it";
  QProcess client;
  client.start(openssl, {u"s_client"_qs, u"-connect"_qs, Address(), u"-showcerts"_qs});
  client.closeWriteChannel();
  QSignalSpy finished(&client, &QProcess::finished);
  for (int i = 0; i < 300 && finished.isEmpty(); ++i) finished.wait(100);
  const QByteArray out = client.readAllStandardOutput();
  const qsizetype begin = out.indexOf("-----BEGIN CERTIFICATE-----");
  const qsizetype end = out.indexOf("-----END CERTIFICATE-----");
  ASSERT_TRUE(begin >= 0 && end > begin) << out.toStdString();
  const QSslCertificate seen(out.mid(begin, end - begin + 25), QSsl::Pem);
  EXPECT_EQ(seen.digest(QCryptographicHash::Sha256), server->CertificateSha256());
  EXPECT_TRUE(out.contains("subject=CN = Velora")) << out.toStdString();
  QByteArray pairing;
  QString error;
  ASSERT_TRUE(ReadPrivateFile(config, pairing, error)) << (error).toStdString();
  EXPECT_TRUE(pairing.contains("Certificate=" + seen.digest(QCryptographicHash::Sha256).toHex()));
}

TEST_F(RemoteServer, WrongSecretIsRefusedLoggedAndSlowsTheNextTry) {
  server->SetClock([] { return int64_t(0); });  // the wait never runs out
  const QString wrong = PairingCode(RemoteRandomBytes(RemoteSecretBytes));
  Result r = Companion({u"pair"_qs, Address(), wrong});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(u"Velora refused: wrong answer. Check the pairing code."_qs)) << (r.err).toStdString();
  EXPECT_FALSE(QFile::exists(config)) << "nothing is kept from a failed pairing";
  Settle();
  EXPECT_TRUE(LogText().contains(u"Remote peer 127.0.0.1 gave a wrong answer; disconnected."_qs))
      << LogText().toStdString();

  // Even the right code waits now.
  r = Companion({u"pair"_qs, Address(), code});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(u"Velora refused: too many attempts; try again in"_qs)) << (r.err).toStdString();
  Settle();
  EXPECT_TRUE(LogText().contains(u"Remote peer 127.0.0.1 came back too soon after failed attempts; disconnected."_qs))
      << LogText().toStdString();
  EXPECT_TRUE(host.Calls.size() == 1 && host.Calls[u"StopShow"_qs] == 1) << "no action ran";
  EXPECT_TRUE(server->Active()) << "Velora keeps listening";
}

TEST_F(RemoteServer, AnotherCertificateIsRefusedBeforeAnythingIsSent) {
  Pair();
  QByteArray pairing;
  QString error;
  ASSERT_TRUE(ReadPrivateFile(config, pairing, error)) << (error).toStdString();
  pairing.replace(server->CertificateSha256().toHex(), QByteArray(32, '\x01').toHex());
  ASSERT_TRUE(WritePrivateFile(config, pairing, error)) << (error).toStdString();
  const Result r = Companion({u"send"_qs, u"NextImage"_qs});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(u"is not the one paired; nothing was sent"_qs)) << (r.err).toStdString();
  EXPECT_EQ(host.Calls[u"NextImage"_qs], 0);
}

TEST_F(RemoteServer, CompanionRefusesAddressesOffTheLocalNetwork) {
  // Names are resolved now, and a test asks no name server: the name whose
  // addresses are all elsewhere is a case of its own (RemoteHost).
  for (const QString& where : {u"8.8.8.8:47811"_qs, u"[2001:db8::1]:47811"_qs, u"8.8.4.4"_qs}) {
    const Result r = Companion({u"pair"_qs, where, code});
    EXPECT_EQ(r.code, 1) << (where).toStdString();
    EXPECT_TRUE(r.err.contains(u"is not an address on the local network"_qs)) << (r.err).toStdString();
  }
}

TEST_F(RemoteServer, CompanionPairsAndSendsByHostName) {
  // localhost may come as ::1 first, where nothing listens here: the
  // companion goes on to 127.0.0.1.
  Result r = Companion({u"pair"_qs, u"localhost:"_qs + QString::number(server->Port()), code});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith(u"Paired with Velora at localhost port "_qs)) << r.out.toStdString();
  r = Companion({u"send"_qs, u"NextImage"_qs});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(host.Calls[u"NextImage"_qs], 1);
}

// Another program holds the port the companion is pointed at.
TEST_F(RemoteServer, CompanionSaysWhenWhatAnswersIsNotVelora) {
  struct Case {
    const char* name;
    QByteArray say;  // written at once; empty: nothing
    bool hangUp;
    const char16_t* error;
  };
  const Case cases[] = {
      {"another protocol", "SSH-2.0-OpenSSH_9.2\r\n", false, u"is not Velora: it does not speak TLS as Velora does"},
      {"hangs up", QByteArray(), true, u"closed the connection before TLS began: it is not Velora"},
      {"stays silent", QByteArray(), false, u"is not Velora: it took the connection but gave no TLS answer within 10 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    std::vector<std::unique_ptr<QTcpSocket>> taken;
    QObject::connect(&other, &QTcpServer::newConnection, [&] {
      while (QTcpSocket* s = other.nextPendingConnection()) {
        taken.emplace_back(s);
        if (!c.say.isEmpty()) s->write(c.say);
        if (c.hangUp) s->disconnectFromHost();
      }
    });
    const QString at = u"127.0.0.1:"_qs + QString::number(other.serverPort());
    const Result r = Companion({u"pair"_qs, at, code});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf16(c.error))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"127.0.0.1 port "_qs + QString::number(other.serverPort()))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(config));
  }
}

TEST_F(RemoteServer, AddressesThatCannotBeListenedOnAreNamed) {
  // IPv4 127.0.0.1 is held by another program on the port Velora wants; it
  // still listens on ::1 and says where it does not.
  server->Deactivate();
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
  QTcpServer probe;
  if (!probe.listen(QHostAddress(QHostAddress::LocalHostIPv6), other.serverPort()))
    GTEST_SKIP() << "IPv6 loopback cannot take that port here";
  probe.close();
  const uint16_t port = other.serverPort();
  server->SetPort(port);
  server->SetAddresses({QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)});
  ASSERT_TRUE(server->Activate()) << host.Failures.join(u'\n').toStdString();
  EXPECT_EQ(server->ListeningAddresses(), QList<QHostAddress>{QHostAddress(QHostAddress::LocalHostIPv6)});
  ASSERT_EQ(host.ListenProblems.size(), 1);
  const QString portText = QString::number(port);
  EXPECT_EQ(host.ListenProblems[0],
            u"The remote control could not listen on 127.0.0.1 port "_qs + portText +
                u": The bound address is already in use. Another program may hold the port there; a companion that "
                u"looks there does not reach Velora. Velora listens on port "_qs +
                portText + u" at ::1."_qs);
  EXPECT_TRUE(LogText().contains(u"could not listen on 127.0.0.1 port "_qs + portText)) << LogText().toStdString();

  const Result r = Companion({u"pair"_qs, u"[::1]:"_qs + portText, code});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();

  // Nowhere at all: the control stays off and says why for each address.
  server->Deactivate();
  QTcpServer other6;
  ASSERT_TRUE(other6.listen(QHostAddress(QHostAddress::LocalHostIPv6), port));
  EXPECT_FALSE(server->Activate());
  ASSERT_EQ(host.Failures.size(), 1);
  EXPECT_EQ(host.Failures[0], u"The remote control could not listen on 127.0.0.1 port "_qs + portText +
                                  u": The bound address is already in use; ::1 port "_qs + portText +
                                  u": The bound address is already in use."_qs);
}

TEST_F(RemoteServer, PeersThatBreakTheProtocolAreDroppedAndVeloraGoesOn) {
  const QByteArray secret = SecretOf(dir.filePath(u"Velora"_qs));
  struct Case {
    const char* name;
    bool authenticate;
    QByteArray bytes;
    const char16_t* log;
  };
  QByteArray oversize(4, '\0');
  oversize[1] = 1;  // 65536 + ... : 0x00010000 is the cap, so one more byte
  oversize[3] = 1;
  const Case cases[] = {
      {"oversize frame", false, oversize, u"sent a malformed frame (frame of 65537 bytes"},
      {"empty frame", false, QByteArray(4, '\0'), u"sent a malformed frame (empty frame)"},
      {"not UTF-8", false, EncodeRemoteFrame("AUTH \xff\xfe"), u"sent a message that is not plain text"},
      {"action before answering", false, EncodeRemoteFrame("ACTION NextImage"), u"sent ACTION before answering"},
      {"unknown message", true, EncodeRemoteFrame("EXEC rm"), u"sent an unknown message EXEC"},
      {"second answer", true, EncodeRemoteFrame("AUTH 00"), u"sent an unknown message AUTH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer peer;
    ASSERT_TRUE(peer.Open(server->Port()));
    if (c.authenticate) {
      ASSERT_TRUE(peer.Authenticate(secret));
    }
    peer.socket.write(c.bytes);
    EXPECT_TRUE(peer.WaitClosed());
    Settle();
    EXPECT_TRUE(LogText().contains(QString::fromUtf16(c.log))) << (LogText()).toStdString();
  }
  EXPECT_EQ(host.Calls[u"NextImage"_qs], 0);

  // A peer that speaks no TLS at all gets nowhere either.
  QTcpSocket plain;
  QSignalSpy connected(&plain, &QTcpSocket::connected);
  plain.connectToHost(u"127.0.0.1"_qs, server->Port());
  ASSERT_TRUE(connected.wait(10000) || !connected.isEmpty());
  QSignalSpy closed(&plain, &QTcpSocket::disconnected);
  plain.write("GET / HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(closed.wait(15000) || !closed.isEmpty());
  EXPECT_TRUE(server->Active());

  // A peer that sends a resource or an unknown action is refused and stays.
  RawPeer peer;
  ASSERT_TRUE(peer.Open(server->Port()));
  ASSERT_TRUE(peer.Authenticate(secret));
  peer.socket.write(EncodeRemoteFrame("RESOURCE SendMySettings -1:-1:-1:-1:-1:-1"));
  EXPECT_EQ(peer.Next(), u"REFUSED resource"_qs);
  peer.socket.write(EncodeRemoteFrame("ACTION nextimage"));
  EXPECT_EQ(peer.Next(), u"REFUSED action"_qs);
  peer.socket.write(EncodeRemoteFrame("ACTION NextImage"));
  EXPECT_EQ(peer.Next(), u"DONE NextImage"_qs);
  EXPECT_EQ(host.Calls[u"NextImage"_qs], 1);
  EXPECT_TRUE(LogText().contains(u"Remote peer 127.0.0.1 sent a resource; refused."_qs)) << (LogText()).toStdString();

  // Pushed resources reach the paired peer.
  host.Flags.Random = true;
  server->PublishShowSettings();
  EXPECT_EQ(peer.Next(), u"RESOURCE SendMySettings 0:0:-1:0:0:0"_qs);

  Pair();  // and the companion still works
}

TEST_F(RemoteServer, ThePairedCompanionGetsInWhileSilentPeersHoldConnections) {
  Pair();
  // Four peers through the handshake that never answer the challenge, from
  // one address and from others, and more that never start TLS.
  std::vector<std::unique_ptr<RawPeer>> quiet;
  for (const char16_t* from : {u"127.0.0.2", u"127.0.0.2", u"127.0.0.3", u"127.0.0.4"}) {
    quiet.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(quiet.back()->Open(server->Port(), QString::fromUtf16(from)));
    EXPECT_TRUE(quiet.back()->Next().startsWith(u"HELLO "_qs));
  }
  std::vector<std::unique_ptr<SilentPeer>> silent;
  for (const char16_t* from : {u"127.0.0.5", u"127.0.0.5", u"127.0.0.6", u"127.0.0.7"}) {
    silent.push_back(std::make_unique<SilentPeer>());
    ASSERT_TRUE(silent.back()->Open(server->Port(), QString::fromUtf16(from)));
  }
  Settle();
  // One address cannot hold more than two places.
  RawPeer third;
  EXPECT_FALSE(third.Open(server->Port(), u"127.0.0.5"_qs) && third.Next().startsWith(u"HELLO"_qs));
  Settle();
  EXPECT_TRUE(LogText().contains(u"Remote peer 127.0.0.5 has 2 connections that have not answered yet; refused."_qs))
      << LogText().toStdString();

  // The companion takes the place of a peer that never began its handshake,
  // from the address that holds the most; those that did keep theirs.
  const Result r = Companion({u"send"_qs, u"NextImage"_qs});
  EXPECT_EQ(r.code, 0) << r.err.toStdString() << "\n" << LogText().toStdString();
  EXPECT_EQ(host.Calls[u"NextImage"_qs], 1);
  EXPECT_TRUE(LogText().contains(u"Remote peer 127.0.0.5 gave its place to a newcomer: too many peers have not "
                                 u"answered, most from 127.0.0.5; disconnected."_qs))
      << LogText().toStdString();
  EXPECT_FALSE(LogText().contains(u"Remote peer 127.0.0.2 gave its place"_qs)) << LogText().toStdString();
  EXPECT_TRUE(server->Active());
}

TEST_F(RemoteServer, TheOwnerPairsAndSendsWhileSilentPeersFromSixteenAddressesChurn) {
  Pair();
  Churners churn(server->Port(), 16, 3);
  // Let the churn fill every place before the owner comes.
  for (int i = 0; i < 500 && churn.Dropped() < 200; ++i) Settle();
  int paired = 0, sent = 0;
  QStringList failures;
  for (int round = 0; round < 20; ++round) {
    Result r = Companion({u"pair"_qs, Address(), code});
    if (r.code == 0) ++paired;
    else failures << u"pair: "_qs + r.err.trimmed();
    r = Companion({u"send"_qs, u"NextImage"_qs});
    if (r.code == 0) ++sent;
    else failures << u"send: "_qs + r.err.trimmed();
  }
  const int dropped = churn.Dropped();
  const std::set<std::string> from = churn.DroppedFrom();
  churn.Stop();
  EXPECT_EQ(paired, 20) << failures.join(u'\n').toStdString();
  EXPECT_EQ(sent, 20) << failures.join(u'\n').toStdString();
  EXPECT_EQ(host.Calls[u"NextImage"_qs], 20);
  // The churn was real: Velora closed connections of every churning address.
  EXPECT_GE(dropped, 200);
  EXPECT_EQ(from.size(), 16u) << dropped;
  EXPECT_TRUE(server->Active());
  server->Deactivate();
  Settle();

  // The log says what happened without a line for every drop.
  const QString log = LogText();
  const qsizetype peerLines = log.count(u"Remote peer 127.0.0."_qs) - log.count(u" paired."_qs);
  const qsizetype summaries = log.count(u"were left out of the log"_qs);
  EXPECT_GE(summaries, 1) << log.toStdString();
  EXPECT_LE(peerLines, 20 * (summaries + 1)) << log.toStdString();
  EXPECT_LT(log.size(), 64 * 1024) << dropped << " drops";
}

TEST_F(RemoteServer, PeersThatNeverFinishTlsOrAnswerAreNamedWithWhyAndSlowedDown) {
  server->SetClock([] { return int64_t(0); });  // a wait, once earned, never runs out
  server->SetTimeouts(300, 300);
  SilentPeer silent;
  ASSERT_TRUE(silent.Open(server->Port(), u"127.0.0.2"_qs));
  SilentPeer web;
  ASSERT_TRUE(web.Open(server->Port(), u"127.0.0.3"_qs));
  web.socket.write("GET / HTTP/1.0\r\n\r\n");
  RawPeer mute;
  ASSERT_TRUE(mute.Open(server->Port(), u"127.0.0.4"_qs));
  EXPECT_TRUE(mute.Next().startsWith(u"HELLO "_qs));
  for (QAbstractSocket* s : std::initializer_list<QAbstractSocket*>{&silent.socket, &web.socket, &mute.socket}) {
    QSignalSpy closed(s, &QAbstractSocket::disconnected);
    EXPECT_TRUE(s->state() == QAbstractSocket::UnconnectedState || closed.wait(10000));
  }
  Settle();
  const QString log = LogText();
  for (const char16_t* line : {u"Remote peer 127.0.0.2 sent no TLS handshake within 300 ms; disconnected.",
                               u"Remote peer 127.0.0.3 sent something that is not TLS; disconnected.",
                               u"Remote peer 127.0.0.4 gave no answer within 300 ms; disconnected."})
    EXPECT_TRUE(log.contains(QString::fromUtf16(line))) << QString::fromUtf16(line).toStdString() << "\n" << log.toStdString();
  EXPECT_FALSE(log.contains(u"Unknown error"_qs)) << log.toStdString();

  // Holding a place until the time ran out counts against that address
  // alone; the peer that was merely not TLS is not held back.
  for (const char16_t* from : {u"127.0.0.2", u"127.0.0.4"}) {
    RawPeer again;
    ASSERT_TRUE(again.Open(server->Port(), QString::fromUtf16(from)));
    EXPECT_EQ(again.Next(), u"DENIED too many attempts; try again in 1 s"_qs) << QString::fromUtf16(from).toStdString();
  }
  RawPeer fresh;
  ASSERT_TRUE(fresh.Open(server->Port(), u"127.0.0.3"_qs));
  EXPECT_TRUE(fresh.Authenticate(SecretOf(dir.filePath(u"Velora"_qs))));
}

TEST_F(RemoteServer, GuessersElsewhereDoNotLockOutThePairedCompanion) {
  server->SetClock([] { return int64_t(0); });
  Pair();
  const QByteArray wrong = RemoteRandomBytes(RemoteSecretBytes);
  for (int i = 2; i < 14; ++i) {
    RawPeer guesser;
    ASSERT_TRUE(guesser.Open(server->Port(), QStringLiteral("127.0.0.%1").arg(i)));
    EXPECT_FALSE(guesser.Authenticate(wrong));
  }
  Settle();
  EXPECT_EQ(LogText().count(u"gave a wrong answer"_qs), 12) << LogText().toStdString();

  const Result r = Companion({u"send"_qs, u"NextImage"_qs});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(host.Calls[u"NextImage"_qs], 1);
  // The guessers themselves wait.
  RawPeer again;
  ASSERT_TRUE(again.Open(server->Port(), u"127.0.0.2"_qs));
  EXPECT_EQ(again.Next(), u"DENIED too many attempts; try again in 1 s"_qs);
}

TEST(RemoteNetwork, ListensAndAcceptsOnlyOnTheLocalNetwork) {
  struct Case {
    const char* address;
    bool local;
  };
  const Case cases[] = {
      {"127.0.0.1", true},     {"127.5.0.1", true},      {"10.1.2.3", true},    {"172.16.0.1", true},
      {"172.31.255.255", true}, {"172.32.0.1", false},   {"172.15.0.1", false}, {"192.168.1.20", true},
      {"192.169.0.1", false},  {"169.254.3.4", true},    {"8.8.8.8", false},    {"0.0.0.0", false},
      {"::1", true},           {"fe80::1", true},        {"fd12:3456::1", true}, {"2001:db8::1", false},
      {"::", false},           {"::ffff:192.168.0.1", true}, {"::ffff:1.2.3.4", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsLocalNetworkAddress(QHostAddress(QString::fromLatin1(c.address))), c.local) << c.address;
  for (const QHostAddress& a : LocalNetworkAddresses()) EXPECT_TRUE(IsLocalNetworkAddress(a)) << (a.toString()).toStdString();
}

TEST(RemoteNetwork, ServerRefusesToListenOffTheLocalNetwork) {
  FakeHost host;
  QTemporaryDir dir;
  TVeloraRemoteServer server(host);
  server.SetIdentityFolder(dir.path());
  server.SetPort(0);
  server.SetAddresses({QHostAddress(QHostAddress::AnyIPv4), QHostAddress(u"8.8.8.8"_qs)});
  EXPECT_FALSE(server.Activate());
  ASSERT_EQ(host.Failures.size(), 1);
  EXPECT_EQ(host.Failures[0], u"The remote control found no local network address to listen on."_qs);
  EXPECT_EQ(host.ClientStatus, u"Client Status: Disconnected"_qs);
}

TEST(RemoteNetwork, IdentityProblemsKeepTheControlOffWithAMessage) {
  FakeHost host;
  QTemporaryDir dir;
  QFile blocker(dir.filePath(u"Velora"_qs));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  TVeloraRemoteServer server(host);
  server.SetIdentityFolder(dir.filePath(u"Velora"_qs));
  server.SetAddresses({QHostAddress(QHostAddress::LocalHost)});
  server.SetPort(0);
  EXPECT_FALSE(server.Activate());
  EXPECT_FALSE(server.Active());
  ASSERT_EQ(host.Failures.size(), 1);
  EXPECT_TRUE(host.Failures[0].contains(u"RemoteSecret.key could not be created"_qs)) << (host.Failures[0]).toStdString();
  EXPECT_TRUE(host.Codes.isEmpty());
}

TEST(RemoteLogLimit, WritesTheFirstLinesOfEachWindowAndSumsUpTheRest) {
  int64_t now = 0;
  TRemoteLogLimit limit([&] { return now; });
  QStringList written;
  const auto line = [&](const QString& Address) { written += limit.Line(Address, u"about "_qs + Address); };
  for (int i = 0; i < TRemoteLogLimit::LinesPerWindow; ++i) line(u"10.0.0.1"_qs);
  EXPECT_EQ(written.size(), TRemoteLogLimit::LinesPerWindow);
  for (int i = 0; i < 30; ++i) line(u"10.0.0.2"_qs);
  for (int i = 0; i < 10; ++i) line(QStringLiteral("10.0.1.%1").arg(i));
  EXPECT_EQ(written.size(), TRemoteLogLimit::LinesPerWindow) << "the rest is counted, not written";
  now += TRemoteLogLimit::WindowMs - 1;
  EXPECT_EQ(limit.Due(), QString()) << "the window is not over yet";

  now += 1;
  const QString summary = limit.Due();
  EXPECT_EQ(summary, u"40 more lines about remote peers that were refused or dropped within 10 s were left out of "
                     u"the log (10.0.0.2: 30, 10.0.1.0: 1, 10.0.1.1: 1, 10.0.1.2: 1, 10.0.1.3: 1, other addresses: 6)."_qs);
  EXPECT_EQ(limit.Due(), QString()) << "told once";

  // A new window writes again; a summary comes before the first line after
  // a window that left something out.
  written.clear();
  for (int i = 0; i < TRemoteLogLimit::LinesPerWindow + 1; ++i) line(u"10.0.0.3"_qs);
  now += TRemoteLogLimit::WindowMs;
  line(u"10.0.0.4"_qs);
  ASSERT_EQ(written.size(), TRemoteLogLimit::LinesPerWindow + 2);
  EXPECT_TRUE(written[TRemoteLogLimit::LinesPerWindow].startsWith(u"1 more lines"_qs));
  EXPECT_EQ(written.last(), u"about 10.0.0.4"_qs);
  EXPECT_EQ(limit.Flush(), QString()) << "nothing left out in this window";
}

TEST(RemoteAttemptLimit, WaitsGrowOnlyForTheAddressThatFails) {
  int64_t now = 0;
  TRemoteAttemptLimit limit([&] { return now; });
  const QHostAddress a(u"192.168.1.2"_qs), b(u"192.168.1.3"_qs);
  EXPECT_EQ(limit.WaitFor(a), 0);
  limit.Failed(a);
  EXPECT_EQ(limit.WaitFor(a), 1000);
  EXPECT_EQ(limit.WaitFor(QHostAddress(u"::ffff:192.168.1.2"_qs)), 1000) << "the same host over IPv6";
  EXPECT_EQ(limit.WaitFor(b), 0) << "another address is not held up by one failure";
  now += 1000;
  EXPECT_EQ(limit.WaitFor(a), 0);
  limit.Failed(a);
  EXPECT_EQ(limit.WaitFor(a), 2000);
  now += 2000;
  limit.Failed(a);
  EXPECT_EQ(limit.WaitFor(a), 4000);
  for (int i = 0; i < 20; ++i) limit.Failed(a);
  EXPECT_EQ(limit.WaitFor(a), 300000) << "capped at five minutes";
  EXPECT_EQ(limit.WaitFor(b), 0) << "however often another address fails";
  limit.Succeeded(a);
  EXPECT_EQ(limit.WaitFor(a), 0);

  // Failures from many addresses within a minute hold none but themselves.
  for (int i = 0; i < 300; ++i) limit.Failed(QHostAddress(QString(u"10.0.%1.%2"_qs).arg(i / 200).arg(i % 200 + 1)));
  EXPECT_EQ(limit.WaitFor(b), 0);
  EXPECT_EQ(limit.WaitFor(QHostAddress(u"10.0.1.100"_qs)), 1000);
}

}  // namespace
