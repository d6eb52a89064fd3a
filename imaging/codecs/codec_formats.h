// The records of the formats whose codecs stand in this folder: what each
// format is, how it is told by content, its reader and writer, and how the
// front ends run them. The start-up hands each to the format registry.
#pragma once

#include "imaging/metadata/format_registry.h"

TIEFormatHandler IEGIFFormat();
TIEFormatHandler IEPCXFormat();
TIEFormatHandler IEDCXFormat();
TIEFormatHandler IEBMPFormat();
TIEFormatHandler IEICOFormat();
TIEFormatHandler IECURFormat();
TIEFormatHandler IEPNGFormat();
TIEFormatHandler IEWMFFormat();
// Enhanced metafiles are named and detected; nothing here draws them.
TIEFormatHandler IEEMFFormat();
TIEFormatHandler IETGAFormat();
TIEFormatHandler IEPXMFormat();
TIEFormatHandler IEWBMPFormat();
TIEFormatHandler IEJP2Format();
TIEFormatHandler IEJ2KFormat();
TIEFormatHandler IEHDPFormat();
TIEFormatHandler IEWebPFormat();

// "Interlaced" for an interlaced image, else nothing: the encoding detail of
// the formats that may store their rows out of order.
String IEInterlacedDetail(bool Interlaced);
