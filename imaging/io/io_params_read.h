// The I/O front end's side of the parameter record's parameters-only reads
// (imaging/metadata/params_reader.h). The start-up installs it.
#pragma once

class TIEParamsReader;

// One for the process, without state of its own.
TIEParamsReader& IEFrontEndParamsReader();
