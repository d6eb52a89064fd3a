// Format detection and the parameters-only road over arbitrary bytes, from
// the start and from a later position: detection must set the position back
// and never raise; the PDF page scan and the camera raw header test must not
// read past the bytes; the parameters read ends in a result, the abort flag
// or the library's exception; the XMP rewrite of a JPEG either refuses the
// bytes or writes a JPEG that starts as one.
#include "fuzz/fuzz_support.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/io/format_detection.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/xmp_app1.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

void Detect(const uint8_t* data, size_t size, int64_t Start) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  stream.SetPosition(Start);
  IEDetectStreamFileType(&stream);
  if (stream.Position() != Start) __builtin_trap();
  IEIsCameraRawHeader(&stream);
  IEIsSVGStream(&stream);
  if (IEGetPDFPageCount(&stream, String()) < 0) __builtin_trap();
  if (stream.Position() != Start) __builtin_trap();
}

void ParamsOnly(const uint8_t* data, size_t size) {
  TVazuzAdIO io;
  try {
    io.ParamsFromBuffer(data, int32_t(size));
  } catch (const std::exception&) {
    // A refused stream may raise the library's or the stream's exception.
  }
}

void XmpRewrite(const uint8_t* data, size_t size) {
  TVazuzAdIO io;
  io.Params()->SetXMP_Info("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
  TReadOnlyMemoryStream in(data, int64_t(size));
  TMemoryStream out;
  if (io.InjectJpegXMP(&in, &out)) {
    if (out.Size() < 4 || out.Memory()[0] != 0xFF || out.Memory()[1] != 0xD8) __builtin_trap();
  } else if (out.Size() != 0) {
    __builtin_trap();
  }
  IEFindXMPPacket(data, int64_t(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  if (size > (1u << 24)) return 0;
  Detect(data, size, 0);
  if (size > 3) Detect(data, size, 3);
  ParamsOnly(data, size);
  XmpRewrite(data, size);
  return 0;
}
