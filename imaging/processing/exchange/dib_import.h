// Device-independent bitmaps into images: a BITMAPINFOHEADER with its
// colour table and rows (from the clipboard, a file block, a scanner or a
// video frame) becomes a 1-bit or 24-bit image; besides the RGB depths,
// twelve packed and planar YUV layouts named by a FOURCC in the compression
// field are read, and their row converters serve the video decoders too.
//
// The bytes come from other programs: every header field, palette count and
// row is checked against the bytes that are there before it is used. A DIB
// that asks for more than it holds is refused as a whole.
#pragma once

#include "imaging/pixel/image_memory.h"

#include <cstddef>
#include <cstdint>

class TIEBaseBitmap;

// Sides beyond this, or more pixels than kMaxDIBPixels, are refused.
constexpr int64_t kMaxDIBSide = 1 << 20;
constexpr int64_t kMaxDIBPixels = int64_t(1) << 26;

// Who receives the pixels: an image (1-bit DIBs stay ie1g, all else
// becomes ie24RGB, YUV included) or a DIB section (1 or 24 bits, RGB only).
enum class TIEDIBTarget { Image, DibSection };

// Reads the DIB of Size bytes at DIB into Bitmap, allocating it. Pixels
// (PixelsSize bytes) holds the rows when they lie apart from the header;
// null: they follow the colour table (or the masks). Returns the DIB's bit
// count, 0 when the bytes hold no usable DIB: no header, a size of 0 or
// beyond the limits, or fewer bytes than the rows need (Bitmap is then left
// as it was). A bit count or compression that cannot be read (run-length
// codes among them) returns the bit count and leaves Bitmap as it was.
// A TIEBitmap with a parameter record takes the resolution too.
int32_t IEReadDIB(const uint8_t* DIB, size_t Size, TIEBaseBitmap* Bitmap, const uint8_t* Pixels, size_t PixelsSize,
                  TIEDIBTarget Target);
int32_t IECopyDIBToBitmap(const uint8_t* DIB, size_t Size, TIEBaseBitmap* Bitmap, const uint8_t* Pixels = nullptr,
                          size_t PixelsSize = 0);
int32_t IECopyDIBToBitmap(const TIEGlobalMemory& DIB, TIEBaseBitmap* Bitmap, const uint8_t* Pixels = nullptr,
                          size_t PixelsSize = 0);

// ---- YUV row converters ----
// Data (Size bytes) holds one frame at Bitmap's size (already allocated,
// ie24RGB). With TopDown the first data row is image row 0, otherwise the
// last. False, with Bitmap untouched, when Size is short of the frame.
// Packed layouts take whole groups per row (a row of a 2-pixel layout 5
// pixels wide holds 3 groups); pixels of a last group that only partly lies
// inside the width are not written.
bool IEConvertI420(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);  // I420, IYUV
bool IEConvertYV12(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);
bool IEConvertYVU9(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);
bool IEConvertYUY2(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);  // YUY2, YUNV
bool IEConvertUYVY(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);  // UYVY, UYNV, cyuv
bool IEConvertYVYU(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);
bool IEConvertY211(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);
bool IEConvertIYU1(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);
bool IEConvertIYU2(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);
bool IEConvertY41P(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);
// 5-bit luma and 6-bit chroma fields, widened to 8 bits by repeating their
// top bits.
bool IEConvertCLJR(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown);
// A Y plane, then interleaved U, V pairs at half resolution both ways.
// Stride 0: rows of the Y plane padded to 4 bytes, chroma rows likewise;
// otherwise both planes use Stride (at least the row's bytes).
bool IEConvertNV12(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown, int32_t Stride);

// The ITU-R BT.601 integer conversion of the YUY2 and NV12 converters.
void IEYUVToRGBInteger(int32_t Y, int32_t U, int32_t V, uint8_t& R, uint8_t& G, uint8_t& B);

// A gamma curve on the pixels of an uncompressed 24-bit DIB, in place;
// other DIBs, a block too short for its rows and a gamma that is not a
// positive number are left as they are.
void IEGammaCorrectDIB(TIEGlobalMemory& DIB, double Gamma);
