#include "velora/remote/remote_texts.h"

#include <QFileInfo>
#include <QHostAddress>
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

String RemoteHostArgument(const String& Address, uint16_t Port, bool UsualPort) {
  if (UsualPort) return Address;
  return (Address.contains(QLatin1Char(':')) ? u'[' + Address + u']' : Address) + u':' + QString::number(Port);
}

namespace {
// Another device reaches a private IPv4 address most often, then a
// unique-local IPv6 one; loopback only serves this machine, and link-local
// IPv6 needs the other side's interface name.
int Reach(const QHostAddress& A) {
  if (A.isLoopback()) return 3;
  if (A.isLinkLocal()) return 2;
  return A.protocol() == QAbstractSocket::IPv4Protocol ? 0 : 1;
}
}  // namespace

String RemotePairingText(const String& Code, const QStringList& Listening, uint16_t Port, bool UsualPort) {
  String text = QStringLiteral("Pairing code for the remote control (shown only now):\n\r") + Code;
  if (Listening.isEmpty())
    return text + QStringLiteral("\n\rOn the other device: VeloraRemote pair HOST CODE");
  String best = Listening.front();
  for (const String& a : Listening)
    if (Reach(QHostAddress(a)) < Reach(QHostAddress(best))) best = a;
  text += QStringLiteral("\n\rVelora listens on port %1 at %2.").arg(QString::number(Port), Listening.join(QStringLiteral(", ")));
  return text + QStringLiteral("\n\rOn the other device: VeloraRemote pair %1 CODE")
                    .arg(RemoteHostArgument(best, Port, UsualPort));
}

String RemoteListenProblemText(const QStringList& Problems, const QStringList& Listening, uint16_t Port) {
  return QStringLiteral("The remote control could not listen on %1. Another program may hold the port there; a "
                        "companion that looks there does not reach Velora. Velora listens on port %2 at %3.")
      .arg(Problems.join(QStringLiteral("; ")), QString::number(Port), Listening.join(QStringLiteral(", ")));
}
