// The TIFF strip writer: puts the pixels of one page into the stream for the
// TIFF writer. It plans the strips, turns every bitmap row into the sample
// layout of the file, compresses it (none, Modified Huffman, Group 3, Group 4,
// LZW with or without horizontal differencing, PackBits, Deflate) and adds the
// strip tags to the page's directory writer. The two JPEG forms write the
// whole image as one JPEG stream.
#pragma once

#include "imaging/container/palette_quantizer.h"
#include "imaging/settings/format_options.h"
#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParams;
class TIETIFFIFDWriter;
struct TProgressRec;

// The decisions of the TIFF writer for one page, handed to the strip writer.
class TTIFFWriterContext {
 public:
  TTIFFWriterContext();
  ~TTIFFWriterContext();
  TTIFFWriterContext(const TTIFFWriterContext&) = delete;
  TTIFFWriterContext& operator=(const TTIFFWriterContext&) = delete;

  int32_t Compression = 1;  // the Compression tag: 1, 2, 3, 4, 5, 6, 7, 32773 or 32946
  int32_t T4Options = 0;    // 1: two-dimensional Group 3
  int32_t FillOrder = 1;    // TIFF_FillOrder
  TIOTIFFPhotometInterpret Photomet = ioTIFF_RGB;
  int32_t Predictor = 0;  // 2: horizontal differencing, else 1
  // The palette of one-sample images; owned. Palette holds its colours.
  std::unique_ptr<TIEMedianCutQuantizer> qt;
  std::vector<TRGB> Palette;
  int32_t BitsPerSample = 8;  // per sample of the file
  int32_t jpegquality = 80;
  TIOJPEGColorspace jpegcolorspace = ioJPEG_YCbCr;
  TIOParams* RefParams = nullptr;  // the caller's record, borrowed
  bool hasalpha = false;           // set while writing: an alpha sample follows the colours
};

// Writes the image data of Bitmap as strips and adds 278 RowsPerStrip, 273
// StripOffsets and 279 StripByteCounts to Writer. Every write is guarded: a
// short write sets the abort flag; rows stop once it is set, and the strips
// completed so far are still described. Offsets beyond 32 bits raise
// EIEException "DWord out of range". ieCIELab and ie32RGB bitmaps must be
// converted by the caller.
void WriteTIFFImageData(TStream* Stream, TIEBitmap* Bitmap, TIETIFFIFDWriter* Writer, TTIFFWriterContext& Context,
                        TProgressRec& Progress);

// The old-style JPEG form (compression 6): the JPEG stream, then the tags
// 514, 513, 278, 279, 273 (at the stream's start-of-scan marker), 512 and 530.
void WriteTIFFOldJPEG(TStream* Stream, TIEBitmap* Bitmap, TIETIFFIFDWriter* Writer, TTIFFWriterContext& Context,
                      TProgressRec& Progress);

// Strips of an image of Height rows whose bitmap rows are RowLen bytes long:
// one for Deflate (32946), StripCount when it is above 0, else about 512 KiB
// of bitmap rows each. Returns the number of strips and their rows (the last
// may be shorter).
int32_t TIFFPlanStrips(int64_t RowLen, int32_t Height, int32_t Compression, int32_t StripCount,
                       int32_t& RowsPerStrip);

// Whether the bitmap has an alpha channel that is not entirely opaque.
bool TIFFHasTransparency(TIEBitmap* Bitmap);

// Appends the PackBits coding of one row to Out: runs of 4 to 128 equal bytes
// as (1 - length, byte), everything else as literals of up to 128 bytes.
void TIFFPackBitsRow(const uint8_t* Row, int64_t Count, std::vector<uint8_t>& Out);
