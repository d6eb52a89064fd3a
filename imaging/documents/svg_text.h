// Text layout of the SVG reader: a text element's pieces (its own text and
// its tspan, textPath and a children) as runs on their baselines, with
// white space as SVG reads it, positions of their own, chunks anchored as
// text-anchor asks, and the font each run is set in. Used by the SVG reader
// only.
#pragma once

#include "imaging/documents/svg_style.h"

#include <QFont>
#include <QPainterPath>

#include <cstdint>
#include <map>
#include <vector>

struct TSVGNode;

struct TSVGTextRun {
  String Text;
  TSVGStyle Style;
  double X = 0, Y = 0, Advance = 0;  // the baseline's start and the run's width, in user units
  int32_t Chunk = 0;                 // runs of one chunk are anchored together
};

class TSVGTextLayout {
 public:
  // Sheet may be null; Reference is what 100% stands for in lengths.
  TSVGTextLayout(const TSVGStyleSheet* Sheet, double Reference) : fSheet(Sheet), fReference(Reference) {}

  // The runs of Text, whose own style is Style.
  std::vector<TSVGTextRun> LayOut(const TSVGNode& Text, const TSVGStyle& Style) const;
  // The outline of a run in user units.
  QPainterPath Outline(const TSVGTextRun& Run) const;
  // The font of Style at Scale times its size (outlines are made large and
  // scaled down, so that fractional sizes stay exact).
  QFont FontOf(const TSVGStyle& Style, double Scale) const;

 private:
  struct TState;
  void Pieces(const TSVGNode& N, const TSVGStyle& Style, TState& St, int32_t Depth) const;
  void AddRun(const String& Text, const TSVGStyle& Style, TState& St) const;
  double Advance(const String& Text, const TSVGStyle& Style) const;
  bool HasFace(const String& Family) const;
  String MatchedFace(const String& Families, bool Italic, int32_t Weight) const;

  const TSVGStyleSheet* fSheet;
  double fReference;
  mutable std::map<String, bool> fFaces;
  mutable String fFallbackFace;
  mutable std::map<String, String> fMatched;
};
