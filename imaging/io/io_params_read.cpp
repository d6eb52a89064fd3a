// The parameter record's road into the I/O component: its parameters-only
// reads (TIOParams::Read), which run through a short-lived TVazuzAdIO, and
// the calls the record makes into an owning component.
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"

namespace {

// Copies Params into a fresh component, lets Read fill the component's
// record and copies it back: the loading options already in Params steer
// the read. The component is freed also when Read raises.
template <class ReadFn>
bool ReadThroughComponent(TIOParams& Params, ReadFn Read) {
  TVazuzAdIO io(nullptr);
  io.Params()->Assign(&Params);
  const bool result = Read(io);
  Params.Assign(io.Params());
  return result;
}

}  // namespace

bool TIOParams::Read(const String& FileName, TIOFileType Format) {
  return ReadThroughComponent(*this, [&](TVazuzAdIO& io) { return io.ParamsFromFile(FileName, Format); });
}

bool TIOParams::Read(const String& FileName, bool bUseExtension) {
  return ReadThroughComponent(*this, [&](TVazuzAdIO& io) { return io.ParamsFromFile(FileName, bUseExtension); });
}

bool TIOParams::Read(TStream* Stream, TIOFileType Format) {
  return ReadThroughComponent(*this, [&](TVazuzAdIO& io) { return io.ParamsFromStream(Stream, Format); });
}

bool TIOParams::Read(const void* Buffer, int32_t BufferSize, TIOFileType Format) {
  return ReadThroughComponent(*this,
                              [&](TVazuzAdIO& io) { return io.ParamsFromBuffer(Buffer, BufferSize, Format); });
}

