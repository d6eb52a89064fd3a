// The records of the document formats this layer writes: PDF (read through
// the multi-frame layer's PDF engine), its plug-in codes, and SVG (read and
// written here).
#pragma once

#include "imaging/metadata/format_registry.h"

TIEFormatHandler IEPDFFormat();
// The PDF readers of outside plug-ins (codes 8196 and 9222) go through the
// library's PDF reading; 9222 writes as PDF does.
TIEFormatHandler IEPlugInPDFFormat(TIOFileType Code);
TIEFormatHandler IESVGFormat();
