// The codecs of the built-in formats, handed to the format registry. A codec
// adds its line here when it lands; a format whose codec is missing stays out
// of the registry, so it is never offered for reading or writing.
//
//   IERegisterStandardCodec(ioJPEG, &IEReadJpegStream, &IEWriteJpegStream);
//
// Codecs that depend on an outside library loaded at run time register only
// when it loads (or register here and withdraw with IEUnregisterStandardCodec).
#include "imaging/metadata/format_registry.h"

void IERegisterBuiltInCodecs() {}
