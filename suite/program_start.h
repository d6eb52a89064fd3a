// Starting another program of the suite, or one the user registered, by an
// argument list: never through a shell, so no file name or setting can turn
// into a command.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "suite/portable_mode.h"

#include <QApplication>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;

// Starts Program (a bare executable name such as "Quobbin") from the folder
// of the running executable with Arguments, not waiting for it. False, with
// the reason in Error, when it is not there or cannot be started.
bool StartSuiteProgram(const String& Program, const QStringList& Arguments, String* Error = nullptr);
// Whether the suite's program exists in the program folder.
bool SuiteProgramExists(const String& Program);

// Starts the executable at Path with Arguments, the working folder being
// the executable's folder. False, with the reason, when it cannot.
bool StartProgram(const String& Path, const QStringList& Arguments, String* Error = nullptr);

// Opens a file or address with the desktop's handler (browser, mail
// program, viewer). False when the desktop has none.
bool OpenWithDesktop(const String& FileOrUrl);

// Before the application object: window placement, raising and stay-on-top
// need X11, so under Wayland the programs go through XWayland (unless a
// platform was asked for).
void PreferX11Platform();
// The application object each program's block starts with: the platform
// preferred before it is made, the program's name set (it names the
// single-instance guard's socket and the test driver's log), and the
// command line kept without the executable's own path.
class TProgramApplication : public QApplication {
 public:
  TProgramApplication(int& Argc, char** Argv, const String& Name);
  // The parameters the program was started with.
  const QStringList& Parameters() const { return fParameters; }

 private:
  QStringList fParameters;
};

// A command line as a running instance is handed it: every path made
// absolute (the other instance has another working folder), "/portable" as
// it stands.
QStringList AbsoluteArguments(const QStringList& Arguments);

// Says why the program cannot start, on stderr and in a message box, and
// gives the exit code the program ends with.
int ReportStartFailure(const char* Program, const std::exception& Error);
// What every program does once it knows it runs alone: drops the settings
// copies an interrupted write left behind and starts the test driver when
// a test asked for it.
void BeginProgramRun();

// Portable mode for a program whose block copies the settings itself: the
// settings folder made, the files copied in, and a failure said in a
// warning while the program starts all the same. OtherPrograms are the
// suite's programs that share the settings (bare executable names); the
// folders returned go to EndPortableRun.
TPortableFolders BeginPortableRun(bool StartedPortable, const QStringList& OtherPrograms);
// At the end, when Arguments or the marker ask for it: the files copied
// back, and a failure said in a warning.
void EndPortableRun(const TPortableFolders& Folders, const QStringList& Arguments, const QStringList& OtherPrograms);

// While it lives, SIGTERM ends the run through the event loop: a signal
// handler may only write a byte, so the byte goes through a socket pair and
// OnTerminate runs in the loop, in Context's thread. Outside that lifetime
// SIGTERM does what it did before.
class TTerminateWatch {
 public:
  TTerminateWatch(QObject* Context, std::function<void()> OnTerminate);
  ~TTerminateWatch();
  TTerminateWatch(const TTerminateWatch&) = delete;
  TTerminateWatch& operator=(const TTerminateWatch&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> fNotifier;
  std::function<void()> fOnTerminate;
  bool fInstalled = false;
};
