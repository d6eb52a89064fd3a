// The filter primitives of the SVG reader: what a filter element does to
// the picture of the element it is on. Used by the SVG reader's drawing.
#pragma once

#include "imaging/documents/svg_style.h"
#include "imaging/documents/svg_tree.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <functional>

// Where a filter works: the filtered element's user space mapped onto the
// layer its picture was drawn into, its bounding box, and what 100 % of a
// length is.
struct TSVGFilterSpace {
  QTransform ToLayer;
  QRectF Box;
  QRectF Region;  // the filter region, in user space
  double RefW = 0, RefH = 0;
};

// Runs the primitives below Primitives (a filter element, or the one it
// refers to for them) over Layer, which holds the element's picture
// (premultiplied), and leaves the filter's result there. StyleOf gives the
// style of a primitive where it stands (flood colour, colour space).
// false, Layer untouched, when the filter holds a primitive that cannot be
// drawn or would need more memory than a filter may take.
bool IESVGApplyFilter(const TSVGNode& Primitives, QImage& Layer, const TSVGFilterSpace& Space,
                      const std::function<const TSVGStyle&(const TSVGNode&)>& StyleOf);

// Three box blurs, close to a Gaussian of deviation Sigma pixels, along one
// axis of a premultiplied picture (a true Gaussian for small deviations).
void IESVGBlur(QImage& Image, double Sigma, bool Horizontal);
