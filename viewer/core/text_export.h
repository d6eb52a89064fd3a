// Writing tables of text for other programs: the field rules of tab- and
// comma-separated text, HTML and RTF, and the one safe way the exports reach
// the disk. Any file name and any metadata value survive: separators, quotes
// and line breaks are quoted, markup characters escaped, non-ASCII text kept.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/text_encoding.h"

#include <QStringList>

#include <vector>

// One field of separated text. A field holding the separator, a double quote
// or a line break is put between double quotes with its quotes doubled, as
// spreadsheet programs and Python's csv module read it. A field a spreadsheet
// would take for a formula (starting with "=", "+", "-" or "@" and not a
// plain number) gets a leading apostrophe, which spreadsheets show as text.
String SeparatedField(const String& Value, QChar Separator);
// The fields joined by Separator, each as SeparatedField makes it.
String SeparatedLine(const QStringList& Fields, QChar Separator);

// Text with "&", "<", ">", '"' and "'" as HTML entities.
String HtmlEscaped(const String& Text);

// Text as 7-bit RTF: "\", "{" and "}" escaped, every character outside ASCII
// as "\uN?" (N the signed 16-bit code unit, "?" the fallback), tabs as
// "\tab" and line breaks as "\line".
String RtfEscaped(const String& Text);

// Writes Text in Encoding (with its byte-order mark when WithPreamble)
// through a temporary file renamed over FileName only when complete. False,
// with a message naming the file and the reason.
bool WriteExportFile(const String& FileName, const String& Text, TEncoding Encoding, bool WithPreamble,
                     String* Error);
