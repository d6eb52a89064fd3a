// The drawing walk of the SVG reader: resolves styles, transforms and
// references of the element tree and paints every drawable element with
// QPainter (groups with an opacity, masks, clip paths and blur filters on
// layers of their own, gradients and patterns as brushes), or hands each
// element to a sink instead. Used by the SVG reader only.
#pragma once

#include "imaging/documents/svg_style.h"
#include "imaging/documents/svg_tree.h"
#include "imaging/settings/ie_settings_records.h"

#include <QTransform>

#include <cstdint>
#include <map>
#include <memory>

class QPainter;
class TSVGElementSink;

// Elements that use references may add to a drawing, at most, and
// likewise the elements markers, patterns and masks draw again for each
// element they are on: enough for any real drawing, while a document of
// nested uses that double at every level would ask for billions.
inline constexpr int32_t kSVGMaxUseElements = 100000;
// Nested use elements at most.
inline constexpr int32_t kSVGMaxUseDepth = 16;

class TSVGRenderer {
 public:
  // Sheet may be null (no style sheets applied); with Sink set the
  // elements go to it instead of a painter. RefW and RefH are what 100%
  // stands for across and down.
  TSVGRenderer(const TSVGDocument& Doc, const TIESVGParams& Params, double RefW, double RefH,
               const TSVGStyleSheet* Sheet, TSVGElementSink* Sink = nullptr);
  ~TSVGRenderer();

  // Draws the children of Svg with Frame as their parents' style and Base
  // as the transform from its user space to the canvas. Painter is null
  // with a sink. TSVGError for a drawing past the bounds on use elements.
  void Draw(QPainter* Painter, const QSize& Canvas, const TSVGNode& Svg, const TSVGStyle& Frame,
            const QTransform& Base);

  // Drawable elements met (each use expansion counts its own).
  int32_t Tags = 0;
  // The last title met directly inside an svg or g element.
  String Title;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

// The transform that shows a view box inside a viewport of W x H at (X, Y)
// as the preserveAspectRatio text Align asks ("xMidYMid meet" when empty).
QTransform IESVGViewBoxTransform(double VbX, double VbY, double VbW, double VbH, double X, double Y, double W,
                                 double H, const String& Align);
