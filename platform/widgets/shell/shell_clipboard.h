// Files on the desktop clipboard, as file managers exchange them: the
// locations as text/uri-list, with the cut-or-copy mark of GNOME
// (x-special/gnome-copied-files) and KDE (application/x-kde-cutselection),
// and the plain paths as text for editors.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

// Puts Paths on the clipboard, marked as cut when Cut. False when the
// clipboard cannot be reached.
bool ShellClipboardSetFiles(const QStringList& Paths, bool Cut);
// The local files on the clipboard and whether they were cut; false when it
// holds none. Locations that are not local files are left out.
bool ShellClipboardGetFiles(QStringList& Paths, bool& Cut);
