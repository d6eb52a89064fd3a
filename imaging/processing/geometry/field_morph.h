// The warping half of a feature-line image morph (field morphing): pairs of
// lines, one drawn on the image and one where that feature should end up,
// pull the image step by step from the first set towards the second.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/rtl_types.h"

class TIEBitmap;

// The most line pairs one call takes.
constexpr int32_t kIEMaxMorphLines = 100;

// A feature line runs from (Left, Top) to (Right, Bottom). Appends Steps - 1
// frames (t = j / Steps, j = 1 .. Steps - 1) of Source's size to Frames;
// Steps of 1 or less appends none. Raises EIEException before any frame:
// "Morphing needs a 24-bit image" (Source not ie24RGB), "Invalid number of
// morph lines" (Count negative, above kIEMaxMorphLines or above either
// list's length), "A morph line has no length" (a source line whose ends
// meet). A line that shrinks to a point at some step weighs nothing there
// (its weight falls to 0 with its length).
void IEMorphFrames(TIEBitmap* Source, const std::vector<TRect>& SourceLines, const std::vector<TRect>& DestLines,
                   int32_t Count, int32_t Steps, std::vector<std::unique_ptr<TIEBitmap>>& Frames);
