// CCITT fax decoders take strip bytes straight from TIFF files: hostile bits
// must end in white or truncated rows, never an overread or a hang. Rows
// that decode are encoded again and must decode back to themselves.
//
// Input: byte 0 selects the coding (bits 0-1: Modified Huffman, Group 3
// one-dimensional, Group 3 two-dimensional, Group 4) and the fill order
// (bit 2); bytes 1-2 the row width (little-endian, 1 to 4096); the rest is
// the coded data.
#include "imaging/codecs/ccitt.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kRows = 48;

std::vector<std::vector<uint8_t>> DecodeAll(const uint8_t* data, int32_t len, int32_t width, int coding,
                                            int32_t fillOrder) {
  const size_t rowBytes = (size_t(width) + 7) / 8;
  std::vector<uint8_t> ref(rowBytes, 0xFF);
  std::vector<std::vector<uint8_t>> rows;
  int64_t bitPos = 0;
  for (int32_t y = 0; y < kRows; ++y) {
    std::vector<uint8_t> out(rowBytes);
    switch (coding) {
      case 0: {
        const int32_t used = CCITTDecodeMHRow(out.data(), data, len, width, fillOrder);
        if (used < 0 || used > len) abort();
        data += used;
        len -= used;
        break;
      }
      case 1:
        bitPos = CCITTDecode1DRow(out.data(), data, len, width, bitPos, fillOrder);
        break;
      case 2:
        bitPos = CCITTDecode2DRow(out.data(), data, len, width, ref.data(), bitPos, fillOrder, true);
        break;
      default:
        bitPos = CCITTDecode2DRow(out.data(), data, len, width, ref.data(), bitPos, fillOrder, false);
        break;
    }
    if (bitPos < 0 || bitPos > int64_t(len) * 8) abort();
    rows.push_back(std::move(out));
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool tables = (CCITTInitTables(), true);
  (void)tables;
  if (size < 3) return 0;
  const int coding = data[0] & 3;
  const int32_t fillOrder = (data[0] & 4) ? 2 : 1;
  const int32_t width = 1 + int32_t((data[1] | data[2] << 8) % 4096);
  // The coded bytes in a block of their own size, so an overread shows.
  const std::vector<uint8_t> coded(data + 3, data + size);
  const auto rows = DecodeAll(coded.data(), int32_t(coded.size()), width, coding, fillOrder);

  // Encode the decoded rows (the encoders take 1 = black) and decode again.
  TMemoryStream s;
  bool aborting = false;
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  std::vector<uint8_t> ref;
  for (const auto& decoded : rows) {
    std::vector<uint8_t> row(decoded.size());
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(~decoded[i]);
    switch (coding) {
      case 0:
        CCITTEncodeMHRow(row.data(), width, &s, aborting, fillOrder);
        break;
      case 1:
        CCITTEncode1DRow(row.data(), width, &s, pendingByte, pendingBits, aborting, fillOrder, true);
        break;
      case 2:
        CCITTEncodeG3Line(row.data(), width, &s, pendingByte, pendingBits, ref, aborting, fillOrder);
        break;
      default:
        CCITTEncodeG4Line(row.data(), width, &s, pendingByte, pendingBits, ref, aborting, fillOrder);
        break;
    }
  }
  switch (coding) {
    case 0:
      break;
    case 1:
      CCITTEncode1DRow(nullptr, 0, &s, pendingByte, pendingBits, aborting, fillOrder, true);
      break;
    case 2:
      CCITTEncodeG3Line(nullptr, 0, &s, pendingByte, pendingBits, ref, aborting, fillOrder);
      break;
    default:
      CCITTEncodeG4Line(nullptr, 0, &s, pendingByte, pendingBits, ref, aborting, fillOrder);
      break;
  }
  const std::vector<uint8_t> again(s.Bytes());
  const auto back = DecodeAll(again.data(), int32_t(again.size()), width, coding, fillOrder);
  const uint8_t tail = width % 8 ? uint8_t(0xFFu >> (width % 8)) : 0;
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t i = 0; i < rows[y].size(); ++i) {
      const uint8_t mask = i + 1 == rows[y].size() ? uint8_t(~tail) : 0xFF;
      if ((rows[y][i] & mask) != (back[y][i] & mask)) abort();
    }
  }
  return 0;
}
