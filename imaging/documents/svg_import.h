// TIESVGParser: reads SVG text with a tokenizer of its own (no XML library)
// and draws it onto a bitmap of a chosen size, makes layers of it, or lists
// its elements as tag records.
//
// Read: svg, g, a, defs, symbol, use, switch, title as structure; rect,
// circle, ellipse, line, polyline, polygon, path, text (with tspan) and image
// as drawing; markers; style sheets and presentation attributes; gradients
// and patterns; masks, clip paths, group opacity and blur filters (bitmap
// only); transforms; view boxes with preserveAspectRatio; lengths in every
// unit; colours as names, #rgb, #rrggbb, rgb(), hsl(). The document's own
// entities are expanded.
//
// Outside input is bounded: elements (kSVGMaxNodes; SVGParams.MaxTagCount for
// layers and tag lists), nesting depth, entity expansion, use expansion
// (depth and total), points of one path (twice SVGParams.MaxPointCount) and
// the raster size (SVGParams.MaxLayerSize: a larger drawing is halved until
// it fits). An image element reads only an embedded "data:" picture, unless
// SVGParams.AllowWebDownload is set, and then only a local file that holds
// an image; nothing is fetched from the network.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TIEBitmap;
class TIELayer;
class TIELayerOwner;
class TSVGElementSink;
class TStream;

// The kinds of element a tag list tells apart (IESVGTagTypeFromName maps an
// element's name to one); every element of another name is iestOther.
enum TIESVGTagType : uint8_t {
  iestSVG,
  iestImage,
  iestPath,
  iestRect,
  iestCircle,
  iestEllipse,
  iestLine,
  iestPolyline,
  iestPolygon,
  iestText,
  iestMarker,
  iestDesc,
  iestMetadata,
  iestForeignObject,
  iestLink,
  iestGroup,
  iestTitle,
  iestComment,
  iestHeader,
  iestDefine,
  iestStyle,
  iestSwitch,
  iestLinearGradient,
  iestRadialGradient,
  iestUse,
  iestSymbol,
  iestOther,
};

// One element as the tag list gives it.
struct TIESVGTag {
  TIESVGTagType TagType = iestOther;
  String Content;           // the element's text, opening tag to end tag, trimmed
  String InheritedStyles;   // name="value" pairs of the enclosing elements' styles
  String ActiveTransforms;  // the enclosing elements' transforms, outermost first
  String Link;              // href of the enclosing a element
  String Title;             // the element's title (or desc)
  double ForceWidth = 0, ForceHeight = 0;  // imposed by an enclosing use; 0 when none
};
using TIESVGTags = std::vector<TIESVGTag>;

// The kind of an element name (exact match; anything else iestOther).
TIESVGTagType IESVGTagTypeFromName(const String& Name);
// The kind of the first element of Text; EIEException "Tag not found" when
// Text has no "<" or no name after it.
TIESVGTagType IEGetSVGTagType(const String& Text);
TIESVGTag IEMakeSVGTag(TIESVGTagType TagType, const String& Content, const String& InheritedStyles,
                       const String& ActiveTransforms, const String& Link, const String& Title);

// What the view destination fills: the image view's layers (any container
// of layers offering these will do).
class TIESVGLayerView {
 public:
  virtual ~TIESVGLayerView() = default;
  // The owner new layers are made for.
  virtual TIELayerOwner* SVGLayerOwner() = 0;
  virtual int32_t SVGLayersCount() const = 0;
  // Removes every layer but the background.
  virtual void SVGLayersClear() = 0;
  // The background as a picture of Width x Height filled with Colour and
  // full alpha; clNone: white and fully transparent.
  virtual void SVGSetBackground(int32_t Width, int32_t Height, TColor Colour) = 0;
  virtual void SVGAddLayer(std::unique_ptr<TIELayer> Layer) = 0;
  virtual void SVGSetLayersCropped(bool Value) = 0;
  virtual void SVGUpdate() = 0;
  // A pass begins: the abort flag of the container's I/O object is cleared.
  // A container without one has nothing to do.
  virtual void SVGStartWork() {}
  // The percentage of the pass done, to the progress event of the
  // container's I/O object; false when that object's abort flag is set,
  // which ends the pass there. A container without one goes on.
  virtual bool SVGProgress(int32_t Percent) {
    (void)Percent;
    return true;
  }
};

class TIESVGParser : public TObject {
 public:
  TIESVGParser() { Reset(); }
  void Reset();

  // Each pass that reads a drawing (not a read of its size alone) tells the
  // percentage of its text read, with the parser as sender, each time it
  // changes; a view destination's I/O object hears it too, and its abort
  // flag ends the pass there: what was read so far is drawn.
  TIEProgressEvent OnProgress;

  // Draws the drawing in FileName (or Stream, when given) onto DestBitmap at
  // the import size (both 0 or less: the drawing's own; -1 on one side keeps
  // the proportions; with MaintainAR the drawing is fitted inside), halved
  // while a side exceeds SVGParams.MaxLayerSize. A drawing with neither size
  // nor view box is cropped to what it draws. With ParamsOnly only the size,
  // title and element count are read. False, with the reason in LastError,
  // when nothing could be drawn; EIEException for a file that cannot be
  // opened.
  bool ParseSVG(const String& FileName, TStream* Stream, TIEBitmap* DestBitmap, int32_t ImportWidth,
                int32_t ImportHeight, bool MaintainAR, bool NativePixelFormat, bool ParamsOnly);
  // The same on text.
  bool ParseSVGText(const String& Content, TIEBitmap* DestBitmap, int32_t ImportWidth, int32_t ImportHeight,
                    bool MaintainAR, bool NativePixelFormat, bool ParamsOnly);

  // The elements as tag records into DestTags (TagCount of them); with
  // ConvertTags the pieces of a text with tspan elements and the elements a
  // use refers to become tags of their own. Style sheets and gradients go to
  // Definitions when ProcessDefines is set. False, with the reason in
  // LastError, when no tag was made or the document is not well formed;
  // "Max tag count exceeded" past SVGParams.MaxTagCount.
  bool ParseSVG(const String& SVGContent, TIESVGTags& DestTags, int32_t& TagCount, bool ConvertTags);
  bool ParseSVG(const String& FileName, TStream* Stream, TIESVGTags& DestTags, int32_t& TagCount, bool ConvertTags);

  // The drawing as layers of Dest at its own size: unless Append, Dest's
  // layers are cleared and its background becomes the drawing's size and
  // background. Returns the number of layers added, -1 when the drawing
  // cannot be read ("Dest must be a TVazuzAdView" without Dest; "Max tag
  // count exceeded" past SVGParams.MaxTagCount), the layers added before
  // the failure staying. An element whose layer cannot be made is left out.
  int32_t ParseSVG(const String& SVGContent, TIESVGLayerView* Dest, bool Append, bool ImproveLayout);
  int32_t ParseSVG(const String& FileName, TStream* Stream, TIESVGLayerView* Dest, bool Append, bool ImproveLayout);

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
  TRect SvgViewBox{0, 0, 0, 0};
  TColor SvgBackground = clNone;
  // The style sheets and gradients of the last parse (with ProcessDefines),
  // and the elements with an id inside defs.
  QStringList Definitions;
  // The whole text of the last parse.
  String SvgRawContent;
  String LastError;

 private:
  bool ReadText(const String& FileName, TStream* Stream, String& Text);
  // The reading's progress for one pass: to OnProgress and to View.
  std::function<bool(int32_t)> PassProgress(TIESVGLayerView* View);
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
