// What the SVG reader hands on when it makes layers instead of painting:
// each drawable element once, its geometry in its own coordinates with the
// transform that places it in the import's pixels, and its resolved paint.
// Used between the reader and the layer builder only.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <vector>

class TIELayer;
class TIELayerOwner;

struct TSVGElementPaint {
  bool Filled = false, Stroked = false;
  QColor Fill, Stroke;  // gradients give their first stop
  double StrokeWidth = 0;
  double Opacity = 1;  // of the element and its groups
};

class TSVGElementSink {
 public:
  virtual ~TSVGElementSink() = default;
  // rect, circle, ellipse, line, polyline, polygon and path elements.
  virtual void Shape(const String& Element, const QPainterPath& Path, const QTransform& Transform,
                     const TSVGElementPaint& Paint) = 0;
  // One run of text on its baseline; Anchor is start, middle or end.
  virtual void Text(const String& Text, const QFont& Font, double X, double Y, const String& Anchor,
                    const QTransform& Transform, const TSVGElementPaint& Paint) = 0;
  virtual void Image(const QImage& Picture, const QRectF& Box, const QTransform& Transform, double Opacity) = 0;
};

// A sink that makes a layer of each element, owned by Owner, into Layers.
// An element past MaxLayerSize on a side raises EIEException "Layer exceeds
// maximum size".
std::unique_ptr<TSVGElementSink> IENewSVGLayerBuilder(TIELayerOwner* Owner,
                                                      std::vector<std::unique_ptr<TIELayer>>& Layers,
                                                      int32_t MaxLayerSize);
