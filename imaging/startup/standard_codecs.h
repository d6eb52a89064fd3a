// The codecs that are part of the library, handed to the format registry.
#pragma once

// Registers each built-in codec with IERegisterStandardCodec, and the
// handlers of the formats outside libraries read. The start-up
// runs it before the registry fills its list; a later call (after codecs were
// withdrawn) hands them over again.
void IERegisterBuiltInCodecs();
