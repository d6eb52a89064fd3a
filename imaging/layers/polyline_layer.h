// TIEPolylineLayer: an open polyline or a closed polygon of any number of
// points, kept in bitmap coordinates, stroked with the border pen and, when
// closed, filled. With AutoSize the layer rectangle follows the points;
// otherwise (and after a resize) the points are stretched onto the
// rectangle. The geometry settles lazily, at the next Update.
#pragma once

#include "imaging/layers/layer.h"

#include <vector>

class TIEPolylineLayer : public TIELayer {
 public:
  explicit TIEPolylineLayer(TIELayerOwner* Owner);

  int32_t PointCount() const { return int32_t(fPoints.size()); }
  // Only 0 <= Value < PointCount truncates; anything else is ignored.
  void SetPointCount(int32_t Value);
  bool PolylineClosed() const { return fPolylineClosed; }
  void SetPolylineClosed(bool V) { fPolylineClosed = V, LayerChanged(true, true); }
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool V);
  TIEGPPenStyle LineStyle() const { return fLineStyle; }
  void SetLineStyle(TIEGPPenStyle V) { fLineStyle = V, fUpdatePending = true, LayerChanged(true, true); }
  int32_t AutoCurving() const { return fAutoCurving; }
  void SetAutoCurving(int32_t V) { fAutoCurving = V, LayerChanged(true, true); }
  bool EnableComplexPath() const { return fFormatting; }
  TColor LineColor() const { return BorderColor(); }
  int32_t LineWidth() const { return BorderWidth(); }

  // The first point of an empty layer anchors the layer there. A point
  // equal to the last one is not added again. With SnapAngles the point is
  // turned about the last one to the view's rotate step.
  void AddPoint(int32_t X, int32_t Y, TIEPointBase PointBase, bool SnapAngles = false);
  // Point Index moved to (X, Y); an Index outside the list does nothing.
  // With SnapAngles (and a point before it) it is turned about that point
  // to the view's rotate step.
  void SetPoint(int32_t Index, double X, double Y, TIEPointBase PointBase, bool SnapAngles = false);
  // A point after point AfterIndex; at or past the last point it is
  // appended as AddPoint does (without snapping), below 0 it comes first.
  void InsertPoint(int32_t AfterIndex, int32_t X, int32_t Y, TIEPointBase PointBase);
  // Points after point AfterIndex, in their order; at or past the last
  // point they are appended (the first point of an empty layer anchors it).
  void InsertPoints(int32_t AfterIndex, const std::vector<TDPoint>& Points, TIEPointBase PointBase);
  // Point Index, or points FromIndex to ToIndex (both included; the part
  // outside the list is ignored), go with their formats.
  void RemovePoint(int32_t Index);
  void RemovePoint(int32_t FromIndex, int32_t ToIndex);
  // Point Index in range units (0 to 1000 across the layer), rounded, the
  // geometry brought up to date first; (-1, -1) outside the list. The
  // setter moves it there without snapping.
  TPoint GetPointR(int32_t Index);
  void SetPointR(int32_t Index, const TPoint& Pt);
  // The first Count points, a point equal to the one kept before it left
  // out, replace the list.
  void SetPoints(const std::vector<TPoint>& Points, int32_t Count, TIEPointBase PointBase);
  // The first Count points (at most those given) replace the list.
  void SetPointsD(const std::vector<TDPoint>& Points, int32_t Count, TIEPointBase PointBase);
  // X, Y pairs; EIEException "Invalid point count" for fewer than four
  // integers or an odd count.
  void SetPoints(const std::vector<int32_t>& XY, bool ClosePolyline, TIEPointBase PointBase);
  // The outline of Shape, stretched onto the layer rectangle.
  void SetPointsShape(TIEShape Shape, bool ClosePolyline);
  // Point Index in PointBase; (-1, -1) outside the list.
  TDPoint GetPoint(int32_t Index, TIEPointBase PointBase) const;
  std::vector<TDPoint> GetPoints(TIEPointBase PointBase) const;
  const std::vector<TIEPointFormat>& PointFormats() const { return fFormats; }
  void ClearAllPoints();

  // Brings rectangle and points in line (see the class comment).
  void Update(bool ForceUpdate);

  // Length and area in Units (pixels without a known resolution); the
  // forms without Units measure in pixels.
  double CalculateLength() const { return CalculateLength(ieuPixels); }
  double CalculateArea() const { return CalculateArea(ieuPixels); }
  double CalculateLength(TIEUnits Units) const;
  double CalculateArea(TIEUnits Units) const;
  TPoint CalculateCentroid(TIEPointBase PointBase) const;
  bool PointInPolygon(int32_t X, int32_t Y, TIEPointBase PointBase) const;
  // Fewer points: raising a tolerance until at most MaxPoints remain (never
  // below two), or dropping those within Tolerance of their neighbours'
  // line. A list the simplification cannot keep stays as it was.
  void SimplifyPolygon(int32_t MaxPoints);
  void SimplifyPolygon2(double Tolerance);
  // A staircase outline along pixel edges (a selection's boundary, one
  // step from point to point) becomes a polygon of long straight edges,
  // each within a pixel of the steps it replaces. False, the points kept,
  // when the outline does not reduce to more than two vertices.
  bool SmoothJaggedEdges();

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  String GetDescription() const override;
  void RenderContent(TIEBitmap& Dest, int32_t Width, int32_t Height, bool EnableAlpha, bool UseDisplayAR,
                     int32_t Purpose);
  void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;

 protected:
  void SetKindDefaults() override;
  void AssignKind(const TIELayer& Source) override;
  void SwapKind(TIELayer& Other) override;
  void BeforeSave() override { Update(false); }
  void PositionMoved(bool SetX, double X, int32_t DX, bool SetY, double Y, int32_t DY) override;
  void SizeChanged(bool SetW, bool SetH) override;
  void GetKindProperties(TStrings& Props) const override;
  bool SetKindProperty(const String& Key, const String& Value) override;
  void WriteKindPart(TIELayerWriter& W, int32_t Version, bool MetaOnly, TIOFileType Compression) override;
  void ReadKindPart(TIELayerReader& R, int32_t Version) override;

 private:
  TDPoint ToBitmap(TDPoint P, TIEPointBase From) const;
  void FitStep();
  void SizeStep();

  std::vector<TDPoint> fPoints;
  std::vector<TIEPointFormat> fFormats;  // one a point while fFormatting
  bool fFormatting = false;
  bool fPolylineClosed = false;
  TIEGPPenStyle fLineStyle = iegpSolid;
  bool fAutoSize = true;
  bool fUpdatePending = false, fScalePending = false;
  int32_t fAutoCurving = 0;
};
