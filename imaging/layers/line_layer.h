// TIELineLayer: a line between two points (bitmap coordinates) with
// optional end shapes and a text label in a frame. Its rectangle is the
// points' bounding box grown by what end shapes and label reach beyond it.
// The base border and fill accessors reach the line's pen and end-shape
// fill; the base fields themselves are the label frame's.
#pragma once

#include "imaging/layers/layer.h"
#include "imaging/processing/drawing/text_alignment.h"

#include <array>

enum TIELineEndShape : uint8_t {
  ieesNone, ieesArrow, ieesCircle, ieesDiamond, ieesArrow2, ieesReverseArrow, ieesBar, ieesDot, ieesArrowBar,
  ieesDecorative,
};
enum TIELineLabelPos : uint8_t { ielpHide, ielpAtStart, ielpAtEnd, ielpAbove, ielpBelow, ielpAutoAbove, ielpAutoBelow };
enum TIETextOverflow : uint8_t { ieoTruncate, ieoShrink, ieoHide };

class TIELineLayer : public TIELayer {
 public:
  explicit TIELineLayer(TIELayerOwner* Owner);

  // Point Index (0 start, 1 end); EIEException "Index out of bounds (n)".
  TDPoint GetPoint(int32_t Index, TIEPointBase PointBase) const;
  // The first two points; EIEException "Invalid Points array" for fewer.
  void SetPointsD(const std::vector<TDPoint>& Points, TIEPointBase PointBase);
  void SetPoint(int32_t Index, double X, double Y, TIEPointBase PointBase);
  // The start and end point in bitmap pixels, rounded.
  TPoint LinePoint1() const;
  void SetLinePoint1(const TPoint& Value) { SetPoint(0, Value.X, Value.Y, iepbBitmap); }
  TPoint LinePoint2() const;
  void SetLinePoint2(const TPoint& Value) { SetPoint(1, Value.X, Value.Y, iepbBitmap); }
  // Point Index as 0 .. 1000 across the points' bounding box, rounded; the
  // write measures against the box the points had before it.
  TPoint GetPointR(int32_t Index) const;
  void SetPointR(int32_t Index, const TPoint& Value) { SetPoint(Index, Value.X, Value.Y, iepbRange); }
  int32_t LineLength() const;
  // Turns the line to Angle about its start (1), its end (2) or its centre.
  void RotateLine(double Angle, int32_t FixedPt);

  // The line's own pen and end-shape fill.
  TColor BorderColor() const override { return fLineColor; }
  void SetBorderColor(TColor V) override;
  int32_t BorderWidth() const override { return fLineWidth; }
  void SetBorderWidth(int32_t V) override;
  TColor FillColor() const override { return fLineFillColor; }
  void SetFillColor(TColor V) override;
  TColor LabelBorderColor() const { return fBorderColor; }
  int32_t LabelBorderWidth() const { return fBorderWidth; }
  TColor LabelFillColor() const { return fFillColor; }

  const String& LabelText() const { return fLabelText; }
  void SetLabelText(const String& V);
  TIELineLabelPos LabelPosition() const { return fLabelPosition; }
  void SetLabelPosition(TIELineLabelPos V);
  TIELineEndShape StartShape() const { return fStartShape; }
  TIELineEndShape EndShape() const { return fEndShape; }
  void SetStartShape(TIELineEndShape V);
  void SetEndShape(TIELineEndShape V);
  int32_t ShapeSize() const { return fShapeSize; }
  void SetShapeSize(int32_t V);
  double Curve() const { return fCurve; }
  void SetCurve(double V);
  TIEGPPenStyle LineStyle() const { return fLineStyle; }
  bool ReadOnly() const { return fReadOnly; }
  const TRect& LabelRect() const { return fLabelDrawRect; }
  TIEShape LabelShape() const { return fLabelShape; }
  TIEAlignment LabelAlignment() const { return fLabelAlignment; }

  double PosXD() const override;
  double PosYD() const override;
  double WidthD() const override;
  double HeightD() const override;

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  String GetDescription() const override { return fLabelText; }
  void Update(bool ForceUpdate);
  void RenderContent(TIEBitmap& Dest, int32_t Width, int32_t Height, bool EnableAlpha, bool UseDisplayAR,
                     int32_t Purpose);
  void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;

 protected:
  void SetKindDefaults() override;
  void AssignKind(const TIELayer& Source) override;
  void SwapKind(TIELayer& Other) override;
  void PositionMoved(bool SetX, double X, int32_t DX, bool SetY, double Y, int32_t DY) override;
  void SizeChanged(bool SetW, bool SetH) override;
  void RotationSet(double Value) override;
  void WriteKindPart(TIELayerWriter& W, int32_t Version, bool MetaOnly, TIOFileType Compression) override;
  void ReadKindPart(TIELayerReader& R, int32_t Version) override;
  void RecordRead() override;

 private:
  TRect Box() const;
  const TRect& Offset() const;
  String ShownLabel() const;
  // Draws (Dest) or lays out (null) at W x H; the bounds of what was drawn.
  TRect Paint(TIEBitmap* Dest, int32_t W, int32_t H);

  std::array<TDPoint, 2> fPoints{TDPoint{0, 0}, TDPoint{100, 0}};
  String fLabelText;
  TIELineEndShape fStartShape = ieesNone, fEndShape = ieesNone;
  int32_t fShapeSize = 20;
  double fCurve = 0;
  TIELineLabelPos fLabelPosition = ielpAtEnd;
  TIEShape fLabelShape = iesRectangle;
  TIEAlignment fLabelAlignment = iejCenter;
  bool fReadOnly = false;
  TIETextOverflow fTextOverflow = ieoTruncate;
  bool fUpdatePending = true;
  TColor fLineColor = clBlack;
  int32_t fLineWidth = 1;
  TIEGPPenStyle fLineStyle = iegpSolid;
  TColor fLineFillColor = clWhite;
  double fLabelHorzMargin = 0, fLabelVertMargin = 0;
  TRect fLabelDrawRect{};
  TRect fOffset{};
};
