// Geometric distortions that move pixels without changing the image size:
// an elliptic glass lens over a rectangle, and concentric waves about the
// image centre. The workers take a bitmap directly (the processing dialogs'
// previews and the retouching brush call them); the TVazuzAdProc commands
// wrap them in the processing bracket.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

#include <cstdint>

// The point (x, y) of an ellipsoidal lens with half-axes a and b (y grows
// upwards, the centre at 0) as seen through glass of refraction index
// abs(Refraction): the angle between the surface normal and the viewing ray
// is bent by Snell's law and the point moves by the tangent of the bent
// angle times the surface height, which is negative for a negative
// Refraction. Only meaningful inside the ellipse and for abs(Refraction)
// of at least 1; elsewhere the results may be NaN.
void IELensRefract(double Refraction, double a, double b, double x, double y, double& x2, double& y2);

// ie24RGB only, and only for a Refraction of at least 1 or at most -1:
// the lens of Width x Height centred on (cx, cy), its rectangle cut to the
// image, bends the pixels inside its ellipse (an alpha channel with them);
// pixels outside the ellipse keep their values. Progress after each column.
void IELensBitmap(TIEBitmap* Bitmap, int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction,
                  TProgressRec& Progress);

// Ripples every byte of each pixel (any format of whole bytes per pixel)
// in waves of WaveLength pixels about the centre, displaced by Amplitude
// pixels; Phase in degrees. Reflective scales each point's offset from the
// centre instead of adding the displacement. An alpha channel ripples the
// same way. Amplitude or WaveLength 0 changes nothing. Progress after each
// row; the stop flag is not looked at.
void IEWaveBitmap(TIEBitmap* Bitmap, int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflective,
                  TProgressRec& Progress);
