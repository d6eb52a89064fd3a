// The single-image front end's load and save steps of each built-in format:
// the format's file or stream member of TVazuzAdIO, chosen by whether the
// load or save has a stream. The codec table hands each to the format registry in the
// format's handler, with its codec when the library has one; a step alone
// does not make a format readable.
#pragma once

#include "imaging/metadata/format_registry.h"

#include <vector>

// The codes that have a load or a save step.
std::vector<TIOFileType> IEFrontEndStepCodes();
// The steps of the code; empty for a code without a member of its own.
TIEFrontEndLoadStep IEFrontEndLoadStep(TIOFileType FileType);
TIEFrontEndSaveStep IEFrontEndSaveStep(TIOFileType FileType);
