// A loopback port that nothing listens on, for tests that must point a
// client somewhere no server answers. Picked fresh each time, never a fixed
// number, so that whatever else runs on the machine cannot answer instead.
#pragma once

#include <QHostAddress>
#include <QTcpServer>

inline int UnusedLocalPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}
