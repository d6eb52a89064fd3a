// The PDF documents the front ends write page by page, reached through the
// format registry: built in memory by TIEPDFBuilder, written when the
// document is completed (PostScript, growing on its stream page by page,
// stands with its writer in imaging/psd_postscript).
// A page is taken from a bitmap that is only read: an image in a pixel
// format the writers do not take (anything but ie1g and ie24RGB) is
// converted on a copy, so the image being saved never changes.
#pragma once

#include "imaging/metadata/format_registry.h"
#include "imaging/psd_postscript/psd_ps_formats.h"

#include <memory>

class TIEPDFBuilder;

// A PDF document on Stream: each page holds one image, sized and placed by
// the record's PDF page options; Finish writes the whole document with the
// record's document information.
std::unique_ptr<TIEPageDocument> IEBeginPDFDocument(TStream* Stream, TIOParams* Params, int32_t Pages);
// The builder of a PDF document begun by IEBeginPDFDocument, for pages of
// another kind (a view's layers); null for any other document.
TIEPDFBuilder* IEPageDocumentPDFBuilder(TIEPageDocument& Document);

// A one-page PDF document of Bitmap.
void IEWritePDFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);


// Saves the builder's document on Stream with the record's information.
void IESavePDFBuilder(TIEPDFBuilder& Builder, TStream* Stream, TIOParams* Params);
