// The proxy every download of the library goes through: the one the global
// settings hold, as an HTTP proxy (port 8080 when the address names none),
// or none when the settings name no address.
#pragma once

class QNetworkAccessManager;

void IEUseSettingsProxy(QNetworkAccessManager& Manager);
