// The records of the formats whose codecs stand in this layer: camera raw
// images (camera_raw/), the system decoder's formats, which the library's
// own codecs serve here, and the vector objects files, which no component
// of this system reads.
#pragma once

#include "imaging/metadata/format_registry.h"

TIEFormatHandler IERAWFormat();
TIEFormatHandler IEDDSFormat();
TIEFormatHandler IEHEIFFormat();
TIEFormatHandler IESystemFormat();
// Code 8197, the HEIF writer of the ImageMagick plug-in: saved as HEIF.
TIEFormatHandler IEImageMagickHEIFFormat();
TIEFormatHandler IEIEVFormat();
TIEFormatHandler IEALLFormat();
