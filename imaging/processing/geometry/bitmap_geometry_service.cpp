#include "imaging/processing/geometry/bitmap_geometry_service.h"

#include "imaging/container/bitmap_geometry.h"
#include "imaging/processing/geometry/join_two_bitmaps.h"
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/processing/color/gray_threshold.h"
#include "imaging/processing/resample/stretch_rect_scale.h"

namespace {

class TProcessingBitmapGeometry final : public TIEBitmapGeometry {
 public:
  void RotateBitmap(TIEBitmap* Bitmap, double Angle, bool AntiAlias, TRGB Background, TIEProgressEvent& OnProgress,
                    TObject* Sender) override {
    IERotateBitmap(Bitmap, Angle, AntiAlias, Background, OnProgress, Sender);
  }
  void RotateBitmap8(TIEBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background, TIEProgressEvent& OnProgress,
                     TObject* Sender) override {
    IERotateBitmap8(Bitmap, Angle, AntiAlias, Background, OnProgress, Sender);
  }
  void RotateBitmap8Generic(TIEBitmap* Bitmap, double Angle, uint8_t Background) override {
    IERotateBitmap8Generic(Bitmap, Angle, Background);
  }
  void RotateInPlace(TIEBitmap* Bitmap, double Angle, TColor Background, TIEAntialiasMode AntialiasMode,
                     TIEProgressEvent& OnProgress, TObject* Sender) override {
    IERotateInPlace(Bitmap, Angle, Background, AntialiasMode, OnProgress, Sender);
  }
  void Rotate8BitInPlace(TIEBitmap* Bitmap, double Angle, uint8_t Background, TIEAntialiasMode AntialiasMode) override {
    IERotate8BitInPlace(Bitmap, Angle, Background, AntialiasMode);
  }
  void RotateBitmapFill(TIEBitmap* Bitmap, double Angle, TColor Background, TIEProgressEvent& OnProgress,
                        TObject* Sender) override {
    IERotateBitmapFill(Bitmap, Angle, Background, OnProgress, Sender);
  }
  void ResampleInPlace(TIEBitmap* Bitmap, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                       TIEProgressEvent& OnProgress, TObject* Sender) override {
    IEResampleInPlace(Bitmap, Filter, NewWidth, NewHeight, OnProgress, Sender);
  }
  bool ScaleRect(TIEBitmap* Source, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t dxDst,
                 int32_t dyDst, TResampleFilter Filter, TIEBitmap* Scaled) override {
    return IEScaleRectForStretch(Source, xSrc, ySrc, dxSrc, dySrc, dxDst, dyDst, Filter, Scaled);
  }
  void CropRotatedRect(TIEBitmap* Bitmap, const TRect& Rect, double Angle, TIEAntialiasMode AntialiasMode) override {
    ::CropRotatedRect(Bitmap, Rect, Angle, AntialiasMode);
  }
  void CropQuadrilateral(TIEBitmap* Bitmap, const TDPoint* Points, int32_t Count) override {
    ::CropQuadrilateral(Bitmap, Points, Count);
  }
  void GetAutoCropBounds(TIEBitmap* Bitmap, int32_t Tolerance, TRGB Background, int32_t& x1, int32_t& y1, int32_t& x2,
                         int32_t& y2, double Threshold) override {
    ::GetAutoCropBounds(Bitmap, Tolerance, Background, x1, y1, x2, y2, Threshold);
  }
  int32_t ThresholdTo1Bit(TIEBitmap* Source, TIEBitmap* Dest, int32_t Threshold, TProgressRec& Progress) override {
    return IEThresholdTo1Bit(Source, Dest, Threshold, Progress);
  }
  int32_t JoinTwoBitmaps(TIEBitmap* Dest, TIEBitmap* Bitmap1, TIEBitmap* Bitmap2, bool JoinVertically, TColor BGColor,
                         bool StripOverlap, double MinEquality, bool Exhaustive, double MinOverlap, double MaxOverlap,
                         double Coverage, const TIEProgressEvent& OnProgress, TObject* Sender) override {
    return ::JoinTwoBitmaps(Dest, Bitmap1, Bitmap2, JoinVertically, BGColor, StripOverlap, MinEquality, Exhaustive,
                            MinOverlap, MaxOverlap, Coverage, OnProgress, Sender);
  }
};

}  // namespace

TIEBitmapGeometry& IEProcessingBitmapGeometry() {
  static TProcessingBitmapGeometry geometry;
  return geometry;
}
