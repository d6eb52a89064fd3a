// The system 8-bit code page of the suite, Windows-1252, through our own
// table: never the process locale, so 8-bit texts in files and streams mean
// the same on every machine.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstddef>
#include <cstdint>

// Every byte has a character: 0x00-0x7F and 0xA0-0xFF are the Latin-1 code
// points, 0x80-0x9F the Windows-1252 punctuation and letters; the five bytes
// Windows leaves undefined there (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// controls of the same value, as the platform converts them, so every byte
// string survives a round trip.
char16_t AnsiCharToUnicode(uint8_t Byte);
// The byte of Ch, or -1 when Windows-1252 cannot hold it.
int UnicodeToAnsiChar(char16_t Ch);

String AnsiToString(const AnsiString& S);
String AnsiToString(const char* Data, size_t Size);
// Characters the code page cannot hold become '?', one for each character
// (a surrogate pair is one character).
AnsiString StringToAnsi(const String& S);
