// Texts and sample layouts that several writers and a view's debug
// information need: rectangle and pixel-format texts, the sample layout of a
// pixel format or bit count, an 8-bit string from bytes.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

// "(Left, Top, Right, Bottom)".
String RectToText(const TRect& R);
// The enumerator's name ("ie24RGB" ...), "ieNull" for every other value.
String PixelFormatToText(TIEPixelFormat PixelFormat);
// ie1g 1/1; ie8p, ie8g 8/1; ie16g 16/1; ie32f 32/1; ie32RGB 8/4; all others 8/3.
void PixelFormatToSampleLayout(TIEPixelFormat PixelFormat, int32_t& BitsPerSample, int32_t& SamplesPerPixel);
// 1: 1/1; 4: 4/1; 8: 8/1; 15: 5/3; 32: 8/4 with HasAlpha, else 8/3; any other: 8/3.
void BitCountToSampleLayout(int32_t BitCount, bool HasAlpha, int32_t& BitsPerSample, int32_t& SamplesPerPixel);
// S := Length bytes copied from Source; empty for a Length of 0 or less or no Source.
void SetAnsiStringFromBuffer(AnsiString& S, const void* Source, int32_t Length);
