// JPEG writer: encodes a TIEBitmap as a baseline or progressive JPEG into a
// stream with the quality, colour space, chroma subsampling, DCT method,
// Huffman optimisation, smoothing and resolution of its TIOParams, and writes
// the markers kept in JPEG_MarkerList plus the ICC profile in APP2 chunks.
#pragma once

#include "imaging/pixel/progress.h"

class TStream;
class TIEBitmap;
class TIOParams;

// Writes a complete JPEG (from the start-of-image marker) at the stream's
// position. An empty container, the engine ieenNone (or ieenWIC, which has no
// coder here) and cancellation set the abort flag of Progress and return
// (after a cancellation the stream holds an unfinished JPEG). Library errors
// (a short write, a marker longer than 65533 bytes) set the abort flag too
// and raise EIEException after the clean-up. The caller's bitmap is
// unchanged (an alpha channel is merged over white and put back afterwards).
// JPEG_MarkerList is sorted, and its APP2 chunks are rebuilt from
// InputICCProfile when that profile holds data not yet applied to the pixels.
void SaveJPEGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress);

// The format registry's write function for JPEG (file type 3).
void IEWriteJpegStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress);
