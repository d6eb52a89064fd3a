// The parameter record's parameters-only reads (TIOParams::Read) need the
// I/O front end, three layers up, to find and run a reader. The record
// declares what it needs here; the front end implements it and the start-up
// installs it. Until one is installed every read raises EIEException
// "Image file input and output is not available".
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

class TIOParams;
class TStream;

class TIEParamsReader {
 public:
  virtual ~TIEParamsReader() = default;
  // Params steers the read with the loading options it holds and comes back
  // filled with what the reader found; false when nothing could be read.
  virtual bool ReadFile(TIOParams& Params, const String& FileName, TIOFileType Format) = 0;
  virtual bool ReadFileByExtension(TIOParams& Params, const String& FileName, bool UseExtension) = 0;
  virtual bool ReadStream(TIOParams& Params, TStream* Stream, TIOFileType Format) = 0;
  virtual bool ReadBuffer(TIOParams& Params, const void* Buffer, int32_t BufferSize, TIOFileType Format) = 0;
};

// Reader is borrowed and must outlive its use; null takes it away again.
void IESetParamsReader(TIEParamsReader* Reader);
