// The multi-frame front end's load and save steps of each built-in format:
// the format's file and stream members of TVazuzAdMIO. The codec table puts
// them into each format's handler; a format without steps is read frame by
// frame through the container's one-frame loading.
#pragma once

#include "imaging/metadata/format_registry.h"

// Puts the code's multi-frame steps (and whether a download of it is read
// from a file) into Handler; a slot the code has no member for stays as it is.
void IEAddMultiFrameSteps(TIOFileType FileType, TIEFormatHandler& Handler);
