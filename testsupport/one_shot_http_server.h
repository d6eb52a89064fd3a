// A server on the loopback interface that answers every connection with one
// fixed HTTP response, for tests of downloads. It listens on a port the
// system chooses; Url gives an address on it.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

class TOneShotServer {
 public:
  explicit TOneShotServer(QByteArray Response) : fResponse(std::move(Response)) {
    QObject::connect(&fServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = fServer.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          fRequest += socket->readAll();
          if (!fRequest.contains("\r\n\r\n")) return;
          socket->write(fResponse);
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    fServer.listen(QHostAddress::LocalHost);
  }
  QString Url(const char* Path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(fServer.serverPort()).arg(QString::fromLatin1(Path));
  }
  const QByteArray& Request() const { return fRequest; }

 private:
  QTcpServer fServer;
  QByteArray fResponse;
  QByteArray fRequest;
};

// A complete response with Body; ContentLength, when given, is what the
// header claims instead of the body's size.
inline QByteArray HttpResponse(const char* Status, const QByteArray& Body, qint64 ContentLength = -1) {
  return QByteArray("HTTP/1.1 ") + Status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         QByteArray::number(ContentLength >= 0 ? ContentLength : Body.size()) + "\r\nConnection: close\r\n\r\n" + Body;
}
