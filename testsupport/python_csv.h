// Python's csv module as the judge of the separated text files we write.
#pragma once

#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <vector>

namespace outside_tools {

// Every row of a separated file as Python's csv module reads it; a failure
// of Python (or its absence) is reported and gives no rows.
inline std::vector<QStringList> PythonCsvRows(const QString& File, const QString& Encoding,
                                              const QString& Delimiter) {
  const QString script = QStringLiteral(
      "import csv,json,sys\n"
      "with open(sys.argv[1],encoding=sys.argv[2],newline='') as f:\n"
      "  rows=list(csv.reader(f,delimiter=sys.argv[3]))\n"
      "sys.stdout.write(json.dumps(rows))\n");
  const auto r = RunInstalledTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, File, Encoding, Delimiter});
  std::vector<QStringList> rows;
  if (!r.Ok()) {
    ADD_FAILURE() << r.Err.toStdString();
    return rows;
  }
  for (const QJsonValue& row : QJsonDocument::fromJson(r.Out).array()) {
    QStringList fields;
    for (const QJsonValue& v : row.toArray()) fields << v.toString();
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace outside_tools
