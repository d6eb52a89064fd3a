// The suite's hand-over lists: files of full paths, one a line, that one
// program writes for another (TesselineViewerFiles.txt, EditorFiles.txt).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

inline const String TesselineViewerFilesName = QStringLiteral("TesselineViewerFiles.txt");
inline const String EditorFilesName = QStringLiteral("EditorFiles.txt");

// A name the lines of a list file cannot hold as it is (a line break in it,
// blanks at an end that the readers trim, or a first character '"') is
// written as one quoted line: '"', the name with '\' written "\\", '"'
// written "\"", LF "\n" and CR "\r", then '"'. Every other line is the
// name itself, as lists always held it; a name of ours starts with '/', so
// a quoted line was never a name in an older list and old lists read as
// before.
String ListFileLine(const String& Entry);
// The entry of a trimmed line of a list file: a quoted line unquoted, any
// other line as it is.
String ListFileEntry(const String& Line);

// Reads the lines of a hand-over file. The writers put UTF-16 with a
// byte-order mark; a file without one is still read (UTF-16 recognised by its
// zero bytes, else UTF-8 or the 8-bit code page). Empty lines are dropped;
// the lines are trimmed, and quoted ones unquoted (ListFileEntry).
bool ReadHandOverFile(const String& FileName, QStringList& Lines, String* Error = nullptr);

// Reads a list file of the suite whole, decoded as ReadHandOverFile decodes
// it, for readers that split the lines their own way.
bool ReadListFileText(const String& FileName, String& Text, String* Error = nullptr);

// Replaces FileName atomically with Lines as UTF-16 with a byte-order mark,
// each as ListFileLine writes it.
bool WriteHandOverFile(const String& FileName, const QStringList& Lines, String* Error = nullptr);

// Adds Lines after those FileName already holds (none when it is missing
// or cannot be read) and writes the whole as WriteHandOverFile does: how a
// later start hands its files to a running instance that reads the list.
bool AppendToHandOverFile(const String& FileName, const QStringList& Lines, String* Error = nullptr);

// The name a reader renames a hand-over file to before it reads it, so that
// a list another program writes meanwhile goes to a new file of the usual
// name and is never deleted unread.
String HandOverClaimName(const String& FileName);
// Claims FileName by renaming it to its claim name, never over an earlier
// claim that is still there. True when it was claimed.
bool ClaimHandOverFile(const String& FileName);

// True when some process holds FileName open for writing (its writer is not
// done with it yet). False when none does, or when the system cannot tell.
bool HandOverFileInUse(const String& FileName);
