#include "imaging/io/network_proxy.h"

#include "imaging/settings/ie_global_settings.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QUrl>

void IEUseSettingsProxy(QNetworkAccessManager& Manager) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  if (!settings) return;
  String address, user, password;
  settings->GetProxy(address, user, password);
  if (address.isEmpty()) return;
  const QUrl proxyUrl = QUrl::fromUserInput(address);
  Manager.setProxy(
      QNetworkProxy(QNetworkProxy::HttpProxy, proxyUrl.host(), quint16(proxyUrl.port(8080)), user, password));
}
