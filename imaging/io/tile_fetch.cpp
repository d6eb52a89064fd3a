// Tile downloads through Qt Network, on the calling thread's own event loop
// (the tile loader's worker thread).
#include "imaging/io/tile_fetch.h"

#include "imaging/io/network_proxy.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/settings/ie_global_settings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace {

constexpr int kMaxRedirects = 5;

String NetworkErrorText(QNetworkReply::NetworkError Code) {
  switch (Code) {
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("the server's certificate was not accepted");
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("the server closed the connection");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return QStringLiteral("no answer in time");
    case QNetworkReply::TooManyRedirectsError: return QStringLiteral("too many redirects");
    default: return QStringLiteral("network error %1").arg(int(Code));
  }
}

}  // namespace

String IETileUserAgent() {
  return QStringLiteral("VazuzAd/%1 (imaging library map tiles)").arg(String::fromLatin1(kVazuzAdVersion));
}

bool IEFetchTile(const String& URL, std::vector<uint8_t>& Bytes, String& Error) {
  Bytes.clear();
  const QUrl url(URL, QUrl::StrictMode);
  const String scheme = url.scheme().toLower();
  const String host = url.host();
  if (!url.isValid() || host.isEmpty() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
    Error = QStringLiteral("Tile address is not an http:// or https:// address with a host");
    return false;
  }
  const String where = QStringLiteral("Tile download from %1 failed: ").arg(host);

  QNetworkAccessManager manager;
  IEUseSettingsProxy(manager);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, IETileUserAgent());
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  request.setTransferTimeout(kIETileStallMs);
  QNetworkReply* reply = manager.get(request);
  std::unique_ptr<QNetworkReply> owner(reply);

  QEventLoop loop;
  bool tooLarge = false;
  String refused;
  QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& Target) {
    const bool sameHost = Target.host().compare(host, Qt::CaseInsensitive) == 0;
    const String to = Target.scheme().toLower();
    const bool keepsSecurity = to == QStringLiteral("https") || (to == QStringLiteral("http") && scheme == to);
    if (sameHost && keepsSecurity) {
      emit reply->redirectAllowed();
      return;
    }
    refused = sameHost ? QStringLiteral("redirected from https to plain http")
                       : QStringLiteral("redirected to another host (%1)").arg(Target.host());
    reply->abort();
  });
  auto take = [&] {
    const QByteArray chunk = reply->readAll();
    if (int64_t(Bytes.size()) + chunk.size() > kIEMaxTileBytes) {
      tooLarge = true;
      reply->abort();
      return;
    }
    Bytes.insert(Bytes.end(), chunk.begin(), chunk.end());
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!tooLarge && refused.isEmpty() && reply->error() == QNetworkReply::NoError) take();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!refused.isEmpty())
    Error = where + refused;
  else if (tooLarge)
    Error = where + QStringLiteral("the tile is larger than %1 bytes").arg(kIEMaxTileBytes);
  else if (status != 0 && (status < 200 || status > 299))
    Error = where + QStringLiteral("HTTP status %1").arg(status);
  else if (reply->error() != QNetworkReply::NoError)
    Error = where + NetworkErrorText(reply->error());
  else if (Bytes.empty())
    Error = where + QStringLiteral("the server sent no data");
  else
    return true;
  Bytes.clear();
  return false;
}
