#include "imaging/io/network_proxy.h"

#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace {

TEST(NetworkProxy, DownloadsGoThroughTheProxyOfTheSettings) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  ASSERT_NE(settings, nullptr);
  const String oldAddress = settings->ProxyAddress(), oldUser = settings->ProxyUser(),
               oldPassword = settings->ProxyPassword();
  const struct {
    const char* Address;
    const char* Host;
    int Port;
  } cases[] = {
      {"proxy.example:3128", "proxy.example", 3128},
      {"http://proxy.example", "proxy.example", 8080},
  };
  settings->SetProxyUser(QStringLiteral("ann"));
  settings->SetProxyPassword(QStringLiteral("secret"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    settings->SetProxyAddress(QString::fromLatin1(c.Address));
    QNetworkAccessManager manager;
    IEUseSettingsProxy(manager);
    EXPECT_EQ(manager.proxy().type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(manager.proxy().hostName(), QString::fromLatin1(c.Host));
    EXPECT_EQ(manager.proxy().port(), c.Port);
    EXPECT_EQ(manager.proxy().user(), QStringLiteral("ann"));
    EXPECT_EQ(manager.proxy().password(), QStringLiteral("secret"));
  }
  // No address: the manager keeps the system's own choice.
  settings->SetProxyAddress(String());
  QNetworkAccessManager manager;
  IEUseSettingsProxy(manager);
  EXPECT_EQ(manager.proxy().type(), QNetworkProxy::DefaultProxy);
  settings->SetProxyAddress(oldAddress);
  settings->SetProxyUser(oldUser);
  settings->SetProxyPassword(oldPassword);
}

}  // namespace
