#include "platform/widgets/shell/shell_clipboard.h"

#include "platform/os/clipboard.h"

#include <QUrl>

namespace {

std::vector<uint8_t> Bytes(const QByteArray& Text) { return {Text.begin(), Text.end()}; }

QByteArray Text(const std::vector<uint8_t>& Data) {
  return QByteArray(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size()));
}

// The local paths of file: locations, one a line; comment lines start with '#'.
QStringList LocalFiles(const QList<QByteArray>& Lines) {
  QStringList paths;
  for (const QByteArray& raw : Lines) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

bool ShellClipboardSetFiles(const QStringList& Paths, bool Cut) {
  QByteArray uris, gnome = Cut ? "cut" : "copy";
  String plain;
  for (const String& p : Paths) {
    const QByteArray uri = QUrl::fromLocalFile(p).toEncoded();
    uris += uri + "\r\n";
    gnome += "\n" + uri;
    if (!plain.isEmpty()) plain += QLatin1Char('\n');
    plain += p;
  }
  return ClipboardSetItems({{QStringLiteral("text/uri-list"), Bytes(uris)},
                            {QStringLiteral("x-special/gnome-copied-files"), Bytes(gnome)},
                            {QStringLiteral("application/x-kde-cutselection"), Bytes(Cut ? "1" : "0")},
                            {QStringLiteral("text/plain;charset=utf-8"), Bytes(plain.toUtf8())}});
}

bool ShellClipboardGetFiles(QStringList& Paths, bool& Cut) {
  Paths.clear();
  Cut = false;
  const QByteArray gnome = Text(ClipboardGetData(QStringLiteral("x-special/gnome-copied-files")));
  if (!gnome.isEmpty()) {
    QList<QByteArray> lines = gnome.split('\n');
    const QByteArray mode = lines.takeFirst().trimmed();
    Cut = mode == "cut";
    Paths = LocalFiles(lines);
  } else {
    Paths = LocalFiles(Text(ClipboardGetData(QStringLiteral("text/uri-list"))).split('\n'));
    Cut = Text(ClipboardGetData(QStringLiteral("application/x-kde-cutselection"))).trimmed() == "1";
  }
  return !Paths.isEmpty();
}
