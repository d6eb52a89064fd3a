// One instance of each program per user. The first instance holds a lock on
// a file in the user's runtime folder; the kernel drops the lock when the
// process ends in any way, a crash included, so the guard can never stay
// taken by a program that is gone. A later start that finds the lock taken
// asks the first instance over a local socket to bring its window forward,
// and then ends.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

// Registers this process under Name (the program's identifier; every '\'
// and '/' becomes '_' in the lock's file name) unless Limit instances
// already hold it. False: registered, go on. True: the limit was reached,
// the first instance has been asked to come forward, and the caller must
// end without showing a window. Window is the one to bring forward when a
// later start asks (may be set later with SetInstanceWindow). Throws
// std::runtime_error, with the reason, when the lock file cannot be made.
// Needs a QCoreApplication.
bool ActivatePreviousInstance(QWidget* Window, const String& Name, int32_t Limit);
// The same, handing Arguments (files the user asked to open) to the first
// instance with the request, so that a later start loses none of them.
// Delivered, when given, says whether the first instance took the request.
bool ActivatePreviousInstance(QWidget* Window, const String& Name, int32_t Limit, const QStringList& Arguments,
                              bool* Delivered = nullptr);

// What a later start sends the first instance: "raise", then one "arg "
// line per argument (UTF-8 in base64, so that any path fits on a line),
// then "end".
QByteArray InstanceRequestText(const QStringList& Arguments);
// A request as the first instance reads it: whether it asks to come
// forward, and the arguments it hands over.
struct TInstanceRequest {
  bool Raise = false;
  QStringList Arguments;
};
TInstanceRequest ParseInstanceRequest(const QByteArray& Request);

// The window a later start brings forward; without one, the application's
// first visible top-level window.
void SetInstanceWindow(QWidget* Window);

// Gives the registration up (done by itself at process end).
void ReleaseInstanceGuard();

// The folder of the locks and sockets: $XDG_RUNTIME_DIR, or a folder of
// this user's own in the temporary folder.
String InstanceGuardFolder();

// Runs in the first instance after a later start asked it to come forward
// (after the window has been brought forward).
void SetInstanceRequestHandler(void (*Handler)());

// Runs in the first instance with the arguments a later start handed over
// (after the window has been brought forward); not run when it handed none.
void SetInstanceArgumentsHandler(std::function<void(const QStringList& Arguments)> Handler);
