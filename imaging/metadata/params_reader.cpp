// The parameters-only reads of the parameter record, through the reader the
// start-up installs (params_reader.h).
#include "imaging/metadata/params_reader.h"

#include <atomic>

#include "imaging/metadata/io_params.h"

namespace {

// Written only by the start-up and shut-down; read from any thread.
std::atomic<TIEParamsReader*> gParamsReader{nullptr};

TIEParamsReader& Reader() {
  TIEParamsReader* reader = gParamsReader.load(std::memory_order_acquire);
  if (!reader) throw EIEException("Image file input and output is not available");
  return *reader;
}

}  // namespace

void IESetParamsReader(TIEParamsReader* Reader) { gParamsReader.store(Reader, std::memory_order_release); }

bool TIOParams::Read(const String& FileName, TIOFileType Format) { return Reader().ReadFile(*this, FileName, Format); }

bool TIOParams::Read(const String& FileName, bool bUseExtension) {
  return Reader().ReadFileByExtension(*this, FileName, bUseExtension);
}

bool TIOParams::Read(TStream* Stream, TIOFileType Format) { return Reader().ReadStream(*this, Stream, Format); }

bool TIOParams::Read(const void* Buffer, int32_t BufferSize, TIOFileType Format) {
  return Reader().ReadBuffer(*this, Buffer, BufferSize, Format);
}
