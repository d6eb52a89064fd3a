// Photoshop documents (PSD, version 1) and large documents (PSB, version 2):
// the merged image, the layers with their user masks, and the image
// resources that carry resolution, IPTC, XMP, ICC profile, EXIF and the
// thumbnail.
//
// The reader checks every length, rectangle and count in the file against
// the bytes there are before it reads or allocates, and keeps each layer
// channel in step by its recorded length, whatever the channel holds
// (unknown channel IDs and zip data included); a file that contradicts
// itself fails with a reason (ProgressFail) rather than a guess.
//
// The writer stores layer names both as the classic 8-bit name and as a
// Unicode name block ("luni"), which the reader prefers, so names outside
// the 8-bit code page survive.
#pragma once

#include "imaging/container/ie_layer.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

#include <string>

class TStream;
class TIEBitmap;
class TIOParams;

// True for a 26-byte header with "8BPS", version 1 or 2, 1 to 24 channels,
// depth 1 to 16 or 32 and colour mode 0 to 9; the position is restored.
bool ProbePSDStream(TStream* Stream);

// Reads the document at the stream's position. MergedBitmap may be null (no
// merged image is decoded); Layers may be null (no layers are read). The
// layers appended to Layers belong to the caller. With both null only the
// parameters are read.
void LoadPSDStream(TStream* Stream, TIEBitmap* MergedBitmap, TIOParams* Params, TProgressRec& Progress,
                   bool LoadLayers, TIEDocLayerList* Layers);

// Writes the document at the stream's position, which must be its end.
// Layers may be empty; its image layers are converted and resampled in place.
void SavePSDStream(TStream* Stream, TIOParams* Params, TProgressRec& Progress, TIEBitmap* MergedBitmap,
                   TIEDocLayerList& Layers);

// The blend keys of the layer records ("mul ", "scrn" ...).
TIERenderOperation PSDKeyToBlendMode(const std::string& Key);
std::string BlendModeToPSDKey(TIERenderOperation Mode);

// Composites the visible image layers in list order, by their blend modes,
// opacity and alpha, over a transparent ie24RGB page of Width x Height into
// Bitmap (which gets an alpha channel): the merged image of a document that
// has none of its own. False, with nothing merged, for a page that cannot be
// allocated or is far larger than its layers.
bool PSDMergeLayers(TIEDocLayerList& Layers, TIEBitmap* Bitmap, int32_t Width, int32_t Height);

// The registry's reader and writer: the merged image (the layers merged when
// the document has no real merged image) and the bitmap saved with no layers.
void IEReadPSDStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly);
void IEWritePSDStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
