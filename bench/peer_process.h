// A peer program run to its end as one side of a benchmark: its start-up is
// part of its time, its output goes to Out when asked for, else nowhere.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

inline bool RunPeerProcess(const QString& Program, const QStringList& Arguments, QByteArray* Out = nullptr) {
  QProcess p;
  if (!Out) p.setStandardOutputFile(QProcess::nullDevice());
  p.start(Program, Arguments);
  const bool ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (Out) *Out = p.readAllStandardOutput();
  return ok;
}
