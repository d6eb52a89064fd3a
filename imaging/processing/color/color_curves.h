// Tone curves: a curve of points for all colours together and one for each
// of red, green and blue, the tables they give, their application to an
// image, and the curve preset files (*.acv) they are read from.
//
// A preset file is big-endian 16-bit words: a version (1 or 4), the number
// of curves, then each curve as its number of points (2 to 19) and the
// points as output, input pairs (0 to 255, inputs rising). The first curve
// is the one for all colours, then red, green and blue; further curves
// (other colour models' channels) are read and left aside.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <array>
#include <cstdint>
#include <vector>

class TIEBitmap;
class TStream;

// The curve channels, in the order of the curve editor's channel list.
enum TIECurveChannel : uint8_t { ieccRGB, ieccRed, ieccGreen, ieccBlue };
constexpr int32_t kCurveChannels = 4;

// A point of a curve: the input level (X) and what it becomes (Y).
struct TIECurvePoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TIECurvePoint&, const TIECurvePoint&) = default;
};
using TIECurve = std::vector<TIECurvePoint>;

struct TIEColorCurves {
  // Every curve starts as the straight line from (0, 0) to (255, 255).
  std::array<TIECurve, kCurveChannels> Curves;
  TIEColorCurves();
  void Reset(TIECurveChannel Channel);
  void ResetAll();
  bool IsIdentity() const;
  friend bool operator==(const TIEColorCurves&, const TIEColorCurves&) = default;
};

// The most points a curve of a preset file may have.
constexpr int32_t kMaxCurvePoints = 19;

// The level every input level becomes: a smooth curve through the points
// (sorted by X) that never overshoots between them, flat before the first
// point and after the last.
std::array<uint8_t, 256> IECurveTable(const TIECurve& Curve);
// The tables of the three colours: each colour's own curve, then the curve
// for all colours.
std::array<std::array<uint8_t, 256>, 3> IECurveTables(const TIEColorCurves& Curves);
// Applies the curves to an ie24RGB bitmap (other formats are left alone;
// false then).
bool IEApplyColorCurves(TIEBitmap* Bitmap, const TIEColorCurves& Curves);

// Reads a preset file from the stream's position; false (Curves untouched)
// for anything that is not one.
bool IEReadCurveStream(TStream& Stream, TIEColorCurves& Curves);
// Reads FileName; EIEException "Not a curves file" for a file that does not
// parse, EFOpenError for one that cannot be opened. Curves stays as it was
// on any failure.
void IELoadCurveFile(const String& FileName, TIEColorCurves& Curves);

// The text a stored effect keeps the curves in: the four curves in channel
// order, separated by ";", each its points as "X,Y" separated by spaces
// ("0,0 255,255;0,0 255,255;0,0 255,255;0,0 255,255" for straight ones).
String IECurvesToText(const TIEColorCurves& Curves);
// False (Curves untouched) for a text that is not that: another number of
// curves, fewer than two points in one, levels outside 0 .. 255 or inputs
// that do not rise.
bool IECurvesFromText(const String& Text, TIEColorCurves& Curves);
