// Whether a page of a TIFF file carries the vector-object annotation block
// (TIEVazuzAdAnnot) in the private tag the settings name (ObjectsTIFFTag),
// read from the page's directory without decoding the image. The block's
// class stands below the TIFF reader, so its TIFF probes live here.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TStream;

// Page ImageIndex of the TIFF on Stream holds the tag with a block that
// starts with either kind's name. The header is read at the position, the
// offsets count from the stream's start, and the position is restored; a
// stream that is no TIFF, or a page it lacks, gives false. A directory cut
// short gives false or the TIFF reader's EIEException.
bool TIFFContainsVazuzAdAnnot(TStream* Stream, int32_t ImageIndex);
// The same on a file, opened for reading while others may read it too;
// raises the platform's file error when it cannot be opened.
bool TIFFContainsVazuzAdAnnot(const String& FileName, int32_t ImageIndex);
