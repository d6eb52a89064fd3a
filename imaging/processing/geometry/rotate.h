// Rotation workers beyond the entry points of the container's geometry
// (geometry_routines.h): the generic 1-bit turn, the
// interpolating and nearest workers into a separate destination.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEBitmap;

// 1-bit image by inverse mapping about the centre (exact at quarter turns).
void IERotateBitmapGeneric(TIEBitmap* Bitmap, double Angle, bool WhiteBackground, const TProgressRec& Progress);
// Interpolated (ierBilinear, ierBicubic) into Dest: ie8p/ie8g keep their
// format, everything else becomes ie24RGB.
void IERotateToBitmap(TIEBitmap* Source, TIEBitmap* Dest, double Angle, TColor Background,
                      TIEAntialiasMode AntialiasMode, const TIEProgressEvent& OnProgress, TObject* Sender);
void IERotate24To(TIEBitmap* Source, TIEBitmap* Dest, double Angle, TColor Background, TIEAntialiasMode AntialiasMode,
                  const TIEProgressEvent& OnProgress, TObject* Sender);
void IERotate8BitTo(TIEBitmap* Source, TIEBitmap* Dest, double Angle, uint8_t Background,
                    TIEAntialiasMode AntialiasMode);
// Nearest neighbour into Dest (any format), exact at quarter turns.
void IERotateNearestTo(TIEBitmap* Source, TIEBitmap* Dest, double Angle, TColor Background,
                       const TIEProgressEvent& OnProgress, TObject* Sender);
