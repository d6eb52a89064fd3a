// How the library stores strings, string lists and fonts inside its own
// streams (image parameters, effects chains, layer streams, snapshots).
// Every layout starts at the stream's position and leaves the position just
// after its last byte; counts are signed 32-bit little-endian, with no
// terminator, padding or version field:
//   8-bit string   count of bytes, then the bytes
//   UTF-16 string  count of code units, then the code units, little-endian
//                  (the "Unicode" and "Wide" pairs write the same bytes)
//   string list    count of items, then each item as an 8-bit string in the
//                  Windows-1252 code page
//   font           name (UTF-16 string), charset byte, colour (32 bits),
//                  height (signed 32 bits), style byte (bit 0 bold, 1 italic,
//                  2 underline, 3 strike-out)
//
// Readers raise EReadError when the stream ends inside a count or inside the
// data, and when a count is negative; the data is read as it arrives, so a
// count that promises far more than the stream holds fails at its end without
// a large allocation. Writers raise EWriteError when the stream takes less.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

class TStrings;
class TFont;

void WriteAnsiStringToStream(TStream* Stream, const AnsiString& S);
// S is emptied first, and stays empty when the read fails.
void ReadAnsiStringFromStream(TStream* Stream, AnsiString& S);
AnsiString ReadAnsiStringFromStream(TStream* Stream);

void WriteUnicodeStringToStream(TStream* Stream, const String& S);
void ReadUnicodeStringFromStream(TStream* Stream, String& S);
String ReadUnicodeStringFromStream(TStream* Stream);

void WriteWideStringToStream(TStream* Stream, const String& S);
void ReadWideStringFromStream(TStream* Stream, String& S);
String ReadWideStringFromStream(TStream* Stream);

// Items go through the Windows-1252 code page: characters it cannot hold do
// not survive. Reading clears List first and then adds the items in stream
// order; when the read fails the list is left empty.
// Any TStrings will do; the library passes TStringList.
void WriteStringListToStream(TStream* Stream, const TStrings* List);
void ReadStringListFromStream(TStream* Stream, TStrings* List);

// Loading reads all five fields first and then sets name, charset, colour,
// height and style in that order, so a failed read leaves the font as it was.
void SaveFontToStream(TStream* Stream, const TFont* Font);
void LoadFontFromStream(TStream* Stream, TFont* Font);
