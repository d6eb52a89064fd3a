// SANE pointed at a configuration folder of a test's own: only the test
// backend, with the given test.conf, for as long as the object lives.
#pragma once

#include "testsupport/outside_tools.h"

#include <QTemporaryDir>
#include <cstdlib>

class ScopedSaneConfig {
 public:
  explicit ScopedSaneConfig(const QByteArray& TestConf, const QByteArray& Backends = "test\n") {
    outside_tools::WriteFileBytes(fDir.filePath(QStringLiteral("dll.conf")), Backends);
    outside_tools::WriteFileBytes(fDir.filePath(QStringLiteral("test.conf")), TestConf);
    setenv("SANE_CONFIG_DIR", fDir.path().toLocal8Bit().constData(), 1);
  }
  ~ScopedSaneConfig() { unsetenv("SANE_CONFIG_DIR"); }
  ScopedSaneConfig(const ScopedSaneConfig&) = delete;
  ScopedSaneConfig& operator=(const ScopedSaneConfig&) = delete;

 private:
  QTemporaryDir fDir;
};
