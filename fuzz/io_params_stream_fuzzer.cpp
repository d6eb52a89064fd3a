// The parameter record's stream reader on arbitrary bytes, magic check on.
// A stream that is not a parameter stream must end in EIEException, a short
// or lying one in EReadError; the record must then be as it was. A stream
// read whole must be written, read and written again to the same bytes.
// The EXIF block inside the stream is a TIFF of its own with its own target
// (exif_block); the round trip compares the streams without it, so it checks
// this layout.
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/io_params_stream.h"

#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

uint32_t Get32(const std::vector<uint8_t>& Data, size_t At) {
  return uint32_t(Data[At]) | uint32_t(Data[At + 1]) << 8 | uint32_t(Data[At + 2]) << 16 | uint32_t(Data[At + 3]) << 24;
}

// The record as saved with an empty EXIF block (a count of 0), which the
// reader takes as a stream without one: the block follows the magic, the
// version and the dictionary (a counted UTF-16 text).
std::vector<uint8_t> Saved(TIOParams& Params) {
  TMemoryStream out;
  Params.SaveToStream(&out);
  std::vector<uint8_t> bytes = out.Bytes();
  const size_t dictionary = 4 + 15 + 4;
  const size_t block = dictionary + 4 + 2 * size_t(Get32(bytes, dictionary));
  const size_t end = block + 4 + Get32(bytes, block);
  bytes.erase(bytes.begin() + std::ptrdiff_t(block + 4), bytes.begin() + std::ptrdiff_t(end));
  std::fill(bytes.begin() + std::ptrdiff_t(block), bytes.begin() + std::ptrdiff_t(block + 4), uint8_t(0));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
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
