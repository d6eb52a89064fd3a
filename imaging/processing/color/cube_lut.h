// Three-dimensional colour lookup tables: the cube text file (.cube) that
// grading tools exchange them in, and recolouring a 24-bit image through
// one, with or without blending between two corners of the table's cell.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/string_list.h"

#include <vector>

// One output colour, each channel on the scale 0.0 .. 1.0 (values beyond
// are clamped only when pixels are written).
struct TRGBDouble {
  double R = 0, G = 0, B = 0;
};

// Indexed [red level][green level][blue level], each 0 .. n - 1.
using TIE3DLutArray = std::vector<std::vector<std::vector<TRGBDouble>>>;

// Reads the cube file into LUT3D (resized to n x n x n). Raises
// EIEException with "1D Cube files are unsupported!", "Variable range Cube
// files are unsupported!" or "Invalid Cube File" (no usable size, or fewer
// data lines than the size asks for, checked before the table is made),
// EConvertError "Not a float" for a value that is not a number, and
// EFOpenError when the file cannot be opened.
void ReadCubeLUTFile(const String& FileName, TIE3DLutArray& LUT3D);
// The same on lines already loaded.
void ReadCubeLUTLines(const TStrings& Lines, TIE3DLutArray& LUT3D);

// True when LUT3D is a full cube: n > 0 outer entries, each holding n
// arrays of at least n colours.
bool IECubeLUTIsFull(const TIE3DLutArray& LUT3D);

// Recolours the ie24RGB pixels with x1 <= x < min(x2, width) and
// y1 <= y < min(y2, height). Raises "Invalid Pixel Format" for another
// format and "Invalid 3D LUT" for a table that is empty or not a full cube.
// A table value that is not a number writes 0.
void ApplyCubeLUTBitmap(TIEBitmap* Bitmap, const TIE3DLutArray& LUT3D, bool Interpolate, int32_t x1, int32_t y1,
                        int32_t x2, int32_t y2, const TIEProgressEvent& OnProgress, TObject* Sender);
