// How text lines sit across and down a box: the processing text blocks, the
// text layers and line labels, and the SVG text they export all use these
// two types. The values are the ones layer files and annotation blocks store.
#pragma once

#include <cstdint>

enum TIEAlignment : uint8_t { iejLeft, iejRight, iejCenter, iejJustify };
enum TIELayout : uint8_t { ielTop, ielBottom, ielCenter };
