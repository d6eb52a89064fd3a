// TCanvas: drawing with the platform's rules over a TBitmap (its own
// canvas), a QImage or any other QPaintDevice given from outside.
//
// The geometry follows the platform: shapes are drawn without
// anti-aliasing; Rectangle, FillRect, Ellipse and the like cover Left ..
// Right - 1 and Top .. Bottom - 1; LineTo leaves out the end point; a
// 1-pixel pen steps along the line and leaves the last pixel to the next
// segment. Wide pens are solid with round ends and joins. Pen.Mode applies to
// lines and shape outlines and interiors; FillRect, FrameRect and text copy.
// Text is anti-aliased; TextOut's Y is the top of the text cell.
//
// Each call opens and closes its own QPainter, so the pixels are complete
// when the call returns. A canvas over a widget may only draw while that
// widget paints.
#pragma once

#include "platform/graphics/font.h"
#include "platform/rtl/rtl_types.h"

#include <QPainter>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPaintDevice;
class TBitmap;
class TGraphic;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TFillStyle { fsSurface, fsBorder };

struct TPen {
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  void Assign(const TPen& Source) { *this = Source; }
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  void Assign(const TBrush& Source) { *this = Source; }
};

// Raster operations of CopyRect, Draw and StretchDraw (the platform's
// ternary raster-operation codes).
using TCopyMode = uint32_t;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

// Flags of the formatting TextRect.
using TTextFormat = uint32_t;
constexpr TTextFormat tfLeft = 0x0000;
constexpr TTextFormat tfCenter = 0x0001;
constexpr TTextFormat tfRight = 0x0002;
constexpr TTextFormat tfTop = 0x0000;
constexpr TTextFormat tfVerticalCenter = 0x0004;
constexpr TTextFormat tfBottom = 0x0008;
constexpr TTextFormat tfWordBreak = 0x0010;
constexpr TTextFormat tfSingleLine = 0x0020;
constexpr TTextFormat tfNoClip = 0x0100;
constexpr TTextFormat tfCalcRect = 0x0400;
constexpr TTextFormat tfEndEllipsis = 0x8000;

class TCanvas : public TObject {
 public:
  // A canvas without a surface: drawing does nothing, text is measured
  // with the font alone.
  TCanvas();
  // Over a device that stays the caller's and must outlive the canvas.
  explicit TCanvas(QPaintDevice* Device);
  // Over an image that stays the caller's; such a canvas can also read
  // pixels and be the source of CopyRect. Qt paints on no indexed image:
  // over one, only Pixels and SetPixels work.
  explicit TCanvas(QImage* Image);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen* Pen() { return &fPen; }
  TBrush* Brush() { return &fBrush; }
  TFont* Font() { return &fFont; }
  void SetPen(const TPen& Value) { fPen = Value; }
  void SetBrush(const TBrush& Value) { fBrush = Value; }
  void SetFont(const TFont& Value) { fFont = Value; }

  TPoint PenPos() const { return fPenPos; }
  void SetPenPos(const TPoint& Value) { fPenPos = Value; }
  TCopyMode CopyMode() const { return fCopyMode; }
  void SetCopyMode(TCopyMode Value) { fCopyMode = Value; }

  void MoveTo(int32_t X, int32_t Y) { fPenPos = {X, Y}; }
  void LineTo(int32_t X, int32_t Y);
  void Polyline(const std::vector<TPoint>& Points);
  void Polygon(const std::vector<TPoint>& Points);
  // Cubic Bézier segments: 3 n + 1 points; a shorter tail is ignored.
  void PolyBezier(const std::vector<TPoint>& Points);

  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Ellipse(const TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  // Elliptic arcs in the box (X1, Y1)-(X2, Y2), counter-clockwise from the
  // ray through (X3, Y3) to the ray through (X4, Y4); equal rays give the
  // whole ellipse.
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);

