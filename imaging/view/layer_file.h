// Layer files (file type 26): the layers document as a file the I/O
// component loads and saves. With a view attached to the component the
// file's layers become the view's (or join them); without one they are
// flattened into the component's image. Saving writes the view's layers, or
// the component's image as the one layer of the file. The handler reaches
// the front ends through the format registry, as do the SVG and PDF saves
// of the view's layers.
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

// The SVG and PDF handlers' writers of the attached view's layers
// (TIEFormatHandler::WriteViewLayers): SVG takes any image view's layers,
// PDF a view of more than one layer (one layer is the image page).
bool IEWriteViewLayersSVG(TVazuzAdIO& IO, TStream* Stream, TProgressRec& Progress);
bool IEWriteViewLayersPDF(TVazuzAdIO& IO, TStream* Stream, TProgressRec& Progress);
// The PDF handler's page of the attached view's layers (more than one) in a
// PDF document in progress (TIEFormatHandler::AddViewLayersPage).
bool IEAddViewLayersPDFPage(TVazuzAdIO& IO, TIEPageDocument& Document, TProgressRec& Progress);
