// Layer files (file type 26): the layers document as a file the I/O
// component loads and saves. With a view attached to the component the
// file's layers become the view's (or join them); without one they are
// flattened into the component's image. Saving writes the view's layers, or
// the component's image as the one layer of the file. The handler reaches
// the front ends through the format registry.
#pragma once

#include "imaging/metadata/format_registry.h"

class TStream;
class TIOParams;
class TIEBitmap;

// The head of a layer file into Params (compression, version, layer count,
// description, the canvas size, one image); with Thumbnail, the stored
// thumbnail into it (left empty when there is none). False, with nothing
// changed, when Stream holds no layer file; EIEException for a damaged head.
// The stream's position is restored.
bool IEReadLayerFileHeader(TStream* Stream, TIOParams* Params, TIEBitmap* Thumbnail);

// The handler of file type 26.
TIEFormatHandler IELayerFileFormatHandler();
