// Whether a file's content holds a phrase. UTF-16 (either byte order) and
// UTF-8 text are recognised by their byte-order mark; anything else is read
// as 8-bit Windows-1252 text. The content is read in bounded blocks, so a
// huge file is never loaded whole.
#pragma once

#include "platform/rtl/streams.h"
#include "search/core/find_file.h"

// Raises EFOpenError when the file cannot be opened and EReadError when it
// cannot be read. Only regular files are searched: anything else (a FIFO, a
// device, a folder) holds no phrase, and opening never waits for a writer.
bool FileContainsPhrase(const String& FileName, const TStringVariants& Variants, TContentSearchOptions Options);

// Each scanner reads from the stream's position to its end. Letters are
// compared without case unless csoCaseSensitive is set: byte by byte through
// the 8-bit table for 8-bit text, character by character for UTF-16 and UTF-8.
bool ScanAnsiStream(TStream& Stream, const AnsiString& Phrase, TContentSearchOptions Options);
bool ScanWideStream(TStream& Stream, const String& Phrase, TContentSearchOptions Options, bool BigEndian);
bool ScanUtf8Stream(TStream& Stream, const AnsiString& Phrase, TContentSearchOptions Options);
