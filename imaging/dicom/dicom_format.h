// The record of DICOM files, and the signature test other probes ask too.
#pragma once

#include "imaging/metadata/format_registry.h"

class TStream;

TIEFormatHandler IEDICOMFormat();
// "DICM" 128 bytes in (after the preamble); a file without the preamble is
// not recognised by content. Reads from the stream's position, which moves.
bool IEIsDicomSignature(TStream* Stream);
