// Text helpers the whole library shares: trimming, 8-bit twins of the
// platform's string routines (the codecs keep many header fields as 8-bit
// text), positions counted from 1, and shortening a text to a width.
// 8-bit text is Windows-1252.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QChar>

#include <cstdint>
#include <functional>
#include <vector>

class TCanvas;

// Without blanks and control characters (code 32 and below) at both ends.
String TrimStr(const String& Text);
AnsiString AnsiTrim(const AnsiString& Text);
// Without every leading and trailing character that occurs in Chars.
String TrimChars(const String& Text, const std::vector<QChar>& Chars);

// True when Ch is one of Chars[0..High]; High -1 means no characters.
bool CharInArray(QChar Ch, const QChar* Chars, int32_t High);
// Unicode white space.
bool CharIsWhiteSpace(QChar Ch);

// Case of 8-bit text, changed through UTF-16.
AnsiString AnsiUpperCaseStr(const AnsiString& Text);
AnsiString AnsiLowerCaseStr(const AnsiString& Text);

AnsiString IntToAnsiStr(int64_t Value);
// Upper-case hexadecimal with at least Digits digits (at most 32 asked).
// A negative value that fits in 32 bits is written as its 32-bit pattern.
AnsiString IntToHexAnsi(int64_t Value, int32_t Digits);
// Decimal or hexadecimal ("$", "0x" or "x" before the digits) text, leading
// blanks and a sign allowed; Default when the text is no 32-bit number.
int32_t AnsiStrToIntDef(const AnsiString& Text, int32_t Default);
// The same rules on UTF-16 text.
int32_t StrToIntDefW(const String& Text, int32_t Default);

// Count characters from Start (1-based, clipped to the text, as the
// platform's Copy does).
AnsiString AnsiCopy(const AnsiString& Text, int32_t Start, int32_t Count);
// 1-based position of Sub in Text, 0 when absent or Sub is empty.
int32_t AnsiPos(const AnsiString& Sub, const AnsiString& Text);
// 1-based position of Sub in Text at or after Offset; 0 when absent, when Sub
// is empty or when Offset lies outside 1..length.
int32_t StrPosFrom(const String& Sub, const String& Text, int32_t Offset);

// A + Sep + B when both are non-empty, otherwise A + B.
String JoinWithSeparator(const String& A, const String& B, const String& Sep);

// Dest gets Source's items (borrowed pointers) in order.
void CopyListItems(const std::vector<void*>& Source, std::vector<void*>& Dest);

// Width and height of Text drawn with the canvas's font.
int32_t TextWidthW(TCanvas* Canvas, const String& Text);
int32_t TextHeightW(TCanvas* Canvas, const String& Text);

// Text itself when its width is at most MaxWidth or it has fewer than 2
// characters. Mode 0 cuts at the end: each attempt drops one character more
// (two at first), trims trailing blanks and appends "..."; mode 1 cuts at the
// start (one at first), trims leading blanks and puts "..." in front. The first
// attempt that fits is the result; when an attempt leaves nothing the previous
// result stands. Other modes give Text unchanged. No attempt splits a
// surrogate pair.
String ShortenTextToWidth(const String& Text, uint8_t Mode, TCanvas* Canvas, int32_t MaxWidth);
// The same with any width measure.
String ShortenTextToWidth(const String& Text, uint8_t Mode, const std::function<int32_t(const String&)>& TextWidth,
                          int32_t MaxWidth);
