// Velora's side of the remote control: TLS listeners on the local network's
// addresses, the challenge that pairs a peer, and the allow-listed actions
// run on the GUI thread through the window's host interface. Off until
// Activate; a peer that breaks the protocol is logged and dropped, Velora
// goes on.
#pragma once

#include "velora/remote/remote_host.h"
#include "velora/remote/remote_protocol.h"

#include <QHostAddress>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSslConfiguration>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QSslSocket;
class QTcpServer;
class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcVeloraRemote)

// Loopback, the private IPv4 ranges, link-local and unique-local IPv6: the
// only addresses Velora listens on or accepts peers from.
bool IsLocalNetworkAddress(const QHostAddress& Address);
// This machine's addresses that IsLocalNetworkAddress allows.
QList<QHostAddress> LocalNetworkAddresses();

// Wrong answers (and peers that hold a connection without answering) slow
// that address down: it waits 1, 2, 4 ... up to 300 seconds after each
// failure in a row. Only the failing address waits, so a guesser elsewhere
// on the network never locks the paired companion out. The clock
// (milliseconds) is passed in so the rule is tested without waiting.
class TRemoteAttemptLimit {
 public:
  explicit TRemoteAttemptLimit(std::function<int64_t()> Clock);
  // 0 when Address may try now, else the milliseconds it has to wait.
  int64_t WaitFor(const QHostAddress& Address) const;
  void Failed(const QHostAddress& Address);
  void Succeeded(const QHostAddress& Address);

 private:
  struct Record {
    int Failures = 0;
    int64_t Until = 0;
  };
  std::function<int64_t()> fClock;
  std::map<QString, Record> fByAddress;
};

// Lines about peers that are turned away or dropped: a flood of them (a
// peer that reconnects as fast as it is dropped) must not fill the log.
// The first LinesPerWindow of each window are written; the rest are counted
// by address and told in one summary line once the window is over.
class TRemoteLogLimit {
 public:
  static constexpr int LinesPerWindow = 20;
  static constexpr int64_t WindowMs = 10'000;
  explicit TRemoteLogLimit(std::function<int64_t()> Clock);
  // What to write for Text about the peer at Address: the summary of the
  // window just over, if it left anything out, then Text while there is
  // room in this window.
  QStringList Line(const String& Address, const String& Text);
  // The summary, once the window is over (empty if it left nothing out).
  String Due();
  // The summary of what was left out so far, window over or not.
  String Flush();

 private:
  String Summary();
  std::function<int64_t()> fClock;
  int64_t fWindowStart = 0;
  int fWritten = 0;
  uint64_t fLeftOut = 0;
  uint64_t fLeftOutElsewhere = 0;  // from addresses beyond those counted one by one
  std::map<String, uint64_t> fByAddress;
};

class TVeloraRemoteServer : public QObject {
  Q_OBJECT
 public:
  explicit TVeloraRemoteServer(TVeloraRemoteHost& Host, QObject* Parent = nullptr);
  ~TVeloraRemoteServer() override;

  // Where the secret and the certificate live (Velora's settings folder).
  void SetIdentityFolder(const String& Folder) { fFolder = Folder; }
  // 0 picks a free port (tests); otherwise RemoteDefaultPort, or the port
  // the environment's VELORA_REMOTE_PORT names. Port() tells the one taken.
  void SetPort(uint16_t Port) { fPort = Port; }
  // The addresses to listen on; LocalNetworkAddresses() unless set. Any
  // address that is not a local-network one is left out.
  void SetAddresses(const QList<QHostAddress>& Addresses) { fAddresses = Addresses; fAddressesSet = true; }
  // The user's option (Velora.ini "RemoteShareDetails_Checked", off by
  // default): full paths and GPS may reach the peer.
  void SetShareDetails(bool Share) { fShareDetails = Share; }
  // The clock that times the waits after wrong answers (milliseconds of a
  // steady clock unless set); a test holds it still so that a slow machine
  // cannot outwait them.
  void SetClock(std::function<int64_t()> Clock) {
    fLimit = TRemoteAttemptLimit(Clock);
    fLogLimit = TRemoteLogLimit(std::move(Clock));
  }
  bool ShareDetails() const { return fShareDetails; }
  // How long a peer has for the TLS handshake and then for its answer to
  // the challenge (10 s each unless set; tests shorten them).
  void SetTimeouts(int HandshakeMs, int AnswerMs) {
    fHandshakeMs = HandshakeMs;
    fAnswerMs = AnswerMs;
  }

  // "Active" checked: stops the show, makes or reads the identity, listens
  // and publishes the settings. False (and RemoteFailed told) if it could not.
  // A saved "Active" found at start is not reason enough: the window asks
  // the user first and calls this only on a yes.
  bool Activate();
  // "Active" unchecked: drops every peer and stops listening.
  void Deactivate();
  bool Active() const { return !fServers.empty(); }
  // Where it listens, and where it could not (each "address port N: why").
  const QList<QHostAddress>& ListeningAddresses() const { return fListening; }
  const QStringList& ListenProblems() const { return fListenProblems; }
  uint16_t Port() const { return fListeningPort; }
  // Whether it listens where a companion looks by default.
  bool UsualPort() const { return fPort == RemoteDefaultPort; }
  // SHA-256 of the certificate peers see.
  QByteArray CertificateSha256() const { return fCertificateSha256; }

  // Called at every transition start while active, image list first.
  void PublishImageList();
  void PublishShowSettings();
  const String& ImageListValue() const { return fImageList; }
  const String& SettingsValue() const { return fSettings; }

 private:
  struct Peer;
  void Accept(qintptr Descriptor);
  // The peer that gives its place to a newcomer when every place for peers
  // that have not answered is taken; nullptr when none may.
  Peer* GivingWay(bool NewcomerWaits);
  // A line about a peer, through the log's limit.
  void PeerLog(const String& Address, const String& Text);
  void FirstBytes(Peer& P);
  void Encrypted(Peer& P);
  void Read(QSslSocket* Socket);
  void Handle(Peer& P, const TRemoteMessage& M);
  void Send(QSslSocket* Socket, const QString& Verb, const QString& Rest = QString());
  // Failed: the address is slowed down as after a wrong answer.
  void Drop(QSslSocket* Socket, const String& Why, const String& Reply = String(), bool Failed = false);
  void Refuse(QSslSocket* Socket, const String& Name, const String& Reply, const String& Why);
  void Run(TVeloraRemoteAction Action);
  void Push(const String& Resource, const String& Value);
  void Stop(bool Notify);

  TVeloraRemoteHost& fHost;
  String fFolder;
  uint16_t fPort = RemoteDefaultPort;
  uint16_t fListeningPort = 0;
  QList<QHostAddress> fAddresses;
  bool fAddressesSet = false;
  bool fShareDetails = false;
  QByteArray fSecret;
  QByteArray fCertificateSha256;
  QSslConfiguration fTls;
  int fHandshakeMs = 10'000;
  int fAnswerMs = 10'000;
  uint64_t fArrivals = 0;  // orders the peers by when they came
  std::vector<QTcpServer*> fServers;
  std::map<QSslSocket*, std::unique_ptr<Peer>> fPeers;
  TRemoteAttemptLimit fLimit;
  TRemoteLogLimit fLogLimit;
  QTimer* fLogTimer = nullptr;
  QList<QHostAddress> fListening;
  QStringList fListenProblems;
  String fImageList;
  String fSettings;
};
