// The small types every layer kind shares: the kinds, the editing features,
// the point bases, the rectangles of the last drawing, the shadow and glow
// settings and the text styling record.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

enum TIELayerKind : uint8_t { ielkImage = 0, ielkShape = 1, ielkLine = 2, ielkPolyline = 3, ielkText = 4, ielkAngle = 5 };

enum TIELayerFeatures : uint8_t {
  ielfBorder, ielfFill, ielfGradient, ielfRotation, ielfMoveRotationCenter, ielfTextEditing, ielfPointEditing,
  ielfShape, ielfAspectRatio, ielfFont,
};

// iepbRange: the layer box mapped to 0..1000 on each axis; iepbClientArea:
// view client pixels; iepbBitmap: image pixels.
enum TIEPointBase : uint8_t { iepbRange = 0, iepbClientArea = 1, iepbBitmap = 2 };

enum TIERulerMode : uint8_t { iermNone, iermHintOnly, iermLabel };
enum TIERulerAspect : uint8_t { ierDefault, ierLength, ierArea };

// Aspects drawn at a fixed screen size, whatever the zoom.
enum TIEScaleLockingItem : uint8_t { ieslBorder = 1, ieslFont = 2, ieslSize = 4 };
using TIEScaleLocking = uint8_t;

enum TIEMagnifyStyle : uint8_t { iemRectangle, iemEllipse };
enum TIEMagnifySource : uint8_t { iemBackgroundLayer, iemCanvas };

struct TIELayerMagnification {
  bool Enabled = false;
  double Rate = 2.0;
  TIEMagnifyStyle Style = iemRectangle;
  TIEMagnifySource Source = iemCanvas;
  friend bool operator==(const TIELayerMagnification&, const TIELayerMagnification&) = default;
};

// Destination (view client) and source (content) rectangles of a drawing.
struct TIEDrawingInfo {
  int32_t XDst = 0, YDst = 0, WidthDst = 0, HeightDst = 0;
  int32_t XSrc = 0, YSrc = 0, WidthSrc = 0, HeightSrc = 0;
  friend bool operator==(const TIEDrawingInfo&, const TIEDrawingInfo&) = default;
};

// A soft shadow or an inner glow.
struct TIEVSoftShadow {
  bool Enabled = false;
  double Radius = 3.0;
  int32_t OffsetX = 3, OffsetY = 3;
  int32_t Intensity = 100;
  TRGB ShadowColor{0, 0, 0};
  friend bool operator==(const TIEVSoftShadow&, const TIEVSoftShadow&) = default;
};

// Outline and second fill of the text a layer draws.
struct TIETextStyling {
  int32_t BorderWidth = 0;
  TColor BorderColor = clNone;
  int32_t BorderLineJoin = 0;
  int32_t FillTransparency1 = 255, FillTransparency2 = 255;
  TColor FillColor2 = clNone;
  int32_t FillGradient = 0;
  void Reset() { *this = TIETextStyling(); }
  friend bool operator==(const TIETextStyling&, const TIETextStyling&) = default;
};

// A path separator point: both coordinates 1048575 start a new sub-path,
// both 1048558 close the current one.
constexpr int32_t kIEPointMoveTo = 1048575;
constexpr int32_t kIEPointClosed = 1048558;

// Special values of the integer position setters.
constexpr int32_t kIELayerPosAlignStart = 2147483636;
constexpr int32_t kIELayerPosCenter = 2147483637;
constexpr int32_t kIELayerPosAlignEnd = 2147483638;

// Pen styles of line and polyline layers.
enum TIEGPPenStyle : uint8_t { iegpSolid, iegpDash, iegpDot, iegpDashDot, iegpDashDotDot, iegpNarrowDash, iegpWideDash };

// What a point of a complex path does.
enum TIEPathAction : uint8_t { iepaMoveTo, iepaLineTo, iepaBezierCurveTo, iepaQuadraticCurveTo, iepaArcTo };

// The path format of one point (control points in the point's coordinates).
struct TIEPointFormat {
  TIEPathAction Action = iepaLineTo;
  bool ClosePath = false;
  double CurveX1 = 0, CurveY1 = 0, CurveX2 = 0, CurveY2 = 0;
  bool ArcLarge = false, ArcSweepCW = false;
  friend bool operator==(const TIEPointFormat&, const TIEPointFormat&) = default;
};
