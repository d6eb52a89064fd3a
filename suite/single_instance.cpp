#include "suite/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QApplication>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TGuardState {
  int LockFd = -1;
  QPointer<QLocalServer> Server;
  QPointer<QWidget> Window;
  void (*Handler)() = nullptr;
  std::function<void(const QStringList&)> ArgumentsHandler;
  ~TGuardState() {
    // The server belongs to the application object and goes with it.
    if (LockFd >= 0) ::close(LockFd);
  }
};

TGuardState& State() {
  static TGuardState state;
  return state;
}

String SafeName(const String& Name) {
  String name = Name;
  name.replace(u'\\', u'_');
  name.replace(u'/', u'_');
  if (name.isEmpty() || name.startsWith(u'.')) name.prepend(u'_');
  return name;
}

// A request larger than this is read no further.
constexpr qsizetype MaxRequestSize = 4 * 1024 * 1024;

void BringForward() {
  QWidget* window = State().Window;
  if (!window) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isWindow()) {
        window = w;
        break;
      }
  }
  if (window) {
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
  }
  if (State().Handler) State().Handler();
}

void Listen(const String& SocketPath) {
  // A socket file left by an instance that crashed: we hold the lock, so it is no one's.
  QLocalServer::removeServer(SocketPath);
  auto* server = new QLocalServer(QCoreApplication::instance());
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(SocketPath)) {
    delete server;
    return;  // later starts still end; they just cannot bring this window forward
  }
  QObject::connect(server, &QLocalServer::newConnection, server, [server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      auto request = std::make_shared<QByteArray>();
      auto done = std::make_shared<bool>(false);
      const auto answer = [request, done] {
        if (*done) return;
        *done = true;
        const TInstanceRequest r = ParseInstanceRequest(*request);
        if (!r.Raise) return;
        BringForward();
        if (!r.Arguments.isEmpty() && State().ArgumentsHandler) State().ArgumentsHandler(r.Arguments);
      };
      const auto read = [socket, request, answer] {
        const QByteArray more = socket->readAll();
        if (request->size() < MaxRequestSize) request->append(more.left(MaxRequestSize - request->size()));
        if (request->endsWith("end\n") || request->size() >= MaxRequestSize) {
          answer();
          socket->disconnectFromServer();
        }
      };
      QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, read, answer] {
        read();
        answer();
        socket->deleteLater();
      });
      QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
      // What arrived before the connections were made raises no signal.
      QTimer::singleShot(0, socket, [socket, read, answer] {
        read();
        if (socket->state() == QLocalSocket::UnconnectedState) answer();
      });
    }
  });
  State().Server = server;
}

bool AskFirstInstance(const String& SocketPath, const QStringList& Arguments) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath);
  // Bounded waits: a first instance that hangs must not hang this start too.
  if (!socket.waitForConnected(2000)) return false;
  socket.write(InstanceRequestText(Arguments));
  const bool written = socket.waitForBytesWritten(2000) || socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  return written;
}

}  // namespace

QByteArray InstanceRequestText(const QStringList& Arguments) {
  QByteArray request("raise\n");
  for (const String& a : Arguments) request += "arg " + a.toUtf8().toBase64() + '\n';
  request += "end\n";
  return request;
}

TInstanceRequest ParseInstanceRequest(const QByteArray& Request) {
  TInstanceRequest r;
  for (const QByteArray& line : Request.split('\n')) {
    if (line == "raise") r.Raise = true;
    else if (line.startsWith("arg ")) r.Arguments << String::fromUtf8(QByteArray::fromBase64(line.mid(4)));
  }
  return r;
}

String InstanceGuardFolder() {
  const String runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) return QDir::cleanPath(runtime);
  const String folder = QDir::tempPath() + QStringLiteral("/orlenta-") + String::number(::getuid());
  const QByteArray path = QFile::encodeName(folder);
  ::mkdir(path.constData(), 0700);
  struct stat st {};
  // Anyone may create names in /tmp: use the folder only when it is ours and private.
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    throw std::runtime_error("the folder " + folder.toStdString() + " for the single-instance lock is not the user's own");
  return folder;
}

bool ActivatePreviousInstance(QWidget* Window, const String& Name, int32_t Limit) {
  return ActivatePreviousInstance(Window, Name, Limit, {});
}

bool ActivatePreviousInstance(QWidget* Window, const String& Name, int32_t Limit, const QStringList& Arguments,
                              bool* Delivered) {
  if (Delivered) *Delivered = false;
  TGuardState& state = State();
  state.Window = Window;
  if (state.LockFd >= 0) return false;  // already registered
  const String base = InstanceGuardFolder() + u'/' + SafeName(Name);
  if (Limit < 1) Limit = 1;
  // One lock per allowed instance; the first free one registers this process.
  for (int32_t slot = 0; slot < Limit; ++slot) {
    const String lockPath = base + (slot == 0 ? String() : u'.' + String::number(slot)) + QStringLiteral(".lock");
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      throw std::runtime_error("cannot open the single-instance lock " + lockPath.toStdString() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      state.LockFd = fd;
      if (slot == 0) Listen(base + QStringLiteral(".socket"));
      return false;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK)
      throw std::runtime_error("cannot lock " + lockPath.toStdString() + ": " + std::strerror(error));
  }
  const bool delivered = AskFirstInstance(base + QStringLiteral(".socket"), Arguments);
  if (Delivered) *Delivered = delivered;
  return true;
}

void SetInstanceWindow(QWidget* Window) { State().Window = Window; }

void SetInstanceRequestHandler(void (*Handler)()) { State().Handler = Handler; }

void SetInstanceArgumentsHandler(std::function<void(const QStringList& Arguments)> Handler) {
  State().ArgumentsHandler = std::move(Handler);
}

void ReleaseInstanceGuard() {
  TGuardState& state = State();
  if (state.Server) {
    const String path = state.Server->fullServerName();
    delete state.Server.data();
    QLocalServer::removeServer(path);
  }
  if (state.LockFd >= 0) {
    ::close(state.LockFd);
    state.LockFd = -1;
  }
}
