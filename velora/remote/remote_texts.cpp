#include "velora/remote/remote_texts.h"

#include <QFileInfo>
#include <QRegularExpression>

const QStringList& RemoteActionNames() {
  static const QStringList names = {
      QStringLiteral("StartShow"),      QStringLiteral("StopShow"),       QStringLiteral("PreviousImage"),
      QStringLiteral("NextImage"),      QStringLiteral("MarkImage"),      QStringLiteral("RotateCW"),
      QStringLiteral("RotateCCW"),      QStringLiteral("RotateZero"),     QStringLiteral("FullScreenView"),
      QStringLiteral("NormalView"),     QStringLiteral("Auto2"),          QStringLiteral("TurnChangeSet2"),
      QStringLiteral("RandomChangeSet2"), QStringLiteral("ShuffleChangeSet2"), QStringLiteral("ReverseChangeSet2"),
  };
  return names;
}

std::optional<TVeloraRemoteAction> RemoteActionByName(const QString& Name) {
  const qsizetype i = RemoteActionNames().indexOf(Name);  // exact, case-sensitive
  if (i < 0) return std::nullopt;
  return static_cast<TVeloraRemoteAction>(i);
}

String JoinRemoteLines(const QStringList& Lines) {
  if (Lines.size() == 1 && Lines.front().isEmpty()) return QStringLiteral("\"\"");
  QStringList parts;
  parts.reserve(Lines.size());
  for (const String& line : Lines) {
    bool quote = false;
    for (const QChar c : line)
      if ((c.unicode() >= 1 && c.unicode() <= 0x20) || c == u'"' || c == u':') quote = true;
    if (!quote) {
      parts << line;
      continue;
    }
    String q = line;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    parts << QStringLiteral("\"") + q + QStringLiteral("\"");
  }
  return parts.join(QLatin1Char(':'));
}

String RemoteSettingsText(const TVeloraRemoteFlags& Flags) {
  auto flag = [](bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); };
  return JoinRemoteLines({flag(Flags.AutoChange), flag(Flags.Turn), flag(Flags.Random), flag(Flags.Shuffle),
                          flag(Flags.Reverse), flag(Flags.FullScreen)});
}

namespace {
String NameOnly(const String& Path) {
  // Both separators: a name from a list written elsewhere must not leak its folder either.
  String p = Path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QFileInfo(p).fileName();
}
}  // namespace

String StripFolders(const String& Text) {
  static const QRegularExpression absolute(QStringLiteral(R"((?<![^\s:=(\["'])(?:[A-Za-z]:)?[/\\](?:[^/\\"\r\n]+[/\\])+)"));
  String out = Text;
  out.replace(absolute, QString());
  return out;
}

String RemoteImageListText(const TVeloraRemoteImages& Images, bool WithPathsAndGps) {
  QStringList lines;
  lines << QStringLiteral("Current Image: ") + NameOnly(Images.ShownImage);
  lines << (Images.LoadNextImageOk ? QStringLiteral("Next Image: ") : QStringLiteral("Previous Image: ")) +
               NameOnly(Images.LoadedImage);
  if (Images.OverlayOn && !Images.MaskEmpty) {
    lines << QString() << QStringLiteral("-- Image Info --");
    lines << (WithPathsAndGps ? Images.OverlayText : StripFolders(Images.OverlayText));
  }
  return JoinRemoteLines(lines);
}

String RemoteClientStatus(bool Active) {
  return Active ? QStringLiteral("Client Status: Listening..") : QStringLiteral("Client Status: Disconnected");
}

String RemoteServerStatus(bool Active, const String& LongTime) {
  return (Active ? QStringLiteral("Server Status: Started @") : QStringLiteral("Server Status: Stopped @")) + LongTime;
}
