#include "velora/remote/remote_client.h"

#include "platform/rtl/tests/qstring_printer.h"
#include "velora/remote/remote_protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteHost, WhatTheUserTypesIsSplitIntoHostAndPort) {
  struct Case {
    const char16_t* text;
    const char16_t* host;  // nullptr: refused
    uint16_t port;
    const char16_t* error;
  };
  const Case cases[] = {
      {u"192.168.1.20", u"192.168.1.20", RemoteDefaultPort, nullptr},
      {u"192.168.1.20:5000", u"192.168.1.20", 5000, nullptr},
      {u"localhost", u"localhost", RemoteDefaultPort, nullptr},
      {u"localhost:47812", u"localhost", 47812, nullptr},
      {u"my-pc.local", u"my-pc.local", RemoteDefaultPort, nullptr},
      {u"::1", u"::1", RemoteDefaultPort, nullptr},
      {u"fe80::1%eth0", u"fe80::1%eth0", RemoteDefaultPort, nullptr},
      {u"[::1]:5000", u"::1", 5000, nullptr},
      {u"[fd00::2]", u"fd00::2", RemoteDefaultPort, nullptr},
      {u"localhost:0", nullptr, 0, u"0 is not a port"},
      {u"localhost:70000", nullptr, 0, u"70000 is not a port"},
      {u"localhost:http", nullptr, 0, u"http is not a port"},
      {u"localhost:", nullptr, 0, u" is not a port"},
      {u"[::1]:", nullptr, 0, u" is not a port"},
      {u"[::1]x", nullptr, 0, u"is not a host: write an IPv6 address with a port as [ADDRESS]:PORT."},
      {u"[::1", nullptr, 0, u"is not a host"},
      {u":5000", nullptr, 0, u":5000 names no host."},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    QString host, error;
    uint16_t port = 0;
    const bool ok = ParseRemoteHost(text, host, port, error);
    EXPECT_EQ(ok, c.host != nullptr) << text.toStdString() << ": " << error.toStdString();
    if (c.host) {
      EXPECT_EQ(host, QString::fromUtf16(c.host)) << text.toStdString();
      EXPECT_EQ(port, c.port) << text.toStdString();
    } else {
      EXPECT_TRUE(error.contains(QString::fromUtf16(c.error))) << text.toStdString() << ": " << error.toStdString();
    }
  }
}

TEST(RemoteHost, OnlyAddressesOnTheLocalNetworkAreTried) {
  struct Case {
    const char* name;
    QList<QHostAddress> resolved;
    QList<QHostAddress> kept;
    const char16_t* error;
  };
  const QHostAddress v4(u"127.0.0.1"_qs), v6(u"::1"_qs), lan(u"192.168.1.20"_qs), outside(u"93.184.216.34"_qs);
  const Case cases[] = {
      {"localhost", {v6, v4}, {v6, v4}, nullptr},
      {"my-pc", {outside, lan}, {lan}, nullptr},
      {"twice", {lan, lan}, {lan}, nullptr},
      {"far", {outside}, {}, u"far (93.184.216.34) is not an address on the local network; Velora listens only there."},
  };
  for (const Case& c : cases) {
    QList<QHostAddress> kept;
    QString error;
    EXPECT_EQ(KeepLocalAddresses(QString::fromLatin1(c.name), c.resolved, kept, error), c.error == nullptr) << c.name;
    EXPECT_EQ(kept, c.kept) << c.name;
    if (c.error) EXPECT_EQ(error, QString::fromUtf16(c.error)) << c.name;
  }
  QList<QHostAddress> kept;
  QString error;
  EXPECT_FALSE(LocalAddressesOf(u"8.8.8.8"_qs, kept, error));
  EXPECT_EQ(error, u"8.8.8.8 is not an address on the local network; Velora listens only there."_qs);
  EXPECT_TRUE(LocalAddressesOf(u"127.0.0.3"_qs, kept, error)) << error.toStdString();
  EXPECT_EQ(kept, QList<QHostAddress>{QHostAddress(u"127.0.0.3"_qs)});
}

}  // namespace
