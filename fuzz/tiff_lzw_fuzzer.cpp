// TIFF LZW strips come straight from files: hostile codes must end in a
// corrupt-strip result or a partial row, never an overread, a hang or a
// table that refers to undefined codes. Rows that decode are encoded again
// and must decode back to themselves.
//
// Input: byte 0 bit 0 selects FillOrder 2; bytes 1-2 the row length
// (little-endian, 1 to 4096); byte 3 the rows less one; the rest is the
// strip.
#include "imaging/tiff/tiff_lzw.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> DecodeStrip(const std::vector<uint8_t>& strip, int32_t rows, int32_t rowBytes, int32_t fillOrder) {
  TIELZWDecoderState state;
  std::vector<uint8_t> all;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* row = DecodeTIFFLZW(strip.data(), int64_t(strip.size()), rows, rowBytes, state, fillOrder);
    if (row == nullptr) break;
    all.insert(all.end(), row, row + rowBytes);
  }
  DecodeTIFFLZW(nullptr, 0, 0, 0, state, fillOrder);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t fillOrder = (data[0] & 1) ? 2 : 1;
  const int32_t rowBytes = 1 + int32_t((data[1] | data[2] << 8) % 4096);
  const int32_t rows = int32_t(data[3]) + 1;
  const std::vector<uint8_t> strip(data + 4, data + size);
  const std::vector<uint8_t> decoded = DecodeStrip(strip, rows, rowBytes, fillOrder);
  if (decoded.empty()) return 0;

  TMemoryStream s;
  TIELZWEncoderState encoder;
  bool aborting = false;
  for (size_t i = 0; i < decoded.size(); i += size_t(rowBytes))
    EncodeLZWData(decoded.data() + i, rowBytes, &s, encoder, &aborting);
  EncodeLZWData(nullptr, 0, &s, encoder, &aborting);
  if (aborting || encoder) abort();
  const int32_t decodedRows = int32_t(decoded.size() / size_t(rowBytes));
  if (DecodeStrip(s.Bytes(), decodedRows, rowBytes, 1) != decoded) abort();
  return 0;
}
