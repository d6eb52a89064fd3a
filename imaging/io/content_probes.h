// The content probe of SVG drawings, at its key in the SVG record (which
// stands in the document layer, above detection); the probes of single
// formats that callers ask directly. Every other format's probe stands in
// its record, beside its codec; the pieces they are made of are in
// imaging/metadata/format_record_parts.h.
#pragma once

#include "imaging/metadata/format_record_parts.h"

class TStream;

// "<svg", in this case, within the first bytes.
TIOFileType IESVGContentProbe(const TIEProbeInput& In);

// Own probes; the position is restored.
// "RIFF" at 0 and "AVI " at 8.
bool IEIsAVIStream(TStream* Stream);
// "RIFF" at 0 and "WEBP" at 8.
bool IEIsWebPStream(TStream* Stream);
// "<svg", in this case, within the first 500 bytes.
bool IEIsSVGStream(TStream* Stream);
// A camera raw header (TIFF-like or the maker's own) in the first 16 bytes;
// false for a stream of 16 bytes or less.
bool IEIsCameraRawHeader(TStream* Stream);
