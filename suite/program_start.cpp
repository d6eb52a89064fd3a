#include "suite/program_start.h"

#include "platform/widgets/dialogs.h"
#include "suite/suite_folders.h"
#include "suite/test_driver.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

bool SuiteProgramExists(const String& Program) {
  return QFileInfo(ProgramFolder() + u'/' + Program).isFile();
}

bool StartProgram(const String& Path, const QStringList& Arguments, String* Error) {
  const QFileInfo info(Path);
  if (!info.exists()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, the program ") + Path + QStringLiteral(" does not exist");
    return false;
  }
  if (!info.isFile() || !info.isExecutable()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, ") + Path + QStringLiteral(" is not a program that can be started");
    return false;
  }
  QProcess process;
  process.setProgram(info.absoluteFilePath());
  process.setArguments(Arguments);
  process.setWorkingDirectory(info.absolutePath());
  if (!process.startDetached()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, cannot start ") + Path + QStringLiteral(": ") + process.errorString();
    return false;
  }
  return true;
}

bool StartSuiteProgram(const String& Program, const QStringList& Arguments, String* Error) {
  return StartProgram(ProgramFolder() + u'/' + Program, Arguments, Error);
}

bool OpenWithDesktop(const String& FileOrUrl) {
  const QUrl url = QFileInfo(FileOrUrl).isAbsolute() ? QUrl::fromLocalFile(FileOrUrl) : QUrl(FileOrUrl);
  return QDesktopServices::openUrl(url);
}

void PreferX11Platform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
}

namespace {

// The platform must be chosen before the application object reads it.
int& PlatformPreferred(int& Argc) {
  PreferX11Platform();
  return Argc;
}

}  // namespace

TProgramApplication::TProgramApplication(int& Argc, char** Argv, const String& Name)
    : QApplication(PlatformPreferred(Argc), Argv) {
  setApplicationName(Name);
  // A session with no desktop of its own names no icon theme: the tool bars
  // then take the freedesktop theme the suite installs.
  QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  // Such a session may not look in the system's icon folders either.
  QStringList iconFolders = QIcon::themeSearchPaths();
  for (const QString& folder :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
    if (!iconFolders.contains(folder)) iconFolders << folder;
  QIcon::setThemeSearchPaths(iconFolders);
  // Without a theme name the fallback is never asked; "hicolor" is the
  // theme every desktop starts from.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
  fParameters = arguments();
  if (!fParameters.isEmpty()) fParameters.removeFirst();
}

QStringList AbsoluteArguments(const QStringList& Arguments) {
  QStringList handed;
  for (const String& a : Arguments) handed << (a == QStringLiteral("/portable") ? a : QFileInfo(a).absoluteFilePath());
  return handed;
}

int ReportStartFailure(const char* Program, const std::exception& Error) {
  std::fprintf(stderr, "%s: %s\n", Program, Error.what());
  MessageDlg(QStringLiteral("\n\rSorry, ") + QString::fromLocal8Bit(Error.what()), mtError, {mbOK});
  return 1;
}

void BeginProgramRun() {
  RemoveStaleSettingsCopies();
  StartTestDriver();
}

TPortableFolders BeginPortableRun(bool StartedPortable, const QStringList& OtherPrograms) {
  const TPortableFolders folders{ProgramFolder(), SettingsFolder()};
  QDir().mkpath(folders.SettingsFolder);
  String error;
  if (!PortableCopyIn(folders, StartedPortable, AnySuiteProgramRunning(OtherPrograms), &error) && !error.isEmpty())
    MessageDlg(error, mtWarning, {mbOK});  // a whole message, "Sorry" included
  return folders;
}

void EndPortableRun(const TPortableFolders& Folders, const QStringList& Arguments, const QStringList& OtherPrograms) {
  if (!PortableCopyBackApplies(Folders, Arguments)) return;
  String error;
  if (!PortableCopyBack(Folders, AnySuiteProgramRunning(OtherPrograms), &error))
    MessageDlg(error.isEmpty() ? QStringLiteral("\n\rSorry, failed to copy settings") : error, mtWarning, {mbOK});
}

namespace {

int gTerminatePair[2] = {-1, -1};

void OnTerminateSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gTerminatePair[0], &byte, 1);
}

}  // namespace

TTerminateWatch::TTerminateWatch(QObject* Context, std::function<void()> OnTerminate)
    : fOnTerminate(std::move(OnTerminate)) {
  // Without the pair the program still runs; SIGTERM then ends it at once,
  // as it would any program.
  if (gTerminatePair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gTerminatePair) != 0) return;
  fNotifier = std::make_unique<QSocketNotifier>(gTerminatePair[1], QSocketNotifier::Read);
  QObject::connect(fNotifier.get(), &QSocketNotifier::activated, Context, [this] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(gTerminatePair[1], &byte, 1);
    if (fOnTerminate) fOnTerminate();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  fInstalled = sigaction(SIGTERM, &action, nullptr) == 0;
}

TTerminateWatch::~TTerminateWatch() {
  if (fInstalled) signal(SIGTERM, SIG_DFL);
  if (!fNotifier) return;  // another watch owns the pair
  fNotifier.reset();
  for (int& fd : gTerminatePair) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}
