// Layer files (file type 26): the layers document as a file the I/O
// component loads and saves. With a view attached to the component the
// file's layers become the view's (or join them); without one they are
// flattened into the component's image. Saving writes the view's layers, or
// the component's image as the one layer of the file. The record reaches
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

// The record of file type 26.
TIEFormatHandler IELayerFileFormat();

// Record with the writers of the attached view's layers a document format
// takes (TIEFormatHandler::WriteViewLayers, AddViewLayersPage): SVG takes
// any image view's layers, PDF a view of more than one layer (one layer is
// the image page), also as a page of a PDF document in progress. Other
// records come back as they were.
TIEFormatHandler IEWithViewLayers(TIEFormatHandler Record);
