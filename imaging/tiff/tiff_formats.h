// The records of TIFF images and of headerless raw bitmaps.
#pragma once

#include "imaging/metadata/format_registry.h"

TIEFormatHandler IETIFFFormat();
TIEFormatHandler IEBMPRAWFormat();
