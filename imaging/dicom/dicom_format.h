// The record of DICOM files, and the signature test other probes ask too.
#pragma once

#include "imaging/metadata/format_registry.h"

class TStream;

TIEFormatHandler IEDICOMFormat();
// "DICM" 128 bytes in (after the preamble), or a data set stored without
// them that starts with two elements of the file meta or identifying group.
// Reads from the stream's position, which moves.
bool IEIsDicomSignature(TStream* Stream);
