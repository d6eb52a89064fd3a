// Starting another program of the suite, or one the user registered, by an
// argument list: never through a shell, so no file name or setting can turn
// into a command.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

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
// A command line as a running instance is handed it: every path made
// absolute (the other instance has another working folder), "/portable" as
// it stands.
QStringList AbsoluteArguments(const QStringList& Arguments);
