// Skew of a scanned page: how many degrees its lines (text lines, rules,
// edges) are tilted from the horizontal. The page, optionally reduced to a
// working width and turned into edge lines, votes into a Hough accumulator
// of line normals limited to a band of angles around the horizontal; the
// angle of the strongest line is the answer.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>

class TIEBitmap;

// The tilt in degrees: 0 for horizontal lines, positive when the lines fall
// from left to right (a page turned clockwise on screen). ResampleWidth 0
// or less (or the image's width) keeps the size; AngleRange is the width in
// degrees of the band searched, 0 .. 180; Precision the angle step, 0.1 ..
// 1 (one decimal is used); EdgeDetect runs the edge detector on 1-bit
// images too (other images always go through it). 0 when the arguments are
// out of range or nothing votes.
double IESkewDetection(TIEBitmap* Bitmap, int32_t ResampleWidth, int32_t AngleRange, double Precision,
                       bool EdgeDetect, const TIEProgressEvent& OnProgress, TObject* Sender);
// The vote on an ie1g bitmap whose black pixels are the lines; 0 for any
// other format, a precision or range out of bounds, or no black pixel.
double IEHoughSkewAngle(TIEBitmap* Bitmap, const TProgressRec& Progress, int32_t AngleRange, double Precision);
