// How text lines sit across and down a box: text layers, line labels and
// the SVG text they export. Kept apart from the other layer types because
// the processing layer's text blocks name their own alignment and layout
// with the same enumerators in another order, and the two must not meet in
// one unit.
#pragma once

#include <cstdint>

enum TIEAlignment : uint8_t { iejLeft, iejRight, iejCenter, iejJustify };
enum TIELayout : uint8_t { ielTop, ielCenter, ielBottom };
