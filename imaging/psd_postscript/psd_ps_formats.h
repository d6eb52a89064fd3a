// The records of Photoshop documents and of PostScript, and the page
// bitmap rule the page documents share.
#pragma once

#include "imaging/metadata/format_registry.h"

TIEFormatHandler IEPSDFormat();
TIEFormatHandler IEPSFormat();

// A PostScript document on Stream (readable and seekable: each page counts
// itself in the header); Finish writes the trailer.
std::unique_ptr<TIEPageDocument> IEBeginPSDocument(TStream* Stream, TIOParams* Params, int32_t Pages);
// Bitmap itself when the PDF and PostScript writers take its pixel format,
// else Copy holding it converted to ie24RGB.
TIEBitmap* IEDocumentPageBitmap(TIEBitmap* Bitmap, TIEBitmap& Copy);
