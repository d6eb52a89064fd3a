// SVG 1.1 output assembled as text: one builder per drawing primitive (line,
// polyline or polygon, runs of polygons, path, shape, embedded image, text
// block, link), each returning the text of its elements or an empty string
// when there is nothing to draw, and the document writer that saves an image
// as an SVG document.
//
// Coordinates are written as integers rounded half to even; numbers always
// use "." whatever the user's locale. Text values (ids, titles, text, alt
// and link targets) are escaped for XML; characters XML cannot hold (control
// characters, lone surrogate halves) are dropped. Documents are UTF-8 with
// an XML declaration.
#pragma once

#include "imaging/layers/layer_types.h"
#include "imaging/processing/drawing/text_alignment.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"
#include "platform/graphics/font.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

class TIEBitmap;
class TStream;
enum TIEShape : int32_t;


// The escaped form of a text value.
String IESVGEscape(const String& Text);
// An opacity as the writer puts it: 10 or more counts as 0..255.
String IESVGOpacityText(double Opacity);

String IECreateSVGLine(TPoint P1, TPoint P2, int32_t Width, TColor Colour, double Opacity, const String& Title,
                       const String& Id);
String IECreateSVGPolyline(std::vector<TDPoint> Points, bool Closed, int32_t Width, TColor StrokeColour,
                           TColor FillColour, double Angle, TPoint Centre, double Opacity, const String& Title,
                           const String& Id);
// Points may hold separators between runs; the 0xFFFEE kind closes the run
// before it.
String IECreateSVGPolygons(std::vector<TPoint> Points, bool Closed, int32_t Width, TColor StrokeColour,
                           TColor FillColour, double Angle, TPoint Centre, double Opacity, const String& Title,
                           const String& Id);
String IECreateSVGPath(const std::vector<TDPoint>& Points, const std::vector<TIEPointFormat>& Formats, int32_t Width,
                       TColor StrokeColour, TColor FillColour, double Opacity, const String& Title, const String& Id);
String IECreateSVGShape(TIEShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t BorderWidth,
                        TColor BorderColour, TColor FillColour, double Angle, double Opacity, int32_t ShapeModifier,
                        const String& Title, const String& Id);
// FileType 0 or less: JPEG when the image is opaque, else PNG. The bitmap is
// read, never changed.
String IECreateSVGImage(TIEBitmap* Bitmap, int32_t FileType, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                        int32_t BorderWidth, TColor BorderColour, double Angle, double Opacity, const String& Title,
                        const String& Id);
String IECreateSVGText(const String& Text, const TFont& Font, const TRect& Rect, TIEAlignment Alignment,
                       TIELayout Layout, double Angle, int32_t Margin, double Opacity, const String& Title,
                       const String& Id);
String IEWrapSVGLink(const String& Element, const String& URL);

// The document of the body lines (each an element text) with the bounds of
// the drawing; empty Body gives no document.
QByteArray IESVGDocumentText(const std::vector<String>& Body, const TRect& Bounds, const String& Title);

// The document of Body over Bounds: to Stream when given, else safely into
// FileName. An empty Body writes nothing and sets the progress record's
// abort flag.
void IEStoreSVGDocument(const String& FileName, TStream* Stream, const std::vector<String>& Body,
                        const TRect& Bounds, const String& Title, TProgressRec& Progress);

// Writes Bitmap as an SVG document holding it as one embedded image: to
// Stream when given, else safely into FileName (a temporary file renamed over
// it when complete). An image of 1 pixel or less on a side writes nothing
// and sets the progress record's abort flag.
void IEWriteSVGDocument(const String& FileName, TStream* Stream, TIEBitmap* Bitmap, int32_t FileType,
                        const String& Title, TProgressRec& Progress);
// The same as a stream writer of the format registry.
class TIOParams;
void IEWriteSVGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
