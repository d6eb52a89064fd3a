// The layers of an edited image on a PDF page: the page mapping that places
// image pixels on the page, each layer drawn by its kind (pictures as image
// objects, shapes, lines, polylines and angles as paths, texts as frames
// and text), and a document of one page holding them. The layers are only
// read: a turned polyline is turned on a copy of its points.
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIELayer;
class TIELayerOwner;
class TIEPDFBuilder;
class TIOParams;
class TStream;

// Where image pixels land on the page: (Margin + Scale x (x + OffsetX),
// Margin + Scale x (y + OffsetY)); lengths are multiplied by Scale.
struct TIEPDFLayerMapping {
  double Scale = 1;
  int32_t Margin = 0, OffsetX = 0, OffsetY = 0;
  double X(double V) const { return Margin + Scale * (V + OffsetX); }
  double Y(double V) const { return Margin + Scale * (V + OffsetY); }
};

// The mapping of View's layers onto the paper of Params (PDF_PaperWidth and
// PDF_PaperHeight, 0 or less: the layers' own size; PDF_PageMargin).
TIEPDFLayerMapping IEGetPDFMapping(const TIELayerOwner& View, const TIOParams& Params);

// Draws Layer on the builder's current page; false when the layer has
// nothing the page can show (an angle without its three points).
bool IELayerAddToPDF(TIELayer& Layer, TIEPDFBuilder& Dest, const TIEPDFLayerMapping& Mapping, TIOParams& Params,
                     TProgressRec& Progress);

// Adds a page sized by Params (0 or less: from layer 0 and the margin) and
// draws the visible layers of View on it, masks left out and a blank layer 0
// too; returns the page index. Progress goes from 0 towards 100 by layer.
int32_t IEAddPageWithLayers(TIEPDFBuilder& Dest, TIELayerOwner& View, TIOParams& Params, TProgressRec& Progress,
                            int32_t InsertIndex = -1);

// A one-page PDF document of View's layers with Params' document
// information: to Stream when given, else safely into FileName.
void IEWriteLayersPDF(const String& FileName, TStream* Stream, TIELayerOwner& View, TIOParams& Params,
                      TProgressRec& Progress);
