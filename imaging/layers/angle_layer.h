// TIEAngleLayer: an angle measured over the image. Three points (first arm
// end, vertex, second arm end), kept in range units of the real rectangle
// they span; the layer draws both arms, an arc marking the angle and a
// label with the angle in degrees. Its rectangle is the real rectangle
// grown by what the arms, arc and label reach beyond it.
#pragma once

#include "imaging/layers/layer.h"

#include <array>

enum TIEAngleMode : uint8_t { ieaNormal, ieaInverted, ieaSmallOnly, ieaLargeOnly };

class TIEAngleLayer : public TIELayer {
 public:
  explicit TIEAngleLayer(TIELayerOwner* Owner);

  // Point Index (0..2) in PointBase; EIEException "Index out of bounds (n)".
  TDPoint GetPoint(int32_t Index, TIEPointBase PointBase) const;
  // Exactly three points, else EIEException "Invalid Points array size".
  void SetPoints(const std::vector<TPoint>& Points, TIEPointBase PointBase);
  int32_t PointCount() const;
  // All points unset, without a notice.
  void Clear();
  void InvertAngle();

  double StartAngle() const;
  double EndAngle() const;
  double SweepAngle() const;
  void SetStartAngle(double V);
  void SetEndAngle(double V);
  void SetSweepAngle(double V);
  TIEAngleMode AngleMode() const { return fAngleMode; }
  void SetAngleMode(TIEAngleMode V);
  const String& LabelText() const { return fLabelText; }
  void SetLabelText(const String& V);
  int32_t LabelDecimalPlaces() const { return fLabelDecimalPlaces; }
  void SetLabelDecimalPlaces(int32_t V);
  // The label as exported: the format's one "%s" replaced by the angle (the
  // text is never used as a format string).
  String ExportLabelText() const;
  // Where the label was last placed, in image pixels.
  TPoint LabelOrigin() const;

  double PosXD() const override { return LaidOut().Left; }
  double PosYD() const override { return LaidOut().Top; }
  double WidthD() const override { return LaidOut().Right - LaidOut().Left; }
  double HeightD() const override { return LaidOut().Bottom - LaidOut().Top; }

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  double PreferredAspectRatio() const override { return fRealHeight > 0 ? fRealWidth / fRealHeight : 0; }
  String GetDescription() const override;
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
  static constexpr int32_t kUnset = -1000000;
  struct TBox {
    double Left, Top, Right, Bottom;
  };
  // The box of the arms, the arc and the label. A change of the points or
  // the label leaves it to be measured again: it is brought up to date
  // before it is read, so that a view or a merge, which sizes the layer's
  // picture by it before drawing, draws all of the angle.
  TBox LaidOut() const;
  TPoint BitmapPoint(int32_t Index) const;
  void StoreBitmapPoints(const std::array<TPoint, 3>& P);
  void ResetMeasures();
  void NormalisePoints();
  // Draws (or, with Draw false, lays out) at W x H; returns the bounds of
  // what was drawn in layer-local pixels.
  TRect Paint(TIEBitmap* Dest, int32_t W, int32_t H, bool Draw);

  String fLabelText;
  std::array<TPoint, 3> fPoints{};
  int32_t fLabelDecimalPlaces = 1;
  TIEAngleMode fAngleMode = ieaNormal;
  double fLine1Len = 0, fLine2Len = 0;
  mutable double fSweepAngle = -999;
  TPoint fTextDrawPos{};
  double fRealPosX = 0, fRealPosY = 0, fRealWidth = 100, fRealHeight = 100;
  TRect fOffset{};
  bool fUpdatePending = true;
  double fWasRotate = 0;
};
