// The geometry routines of the image processing engine: the turns,
// resampling and special crops the container hands over through its image
// geometry (imaging/container/bitmap_geometry.h), which the engine
// implements with these.
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// Rotates an ie24RGB or ie1g image by Angle degrees (counter-clockwise),
// the uncovered area filled with Background.
void IERotateBitmap(TIEBitmap* Bitmap, double Angle, bool AntiAlias, TRGB Background, TIEProgressEvent& OnProgress,
                    TObject* Sender);
// The same for an 8-bit image (alpha channels).
void IERotateBitmap8(TIEBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background, TIEProgressEvent& OnProgress,
                     TObject* Sender);
// Rotates an 8-bit image about its centre by inverse mapping.
void IERotateBitmap8Generic(TIEBitmap* Bitmap, double Angle, uint8_t Background);
// Interpolated rotation (ierBilinear, ierBicubic) of an ie24RGB image; the
// image is replaced by the rotated bounds.
void IERotateInPlace(TIEBitmap* Bitmap, double Angle, TColor Background, TIEAntialiasMode AntialiasMode,
                     TIEProgressEvent& OnProgress, TObject* Sender);
void IERotate8BitInPlace(TIEBitmap* Bitmap, double Angle, uint8_t Background, TIEAntialiasMode AntialiasMode);
// Rotation without interpolation, sized to the rotated bounds.
void IERotateBitmapFill(TIEBitmap* Bitmap, double Angle, TColor Background, TIEProgressEvent& OnProgress,
                        TObject* Sender);

// Resamples the image and its alpha channel in place to NewWidth x NewHeight.
void IEResampleInPlace(TIEBitmap* Bitmap, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                       TIEProgressEvent& OnProgress, TObject* Sender);

// Crops to Rect turned by Angle about its centre; parts beyond the image
// come out transparent. A reversed rectangle or a non-finite angle does
// nothing.
void CropRotatedRect(TIEBitmap* Bitmap, const TRect& Rect, double Angle, TIEAntialiasMode AntialiasMode);
// Crops to the quadrilateral of Count (at least four) points, straightened
// into a rectangle; fewer points or no vertical side does nothing.
void CropQuadrilateral(TIEBitmap* Bitmap, const TDPoint* Points, int32_t Count);
// The inclusive rectangle inside a uniform border of Background.
void GetAutoCropBounds(TIEBitmap* Bitmap, int32_t Tolerance, TRGB Background, int32_t& x1, int32_t& y1, int32_t& x2,
                       int32_t& y2, double Threshold);
