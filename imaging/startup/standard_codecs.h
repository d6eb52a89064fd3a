// The formats that are part of the library, handed to the format registry.
#pragma once

// Hands every built-in format's record to the registry with
// IERegisterFormatHandler. The start-up runs it before the registry fills
// its list; a later call (after codecs were withdrawn) hands them over again.
void IERegisterBuiltInCodecs();
