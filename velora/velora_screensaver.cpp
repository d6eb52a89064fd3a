#include "velora/velora_screensaver.h"

#include <QtGlobal>

#ifdef IE_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#endif

namespace {

#ifdef IE_HAVE_QTDBUS
const char* const Service = "org.freedesktop.ScreenSaver";
const char* const Path = "/org/freedesktop/ScreenSaver";
const char* const Interface = "org.freedesktop.ScreenSaver";

QDBusMessage Call(const char* Method) {
  return QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                        QString::fromLatin1(Interface), QString::fromLatin1(Method));
}

bool ServicePresent() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(QString::fromLatin1(Service));
  return registered.isValid() && registered.value();
}
#endif

}  // namespace

TScreenSaverInhibitor::~TScreenSaverInhibitor() { SetInhibited(false); }

void TScreenSaverInhibitor::SetInhibited(bool On) {
  if (On == fInhibited) return;
#ifdef IE_HAVE_QTDBUS
  if (On) {
    if (!ServicePresent()) {
      if (!fSaidMissing) qInfo("Velora: no screensaver service on the session bus; the screensaver is not held back");
      fSaidMissing = true;
      return;
    }
    QDBusMessage call = Call("Inhibit");
    call << QStringLiteral("Velora") << QStringLiteral("A slide show is playing");
    const QDBusReply<uint32_t> cookie = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (!cookie.isValid()) {
      qInfo("Velora: the screensaver service refused to wait: %s", qUtf8Printable(cookie.error().message()));
      return;
    }
    fCookie = cookie.value();
    fInhibited = true;
    return;
  }
  QDBusMessage call = Call("UnInhibit");
  call << fCookie;
  QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
  fInhibited = false;
  fCookie = 0;
#else
  if (On && !fSaidMissing) qInfo("Velora: built without D-Bus; the screensaver is not held back");
  fSaidMissing = true;
#endif
}
