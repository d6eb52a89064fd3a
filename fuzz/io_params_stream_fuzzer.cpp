// The parameter record's stream reader on arbitrary bytes, magic check on.
// A stream that is not a parameter stream must end in EIEException, a short
// or lying one in EReadError; the record must then be as it was. A stream
// read whole must be written, read and written again to the same bytes.
// The EXIF block inside the stream is a TIFF of its own with its own target
// (exif_block); here it is left out, so the round trip checks this layout.
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/io_params_stream.h"

#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Saved(TIOParams& Params) {
  TMemoryStream out;
  Params.SaveToStream(&out);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool withoutExifBlock = (IESetIOParamsTIFFBlockHooks({}), true);
  (void)withoutExifBlock;
  TIOParams params;
  const std::vector<uint8_t> untouched = Saved(params);
  TReadOnlyMemoryStream in(Data, int64_t(Size));
  try {
    params.LoadFromStream(&in, true);
  } catch (const EIEException&) {
    if (Saved(params) != untouched) __builtin_trap();
    return 0;
  } catch (const EReadError&) {
    if (Saved(params) != untouched) __builtin_trap();
    return 0;
  }
  if (in.Position() > int64_t(Size)) __builtin_trap();

  const std::vector<uint8_t> first = Saved(params);
  TReadOnlyMemoryStream again(first.data(), int64_t(first.size()));
  TIOParams reloaded;
  reloaded.LoadFromStream(&again, true);  // any exception here is a finding
  if (again.Position() != again.Size()) __builtin_trap();
  if (Saved(reloaded) != first) __builtin_trap();
  return 0;
}
