// The geometry the container hands to the processing engine: turns,
// resampling, the rotated and four-cornered crops, the bounds of a uniform
// border, the black-and-white threshold and the joining of two images. They
// run on the engine's worker pool and row planes, a layer above, so the
// container declares what it needs here and the start-up installs the
// engine's implementation (imaging/processing/geometry/bitmap_geometry_service.h).
// Until one is installed every call raises EIEException
// "Image geometry is not available".
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;
struct TProgressRec;

class TIEBitmapGeometry {
 public:
  virtual ~TIEBitmapGeometry() = default;

  // Turns an ie24RGB or ie1g image by Angle degrees (counter-clockwise), the
  // uncovered area filled with Background; the 8-bit form for alpha channels.
  virtual void RotateBitmap(TIEBitmap* Bitmap, double Angle, bool AntiAlias, TRGB Background,
                            TIEProgressEvent& OnProgress, TObject* Sender) = 0;
  virtual void RotateBitmap8(TIEBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background,
                             TIEProgressEvent& OnProgress, TObject* Sender) = 0;
  // Turns an 8-bit image about its centre by inverse mapping.
  virtual void RotateBitmap8Generic(TIEBitmap* Bitmap, double Angle, uint8_t Background) = 0;
  // Interpolated turns (ierBilinear, ierBicubic), sized to the turned bounds.
  virtual void RotateInPlace(TIEBitmap* Bitmap, double Angle, TColor Background, TIEAntialiasMode AntialiasMode,
                             TIEProgressEvent& OnProgress, TObject* Sender) = 0;
  virtual void Rotate8BitInPlace(TIEBitmap* Bitmap, double Angle, uint8_t Background,
                                 TIEAntialiasMode AntialiasMode) = 0;
  // A turn without interpolation, sized to the turned bounds.
  virtual void RotateBitmapFill(TIEBitmap* Bitmap, double Angle, TColor Background, TIEProgressEvent& OnProgress,
                                TObject* Sender) = 0;

  // Resamples the image and its alpha channel in place to NewWidth x NewHeight.
  virtual void ResampleInPlace(TIEBitmap* Bitmap, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                               TIEProgressEvent& OnProgress, TObject* Sender) = 0;
  // Scaled becomes the dxSrc x dySrc rectangle at xSrc, ySrc of Source
  // resampled by Filter to dxDst x dyDst (the filtered route of
  // TIEBitmap::StretchRectTo); false when no work image can be had.
  virtual bool ScaleRect(TIEBitmap* Source, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t dxDst,
                         int32_t dyDst, TResampleFilter Filter, TIEBitmap* Scaled) = 0;

  // Crops to Rect turned by Angle about its centre.
  virtual void CropRotatedRect(TIEBitmap* Bitmap, const TRect& Rect, double Angle, TIEAntialiasMode AntialiasMode) = 0;
  // Crops to the quadrilateral of Count points, straightened into a rectangle.
  virtual void CropQuadrilateral(TIEBitmap* Bitmap, const TDPoint* Points, int32_t Count) = 0;
  // The inclusive rectangle inside a uniform border of Background.
  virtual void GetAutoCropBounds(TIEBitmap* Bitmap, int32_t Tolerance, TRGB Background, int32_t& x1, int32_t& y1,
                                 int32_t& x2, int32_t& y2, double Threshold) = 0;

  // Dest (ie1g, Source's size) becomes Source in black and white by
  // Threshold (-1 the mean grey, -2 the maximum-entropy one); the threshold
  // used, -1 when nothing was thresholded.
  virtual int32_t ThresholdTo1Bit(TIEBitmap* Source, TIEBitmap* Dest, int32_t Threshold, TProgressRec& Progress) = 0;

  // Dest becomes Bitmap1 followed by Bitmap2, optionally with the strip the
  // two share shown once; the number of rows (columns) left out.
  virtual int32_t JoinTwoBitmaps(TIEBitmap* Dest, TIEBitmap* Bitmap1, TIEBitmap* Bitmap2, bool JoinVertically,
                                 TColor BGColor, bool StripOverlap, double MinEquality, bool Exhaustive,
                                 double MinOverlap, double MaxOverlap, double Coverage,
                                 const TIEProgressEvent& OnProgress, TObject* Sender) = 0;
};

// Geometry is borrowed and must outlive its use; null takes it away again.
void IESetBitmapGeometry(TIEBitmapGeometry* Geometry);
// The installed geometry; raises EIEException "Image geometry is not
// available" when there is none.
TIEBitmapGeometry& IEBitmapGeometry();
