// TIESVGParser: reads SVG text with a tokenizer of its own (no XML library)
// and draws it onto a bitmap of a chosen size, or only reads its size and
// title.
//
// Read: svg, g, a, defs, symbol, use, switch, title as structure; rect,
// circle, ellipse, line, polyline, polygon, path, text (with tspan) and image
// as drawing; presentation attributes and style properties (fill, stroke,
// their opacities, stroke-width, opacity, color, font-family, font-size,
// font-weight, font-style, text-anchor, display, visibility); transforms;
// lengths in every unit; colours as names, #rgb, #rrggbb and rgb(). Entities
// are decoded.
//
// Outside input is bounded: elements (SVGParams.MaxTagCount), nesting depth,
// use expansion (depth and total), points of one path (MaxPointCount) and the
// raster size (MaxLayerSize). An image element reads only an embedded
// "data:" picture, unless SVGParams.AllowWebDownload is set, and then only a
// local file that holds an image; nothing is fetched from the network.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;
class TIELayer;
class TIELayerOwner;
class TSVGElementSink;
class TStream;

class TIESVGParser {
 public:
  TIESVGParser() { Reset(); }
  void Reset();

  // Draws the drawing in FileName (or Stream, when given) onto DestBitmap at
  // the import size (both 0 or less: the drawing's own; -1 on one side keeps
  // the proportions; with MaintainAR the drawing is fitted inside). With
  // ParamsOnly only the size, title and element count are read. False, with
  // the reason in LastError, when nothing could be drawn; EIEException for a
  // file that cannot be opened.
  bool ParseSVG(const String& FileName, TStream* Stream, TIEBitmap* DestBitmap, int32_t ImportWidth,
                int32_t ImportHeight, bool MaintainAR, bool NativePixelFormat, bool ParamsOnly);
  // The same on text.
  bool ParseSVGText(const String& Content, TIEBitmap* DestBitmap, int32_t ImportWidth, int32_t ImportHeight,
                    bool MaintainAR, bool NativePixelFormat, bool ParamsOnly);
  // The drawing at its own size as layers owned by Owner, appended to Layers
  // in drawing order: rect, circle and ellipse elements as shape layers
  // (turned or skewed ones as polylines of their outline), line elements as
  // line layers, polylines, polygons and paths as polyline layers, text runs
  // as text layers and pictures as image layers. Gradients give their first
  // colour. False, with the reason in LastError and nothing appended, when
  // the drawing cannot be read; EIEException for an element past the
  // settings' largest layer size.
  bool ParseSVGTextToLayers(const String& Content, TIELayerOwner* Owner,
                            std::vector<std::unique_ptr<TIELayer>>& Layers);

  bool ProcessDefines = false;
  double SvgX = 0, SvgY = 0, SvgWidth = 0, SvgHeight = 0;
  bool SvgSizeUnspecified = false;
  int32_t SvgTagCount = 0;
  String SvgTitle;
  TColor SvgBackground = clNone;
  String LastError;

 private:
  TSVGElementSink* fSink = nullptr;
};

// The drawing reader of the format registry: the rest of Stream as an SVG
// document, drawn by the parser.
struct TIEDrawingImport;
class TIOParams;
bool IEImportSVGDrawing(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, const TIEDrawingImport& Import,
                        String& Error);

// Reads SVG bytes as text: UTF-8 (a byte-order mark of UTF-8 or UTF-16
// decides first), else Windows-1252.
String IELoadSVGText(const QByteArray& Bytes);
