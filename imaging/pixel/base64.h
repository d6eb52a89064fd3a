// Base64 (RFC 4648 alphabet, "=" padding) from stream to stream: how the
// library exchanges whole images as text, data URIs included.
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>

// Encodes the bytes from Source's position to its end and appends the text to
// Dest at its position: lines of LineLength / 4 groups of four characters
// (at least one group), every line, the last one included, ended by CR LF.
// An empty source writes nothing. The library's callers pass 76.
void Base64EncodeStream(TStream* Source, TStream* Dest, int32_t LineLength);

// Decodes Base64 text from Source's position and writes the bytes to Dest at
// its position. When Source is at position 0, a "base64," marker that begins
// within the first 60 bytes (a data URI such as "data:image/png;base64,") is
// skipped. Tab, LF, CR and blank are skipped, and so is every other byte that
// is neither of the alphabet nor "=". Decoding stops at the end of the text
// (an incomplete last group is dropped) or after a group with padding; the
// bytes after that group are not read. Never fails on its own: only Dest's
// write errors pass.
void Base64DecodeStream(TStream* Source, TMemoryStream* Dest);
