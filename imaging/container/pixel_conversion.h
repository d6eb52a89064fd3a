// Pixel format conversion, one row at a time: the converters between the
// container's pixel formats that CopyAndConvertFormat runs on each pair of
// rows, the 1-bit packers (ordered, threshold and error-diffusion
// dithering), the per-pixel CIELab routines, and the few whole-image and
// platform-bitmap routines the conversion needs.
//
// Value ranges: ie1g one bit, most significant bit first, 1 = white; ie8p an
// index into 256 TRGB entries; ie8g 0..255; ie16g 0..65535; ie24RGB b, g, r;
// ie32f 0.0..1.0; ieCMYK 255 minus the ink; ie48RGB words r, g, b; ieCIELab
// l (L* x 2.55), a, b signed; ie32RGB b, g, r, a.
//
// Grey from colour: 8-bit results use the integer percentages of the global
// settings, (R cR + G cG + B cB) div 100, keeping the low byte; 16-bit
// results (212 R + 713 G + 75 B) div 1000 on 16-bit channels (8-bit channels
// widened by 257 first); float results 0.2126 R + 0.7152 G + 0.0722 B scaled
// so that white gives 1.0.
//
// Float samples outside 0.0..1.0 (and NaN) are held to the range before they
// become integers, so 1.5 reads as white rather than wrapping round.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TIEBitmap;
struct TProgressRec;

// ---- Row converters ----------------------------------------------------------

// What a row converter needs besides the two rows. Made once per conversion.
struct TIEConvertContext {
  // Integer percentages of grey from colour (GetColorToGrayCoefficients).
  int32_t CoefR = 21, CoefG = 71, CoefB = 8;
  // The 256 entries of an ie8p source (entries past its palette black).
  const TRGB* Palette = nullptr;
  // ie8g (256 entries) or ie16g (65536 entries) source grey to the 8-bit
  // value written into b, g and r of an RGB destination; null replicates
  // v, or w shr 8.
  const uint8_t* GrayToRGB = nullptr;
};

// The global grey percentages, read now.
TIEConvertContext IEConvertContextFromSettings();

// Converts Count pixels of Src into Dst. Rows do not overlap.
using TIERowConverter = void (*)(const uint8_t* Src, uint8_t* Dst, int32_t Count, const TIEConvertContext& Ctx);

// The converter of a pair whose destination row depends on its source row
// alone and that has a rule of its own (ie24RGB to every format but ie8p
// among them; also ie32RGB to ie8g, which gives what the route through
// ie24RGB gives). Null for the rest: pairs that go through ie24RGB, equal
// formats, ie1g and ie8p destinations (a dither or a palette needs more than
// one row), ieNull. Converters of ie8p sources read Ctx.Palette.
TIERowConverter IEGetRowConverter(TIEPixelFormat Source, TIEPixelFormat Dest);

// Rows from one format into another: the direct converter when the pair has
// one, else the source's converter to ie24RGB followed by ie24RGB's to the
// destination, through a small buffer (so no image-sized copy is made).
// Valid for every pair of real formats with an ie24RGB route, that is all
// but ie8p and ie1g destinations and equal formats.
class TIERowConversion {
 public:
  TIERowConversion(TIEPixelFormat Source, TIEPixelFormat Dest, const TIEConvertContext& Ctx);
  bool IsValid() const { return fDirect != nullptr || (fToRGB != nullptr && fFromRGB != nullptr); }
  // Count pixels of row Src into Dst.
  void Convert(const void* Src, void* Dst, int32_t Count);

 private:
  TIEConvertContext fCtx;
  TIERowConverter fDirect = nullptr;
  TIERowConverter fToRGB = nullptr;
  TIERowConverter fFromRGB = nullptr;
  int32_t fSourceBits = 0;
  int32_t fDestBits = 0;
  std::vector<uint8_t> fBuffer;
};

// Grey window of an ie8g or ie16g source shown as RGB: Levels (256 or
// 65536) entries. With White - Black not 0, v <= mid - d/2 gives 0,
// v > mid + d/2 gives 255, otherwise Floor(((v - mid) / d + 0.5) x 255 + 0.5)
// (mid = (White + Black) / 2, d = White - Black). Otherwise v, or v shr 8.
void IEBuildGrayWindowTable(double BlackValue, double WhiteValue, int32_t Levels, uint8_t* Table);

