// Text files as the suite reads and writes them: the encodings a string list
// or an INI file can be in, their byte-order marks, and the detection of an
// encoding from a file's first bytes.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TEncoding {
  Detect,            // reading: decide from the bytes (see DecodeText)
  Default,           // the system 8-bit code page, Windows-1252
  ANSI = Default,
  ASCII,             // 7-bit; other characters become '?'
  UTF8,
  Unicode,           // UTF-16 little-endian
  BigEndianUnicode,  // UTF-16 big-endian
};

// The byte-order mark of an encoding: EF BB BF, FF FE, FE FF, or none.
std::vector<uint8_t> EncodingPreamble(TEncoding Encoding);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const uint8_t* Data, size_t Size);

// Decodes Size bytes. With Detect, a byte-order mark decides (UTF-16 LE, UTF-16
// BE, UTF-8); without one the text is UTF-8 when it is valid UTF-8 and holds a
// byte above 0x7F, else Windows-1252. A given encoding skips its own mark when
// the bytes begin with it. Used receives the encoding applied, HadPreamble
// whether a mark was skipped. A trailing odd byte of UTF-16 is dropped.
String DecodeText(const uint8_t* Data, size_t Size, TEncoding Encoding = TEncoding::Detect,
                  TEncoding* Used = nullptr, bool* HadPreamble = nullptr);

// Encodes Text, preceded by the encoding's mark when WithPreamble. Detect
// encodes as Default.
std::vector<uint8_t> EncodeText(const String& Text, TEncoding Encoding, bool WithPreamble);
