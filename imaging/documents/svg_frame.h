// The frame of an SVG document (its svg element: size, view box,
// background, title) and the definitions list, shared by the SVG reader's
// destinations. Used by the SVG reader only.
#pragma once

#include "imaging/documents/svg_style.h"
#include "imaging/documents/svg_tree.h"
#include "imaging/settings/ie_settings_records.h"

class TIESVGParser;

struct TSVGFrame {
  const TSVGNode* Svg = nullptr;
  double X = 0, Y = 0;
  double Width = 0, Height = 0;  // the drawing's own size in pixels
  double VbX = 0, VbY = 0, VbW = 0, VbH = 0;
  bool HasViewBox = false;
  bool SizeUnspecified = false;  // neither a size nor a view box
  String Align;                  // preserveAspectRatio
  TColor Background = clNone;
  String Title;
  TSVGStyle Style;  // of the svg element
};

// TSVGError "No svg element" when the document has none near its top.
TSVGFrame IESVGReadFrame(const TSVGDocument& Doc, const TIESVGParams& Params);
// Copies the frame into the parser's published values.
void IESVGTakeFrame(TIESVGParser& P, const TSVGFrame& F);
// Fills P.Definitions: style sheets and gradients when ProcessDefines is
// set, and every element with an id inside defs; at most MaxCount.
void IESVGCollectDefinitions(TIESVGParser& P, const TSVGDocument& Doc, int32_t MaxCount);