// ---- 1-bit destinations ------------------------------------------------------

// The 8 x 8 ordered-dither thresholds 0..63, indexed [x and 7][y and 7].
extern const int32_t kIEOrderedDitherMatrix[8][8];

// 8-bit grey values into 1-bit pixels. Bits past Count in the last byte keep
// what they held.
// Ordered: white when Gray shr 2 > kIEOrderedDitherMatrix[x and 7][Row and 7].
void IEGrayRowToBWOrdered(const uint8_t* Gray, uint8_t* Dst, int32_t Count, int32_t Row);
// Threshold: white from Threshold up, black below it.
void IEGrayRowToBWThreshold(const uint8_t* Gray, uint8_t* Dst, int32_t Count, int32_t Threshold);

// Floyd-Steinberg error diffusion of 8-bit grey rows, fed top to bottom:
// each pixel becomes white from 128 up (error included) and passes its error
// on, 7/16 to the right, 3/16, 5/16 and 1/16 to the row below.
class TIEErrorDiffusion {
 public:
  explicit TIEErrorDiffusion(int32_t Width);
  void Row(const uint8_t* Gray, uint8_t* Dst);

 private:
  int32_t fWidth;
  std::vector<int32_t> fThis;  // error carried into the current row, 1 slot of margin each side
  std::vector<int32_t> fNext;
};

// ---- CIELab pixels -----------------------------------------------------------

// RGB to the stored CIELab form (l = Trunc(L* x 2.55), a, b as signed bytes).
// White gives l = 255: the scale 2.55 is not exact in binary, and L* = 100
// would otherwise truncate to 254 and come back as 254 grey.
TCIELab IEPixelRGBToLab(const TRGB& Color);
// Stored CIELab to RGB, each channel rounded and held to 0..255.
TRGB IEPixelLabToRGB(const TCIELab& Lab);

// ---- Whole images and platform bitmaps ---------------------------------------

// True when row 0 of Bitmap lies above row 1 in memory (a bottom-up block):
// walking such rows from the last to the first streams them in address
// order, markedly faster than against it. For work whose result does not
// depend on the order of the rows.
bool IERowsDescendInMemory(TIEBitmap* Bitmap);

// Bitmap itself when it is in Format already, else a copy of it converted to
// Format, which Copy then holds: for a writer that reads rows of one layout
// and must leave the caller's image as it was.
TIEBitmap* IEBitmapInFormat(TIEBitmap* Bitmap, TIEPixelFormat Format, std::unique_ptr<TIEBitmap>& Copy);

// Row Row of Self as 24-bit b, g, r pixels in Dest (Width x 3 bytes): ie1g 0
// or 255, ie8p the palette entry, ie8g and ie16g through Self's BlackValue /
// WhiteValue window (both truncated) when they differ, else the grey (ie16g
// shr 8) three times, every other format by its conversion to ie24RGB. An
// ie24RGB row is returned as it is, and copied into Dest only with Copy.
// Returns Dest (the row itself for ie24RGB); null when the row cannot be had.
void* IECopyRowTo24Bit(TIEBitmap* Self, int32_t Row, void* Dest, bool Copy);

// 256-level grey colour table (entry i = i, i, i) into an 8-bit platform bitmap.
void IESetGrayColorTable(TBitmap* Bitmap);
// A new platform bitmap holding a copy of Bitmap.
std::unique_ptr<TBitmap> IEDuplicateTBitmap(TBitmap* Bitmap);
// Dest becomes a 24-bit bitmap of Source's size with each pixel of the 1-bit
// Source as 0 or 255 in all three channels (colour-table entries ignored).
void IECopyTBitmapTo24Bit(TBitmap* Source, TBitmap* Dest, TProgressRec& Progress);
// Dest becomes an 8-bit grey copy of the 24-bit Source: 1 x 1, then pf8bit,
// then Source's size, the grey colour table, each byte the grey of the source
// pixel with the global percentages. Other source formats leave Dest alone.
void IECopyTBitmapTo8BitGray(TBitmap* Source, TBitmap* Dest);
