#include "platform/widgets/base/path_ellipsis.h"

#include <QFontMetrics>

namespace {

const QChar kEllipsis(0x2026);

QChar SeparatorOf(const String& Path) {
  const bool back = Path.contains(u'\\');
  const bool forward = Path.contains(u'/');
  if (back && !forward) return u'\\';
  if (back && forward) return Path.lastIndexOf(u'\\') > Path.lastIndexOf(u'/') ? u'\\' : u'/';
  return u'/';
}

// The root that is never dropped: a drive ("C:") or a share ("\\server\share").
qsizetype RootLength(const String& Path, QChar Sep) {
  if (Path.size() >= 2 && Path[1] == u':' && Path[0].isLetter()) return 2;
  if (Path.size() >= 2 && Path[0] == Sep && Path[1] == Sep) {
    const qsizetype server = Path.indexOf(Sep, 2);
    if (server < 0) return Path.size();
    const qsizetype share = Path.indexOf(Sep, server + 1);
    return share < 0 ? Path.size() : share;
  }
  return 0;
}

}  // namespace

QStringList PathEllipsisSteps(const String& FileName) {
  QStringList steps{FileName};
  const QChar sep = SeparatorOf(FileName);
  const qsizetype last = FileName.lastIndexOf(sep);
  if (last < 0) return steps;
  const String name = FileName.mid(last + 1);
  const qsizetype rootLength = RootLength(FileName, sep);
  if (rootLength > last) return steps;
  const String root = FileName.left(rootLength);
  // The folders between the root and the name, each once.
  String dir = FileName.mid(rootLength, last + 1 - rootLength);
  const bool leading = dir.startsWith(sep);
  QStringList folders = dir.split(sep, Qt::SkipEmptyParts);
  const String lead = leading ? String(sep) : String();
  while (!folders.isEmpty()) {
    folders.removeFirst();
    QString middle = lead + kEllipsis + sep;
    for (const QString& f : folders) middle += f + sep;
    steps << root + middle + name;
  }
  const String shortest = String(kEllipsis) + sep + name;
  if (steps.last() != shortest) steps << shortest;
  return steps;
}

String MinimizeName(const String& FileName, const std::function<int(const String&)>& TextWidth, int MaxWidth) {
  const QStringList steps = PathEllipsisSteps(FileName);
  for (const QString& s : steps)
    if (TextWidth(s) <= MaxWidth) return s;
  return steps.last();
}

String MinimizeName(const String& FileName, const QFontMetrics& Metrics, int MaxWidth) {
  return MinimizeName(FileName, [&](const String& s) { return Metrics.horizontalAdvance(s); }, MaxWidth);
}
