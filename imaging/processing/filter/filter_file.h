// User filter files (*.flt): a 3 x 3 kernel and its divisor for the user
// filter page. The file is the bytes 1, 3, 3, then the nine values row by
// row and the divisor, each a 32-bit little-endian signed integer.
#pragma once

#include "imaging/container/image_effect.h"

class TStream;

// Reads a filter file's bytes from the stream's position into Filter; false
// (Filter untouched) for another header or fewer than 43 bytes.
bool IEReadFilterStream(TStream& Stream, TGraphFilter& Filter);
// Reads FileName into Filter; a file that does not begin with 1, 3, 3, or
// ends before the 40 bytes, leaves Filter as it was. EFOpenError when the
// file cannot be opened.
void IELoadFilterFile(TGraphFilter& Filter, const String& FileName);
// Writes Filter to FileName (replaced only once the new file is complete).
// EFCreateError or EWriteError when that fails.
void IESaveFilterFile(const String& FileName, const TGraphFilter& Filter);
