// The TIFF codec's side of the EXIF block code and of the parameter stream:
// the passes the start-up hands down to them.
#pragma once

#include "imaging/exif/exif_tiff_codec.h"

// The reader and writer passes of the EXIF block code.
TIEExifTiffCodec IETIFFExifPasses();

// The parameter stream's EXIF block: Params' tags written alone as a new TIFF
// at the stream's position, and read back from there into a fresh record.
void IESaveParamsTIFFBlock(TStream* Stream, TIOParams* Params, TProgressRec& Progress);
void IELoadParamsTIFFBlock(TStream* Stream, TIOParams* Params, TProgressRec& Progress);
