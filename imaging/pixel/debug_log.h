// The print debug log: one process-wide text file to which the printing
// routines and the container's canvas rendering write their steps, when a
// file has been named. Safe to call from several threads: whole lines are
// written under one lock.
#pragma once

#include "platform/rtl/rtl_types.h"

// The name of the log file (empty: no log). Setting it closes a log opened
// before and, for a non-empty name, creates or empties the file; a file that
// cannot be created raises EInOutError (the name stays set). The I/O
// component's class property PrintLogFile forwards here.
void SetPrintLogFile(const String& FileName);
String PrintLogFile();

// Appends a line: the date (short form), a blank, the time (long form), both
// in the user's format settings, " : " and Text, in the 8-bit code page,
// ended by CR LF like every text file of the suite, and flushes.
// Nothing happens while no file is named. A file that cannot be opened or
// written raises EInOutError.
void WriteDebugLog(const String& Text);

// Closes the log file (the name stays); the library's shut-down calls it.
void CloseDebugLog();
