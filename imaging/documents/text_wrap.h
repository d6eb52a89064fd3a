// Text laid out in a box, as the PDF and SVG writers place a text block:
// words (split at blanks, CR and LF) join a line while the line, measured,
// still ends left of the box's right edge; a word wider than the box stands
// on a line of its own and a line feed always ends a line.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>

// Hands each line of Text to EmitLine in order. Measure gives a text's width
// in pixels; Left + width must stay below Right. EmitLine is called after
// the Measure of the text that ended the line, so a caller that keeps the
// last measured height has that line's height.
void IEWrapTextLines(const String& Text, int32_t Left, int32_t Right,
                     const std::function<int32_t(const String&)>& Measure,
                     const std::function<void(const String&)>& EmitLine);
