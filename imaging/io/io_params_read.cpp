// The parameter record's road into the I/O component: its parameters-only
// reads (TIOParams::Read, imaging/metadata/params_reader.h), each run
// through a short-lived TVazuzAdIO.
#include "imaging/io/io_params_read.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/params_reader.h"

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

class TFrontEndParamsReader final : public TIEParamsReader {
 public:
  bool ReadFile(TIOParams& Params, const String& FileName, TIOFileType Format) override {
    return ReadThroughComponent(Params, [&](TVazuzAdIO& io) { return io.ParamsFromFile(FileName, Format); });
  }
  bool ReadFileByExtension(TIOParams& Params, const String& FileName, bool UseExtension) override {
    return ReadThroughComponent(Params, [&](TVazuzAdIO& io) { return io.ParamsFromFile(FileName, UseExtension); });
  }
  bool ReadStream(TIOParams& Params, TStream* Stream, TIOFileType Format) override {
    return ReadThroughComponent(Params, [&](TVazuzAdIO& io) { return io.ParamsFromStream(Stream, Format); });
  }
  bool ReadBuffer(TIOParams& Params, const void* Buffer, int32_t BufferSize, TIOFileType Format) override {
    return ReadThroughComponent(Params,
                                [&](TVazuzAdIO& io) { return io.ParamsFromBuffer(Buffer, BufferSize, Format); });
  }
};

}  // namespace

TIEParamsReader& IEFrontEndParamsReader() {
  static TFrontEndParamsReader reader;
  return reader;
}
