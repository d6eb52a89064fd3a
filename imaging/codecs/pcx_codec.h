// PCX images (run-length coded or raw; 1-, 4- and 8-bit palette images in
// one plane, 24-bit images in three planes, 16-colour images in four 1-bit
// planes) and DCX page collections (a magic number, a table of page offsets
// ended by 0, then PCX pages).
//
// The reader checks the header against the data before allocating: the
// bytes per line must hold the width's pixels, and the data must be able to
// decode to every line. DCX offsets must lie inside the stream.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;

inline constexpr uint32_t kDCXMagic = 987654321;

// Reads the PCX image that starts at the stream's position and occupies Size
// bytes (the rest of the stream for a file, the page size for a DCX page).
void LoadPCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, int64_t Size, TProgressRec& Progress,
                   bool ParamsOnly);
// LoadPCXStream over the rest of the stream: the registry's reader.
void IEReadPCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
// Writes at the stream's position: 1 bit for BitsPerSample 1, else
// BitsPerSample x SamplesPerPixel (4, 8 or 24) bits.
void SavePCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// True for the DCX magic with every page offset inside the stream; position
// restored.
bool ProbeDCXStream(TStream* Stream);
// Entries of the offset table (the magic is not tested); position restored.
int32_t DCXPageCount(TStream* Stream);
// Reads page ImageIndex (clamped to the pages there are; the parameters take
// the clamped index) and sets ImageCount.
void LoadDCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
// Rewrites the DCX in the stream (an empty stream holds no pages) with the
// image inserted as a page in front of page ImageIndex, or behind the last
// page when the index equals the page count; a larger index adds no page.
// A stream that holds anything but a DCX is left unchanged and fails.
void SaveDCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