  // Brush only; nothing for an empty rectangle or a clear brush.
  void FillRect(const TRect& Rect);
  // A 1-pixel border in the brush colour.
  void FrameRect(const TRect& Rect);
  // Fills with Color blended at Opacity (0 .. 255) over what is there.
  void FillRectBlended(const TRect& Rect, TColor Color, uint8_t Opacity);
  // A linear gradient from Color1 at the left (top when Vertical) edge to
  // Color2 at the right (bottom) edge.
  void GradientFill(const TRect& Rect, TColor Color1, TColor Color2, bool Vertical);
  // Flood fill from (X, Y): fsSurface fills the area of Color, fsBorder the
  // area bounded by Color. Needs a readable surface (bitmap or image).
  void FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle FillStyle);

  // The text cell's top-left at (X, Y); a brush that is not clear fills the
  // cell first. The pen position moves to the end of the text.
  void TextOut(int32_t X, int32_t Y, const String& Text);
  // Like TextOut, clipped to Rect, which a non-clear brush fills first.
  void TextRect(const TRect& Rect, int32_t X, int32_t Y, const String& Text);
  // Lays the text out in Rect by Format; with tfCalcRect nothing is drawn
  // and Rect's right and bottom become the extent the text needs.
  void TextRect(TRect& Rect, const String& Text, TTextFormat Format);
  int32_t TextWidth(const String& Text);
  int32_t TextHeight(const String& Text);
  TSize TextExtent(const String& Text);

  // The graphic at its own size with its top-left at (X, Y).
  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  // Copies Source of Canvas's surface onto Dest of this one by CopyMode,
  // stretched with nearest-neighbour sampling; a reversed rectangle side
  // mirrors. A source canvas that cannot be read (a widget) gives nothing.
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Copies Source of an image (stretched, by CopyMode) onto Dest.
  void StretchBlt(const TRect& Dest, const QImage& Source, const TRect& SourceRect);

  // The colour at (X, Y); -1 outside the surface or on one that cannot be read.
  TColor Pixels(int32_t X, int32_t Y);
  void SetPixels(int32_t X, int32_t Y, TColor Color);

  // The part of the surface drawing reaches: the clip rectangle when one is
  // set, cut to the surface.
  TRect ClipRect() const;
  void SetClipRect(const TRect& Rect);
  void IntersectClipRect(const TRect& Rect);
  void ResetClipRect() { fClip.reset(); }

  // The surface's size in pixels (0 x 0 without one).
  TSize Size() const;

  // A QPainter open on the canvas's surface with its clip set, for drawing
  // the platform's calls do not cover (anti-aliased shapes and the like).
  // The drawing is part of the surface once the painter is destroyed.
  class TPainter {
   public:
    explicit TPainter(TCanvas* Canvas);
    ~TPainter();
    TPainter(const TPainter&) = delete;
    TPainter& operator=(const TPainter&) = delete;
    bool IsActive() const { return fPainter.isActive(); }
    QPainter& Painter() { return fPainter; }
    QPainter* operator->() { return &fPainter; }

   private:
    TCanvas* fCanvas;
    QPainter fPainter;
  };

 private:
  friend class TBitmap;
  // The canvas of a bitmap, made by the bitmap.
  explicit TCanvas(TBitmap* Owner);

  // Opens a painter on the surface (with clip); false without one.
  bool Begin(QPainter& Painter);
  void End(QPainter& Painter);
  // The surface as a readable image: the bitmap's pixels, the given
  // image, or nothing.
  std::optional<QImage> ReadableImage() const;
  QColor ColorOf(TColor Color) const;
  void ApplyPenMode(QPainter& Painter) const;
  QPen MakePen() const;
  QBrush MakeBrush() const;
  void ApplyBackgroundMode(QPainter& Painter) const;
  // Steps a thin line from A to B, leaving out B, in the pen's style.
  void StepLine(QPainter& Painter, TPoint A, TPoint B);
  void DrawSegments(const std::vector<TPoint>& Points, bool Closed);
  // Opens a painter with pen, brush (when Filled) and pen mode set and lets
  // Draw fill the shape's box; nothing for a box under 2 x 2 pixels.
  void DrawShape(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                 const std::function<void(QPainter&, const QRectF&)>& Draw);
  void ArcShape(int Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                int32_t Y4);
  void DrawTextAt(QPainter& Painter, int32_t X, int32_t Y, const String& Text, const TRect* Clip);
  void Blit(const TRect& Dest, const QImage& Source, const TRect& SourceRect, TBitmap* SourceBitmap, bool Blend);
  bool BlitSameFormat(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect);

  TBitmap* fOwner = nullptr;
  QPaintDevice* fDevice = nullptr;
  QImage* fImage = nullptr;
  TPen fPen;
  TBrush fBrush;
  TFont fFont;
  TPoint fPenPos;
  TCopyMode fCopyMode = cmSrcCopy;
  std::optional<TRect> fClip;
  int fDashPhase = 0;
};
