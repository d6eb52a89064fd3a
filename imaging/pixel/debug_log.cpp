// The print debug log file.
#include "imaging/pixel/debug_log.h"

#include "platform/rtl/code_page.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

#include <QFile>

#include <memory>
#include <mutex>

namespace {

struct DebugLog {
  std::mutex lock;
  String fileName;
  std::unique_ptr<QFile> file;  // open between writes
};

DebugLog& Log() {
  static DebugLog log;
  return log;
}

[[noreturn]] void RaiseIOError(const QFile& file) {
  throw EInOutError(QStringLiteral("I/O error: %1: %2").arg(file.fileName(), file.errorString()));
}

void OpenLocked(DebugLog& log, QIODevice::OpenMode mode) {
  auto file = std::make_unique<QFile>(log.fileName);
  if (!file->open(mode | QIODevice::WriteOnly)) RaiseIOError(*file);
  log.file = std::move(file);
}

}  // namespace

void SetPrintLogFile(const String& FileName) {
  DebugLog& log = Log();
  std::lock_guard guard(log.lock);
  log.file.reset();
  log.fileName = FileName;
  if (!FileName.isEmpty()) OpenLocked(log, QIODevice::Truncate);
}

String PrintLogFile() {
  DebugLog& log = Log();
  std::lock_guard guard(log.lock);
  return log.fileName;
}

void WriteDebugLog(const String& Text) {
  DebugLog& log = Log();
  std::lock_guard guard(log.lock);
  if (log.fileName.isEmpty()) return;
  // Bound to the name again at every line, so a file moved or deleted since
  // the last line is made anew under the name.
  log.file.reset();
  OpenLocked(log, QIODevice::Append);
  const TDateTime now = Now();
  const String line = DateToStr(now) + QLatin1Char(' ') + TimeToStr(now) + QStringLiteral(" : ") + Text + sLineBreak;
  const AnsiString bytes = StringToAnsi(line);
  if (log.file->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !log.file->flush())
    RaiseIOError(*log.file);
}

void CloseDebugLog() {
  DebugLog& log = Log();
  std::lock_guard guard(log.lock);
  log.file.reset();
}
