// The layers of an edited image as SVG: each layer as the elements of its
// kind, and a whole stack as one document. The layers are only read: a
// rotated polyline is written turned by a transform instead of having its
// rotation baked into its points, so exporting never changes the document.
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIELayer;
class TIELayerOwner;
class TStream;

// The layer as SVG elements: an image layer as an embedded picture (a
// single-colour picture as a filled rectangle), a shape layer as its shape,
// a line layer as its line and label, a polyline layer as a path or a
// polyline, an angle layer as its two arms and label, a text layer as its
// frame and text. Name gives the id, Hint the title; a layer with a URL is
// wrapped in a link. Empty when the layer has nothing to draw. ImageFileType
// encodes embedded pictures (0 or less: PNG).
String IELayerAsSVG(TIELayer& Layer, int32_t ImageFileType);

// Sets Layer from the first element of Value, an SVG element's text: its
// place, size, paint and the kind's own content (a shape, the points of a
// line or polyline, a text, a picture); the layer's name, link and other
// settings stay. An empty Value does nothing. EIEException "Tag not found"
// when Value holds no element, "Cannot assign this tag type to a layer" for
// an element no layer takes, a message naming the layer kind an element
// needs when Layer is of another kind, "Unable to read this SVG Tag" when
// the element draws nothing and "Layer exceeds maximum size" past the
// settings' largest layer.
void IESetLayerAsSVG(TIELayer& Layer, const String& Value);

// The bounding rectangle of every layer of View, in image pixels.
TRect IELayersRect(const TIELayerOwner& View);
// Brings the pending geometry of View's layers up to date (a polyline's
// rectangle follows its points only after this), as drawing them would.
void IESettleLayersGeometry(TIELayerOwner& View);

// Writes the visible layers of View (masks left out; layer 0 left out when
// its picture is a pixel or less) as an SVG document over their bounding
// rectangle: to Stream when given, else safely into FileName. Nothing to
// draw writes nothing and sets the progress record's abort flag.
void IEWriteSVGLayersDocument(const String& FileName, TStream* Stream, TIELayerOwner& View, int32_t ImageFileType,
                              const String& Title, TProgressRec& Progress);
