// Mail sending through xdg-email.
#include "viewer/favourites/mail_sending.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

String GetMapiErrorText(int32_t Code) {
  switch (Code) {
    case 0: return QStringLiteral("MAPISendMail successfully sent the message.");
    case 1: return QStringLiteral("The user canceled the process; no message was sent.");
    case 2: return QStringLiteral("One or more unspecified errors occurred; no message was sent.");
    case 3:
      return QStringLiteral(
          "There was no default logon, and the user failed to log on successfully when the logon dialog box was "
          "displayed. No message was sent.");
    case 4:
      return QStringLiteral(
          "An attachment could not be written to a temporary file because there was not enough space on the disk.");
    case 5: return QStringLiteral("There was insufficient memory to proceed. No message was sent.");
    case 6: return QStringLiteral("Access denied.");
    case 8: return QStringLiteral("The user had too many sessions open simultaneously. No session handle was returned.");
    case 9: return QStringLiteral("There were too many file attachments; no message was sent.");
    case 10: return QStringLiteral("There were too many recipients; no message was sent.");
    case 11: return QStringLiteral("The specified attachment was not found; no message was sent.");
    case 12: return QStringLiteral("The specified attachment could not be opened; no message was sent.");
    case 13: return QStringLiteral("An attachment could not be written to a temporary file. Check directory permissions.");
    case 14: return QStringLiteral("A recipient did not appear in the address list; no message was sent.");
    case 15:
      return QStringLiteral("The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC. No message was sent.");
    case 16: return QStringLiteral("A matching message could not be found. (16)");
    case 17:
      return QStringLiteral(
          "An invalid message identifier was passed in the lpszMessageID parameter. No message was deleted. (17)");
    case 18: return QStringLiteral("The text in the message was too large to sent; the message was not sent.");
    case 19: return QStringLiteral("Invalid session");
    case 20: return QStringLiteral("Type not supported.");
    case 21:
      return QStringLiteral(
          "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set. No "
          "message was sent.");
    case 22: return QStringLiteral("Message in use.");
    case 23: return QStringLiteral("Network failure.");
    case 24: return QStringLiteral("Invalid edit fields.");
    case 25: return QStringLiteral("Invalid recips.");
    case 26: return QStringLiteral("Not supported.");
    case MailNoDefaultClient: return QStringLiteral("No default MAPI client");
    default: return QStringLiteral("MAPISendMail failed with an unknown error code. (%1)").arg(Code);
  }
}

QStringList AttachableFiles(const QStringList& Files) {
  QStringList out;
  for (const String& file : Files) {
    const QFileInfo info(file);
    if (info.isFile() && info.size() > 0) out << info.absoluteFilePath();
  }
  return out;
}

QStringList MailArguments(const TMailRequest& Request) {
  // Every text goes as UTF-8, never through an 8-bit code page.
  QStringList args{QStringLiteral("--utf8")};
  if (!Request.Subject.isEmpty()) args << QStringLiteral("--subject") << Request.Subject;
  if (!Request.Body.isEmpty()) args << QStringLiteral("--body") << Request.Body;
  for (const String& file : AttachableFiles(Request.Files)) args << QStringLiteral("--attach") << file;
  const String address = Request.RecipientAddress.trimmed();
  // An address that starts like an option would be read as one.
  if (!address.isEmpty() && !address.startsWith(QLatin1Char('-'))) {
    const String name = Request.RecipientName.trimmed();
    args << (name.isEmpty() || name == address ? address : name + QStringLiteral(" <") + address + QLatin1Char('>'));
  }
  return args;
}

int32_t MailResultFromExitCode(int ExitCode) {
  switch (ExitCode) {
    case 0: return MailSuccess;
    case 1: return MailFailure;               // the command line was refused
    case 2: return MailAttachmentNotFound;    // a file named on it does not exist
    case 3: return MailNoDefaultClient;       // no mail program to hand the message to
    case 4: return MailFailure;               // the mail program failed
    default: return MailFailure;
  }
}

int32_t SendFilesByMail(const TMailRequest& Request) {
  const String program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (program.isEmpty()) return MailNoDefaultClient;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError Error) {
    if (Error == QProcess::FailedToStart) loop.quit();
  });
  process.start(program, MailArguments(Request));
  if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (process.error() == QProcess::FailedToStart) return MailNoDefaultClient;
  if (process.exitStatus() != QProcess::NormalExit) return MailFailure;
  return MailResultFromExitCode(process.exitCode());
}
