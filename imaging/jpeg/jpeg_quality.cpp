// JPEG quality estimate: the quantisation tables against Annex K.
#include "imaging/jpeg/jpeg_quality.h"

#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <cmath>

namespace {

// ITU-T T.81 Annex K tables K.1 (luminance) and K.2 (chrominance), in
// zigzag order as a DQT segment stores them.
constexpr uint16_t kLuminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                     26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                     56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                     95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
constexpr uint16_t kChrominance[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

bool ReadByte(TStream* S, uint8_t& B) { return S->Read(&B, 1) == 1; }

bool ReadWord(TStream* S, uint16_t& W) {
  uint8_t b[2];
  if (S->Read(b, 2) != 2) return false;
  W = TByteReader(b, 2, false).BE16At(0);
  return true;
}

int32_t Estimate(const uint16_t* Values, const uint16_t* Reference) {
  double sum = 0;
  bool allOne = true;
  for (int i = 0; i < 64; i++) {
    sum += double(Values[i]) * 100.0 / double(Reference[i]);
    allOne = allOne && Values[i] == 1;
  }
  if (allOne) return 100;
  const double mean = sum / 64.0;
  const double q = mean <= 100.0 ? (200.0 - mean) / 2.0 : 5000.0 / mean;
  return int32_t(std::nearbyint(q));
}

}  // namespace

int32_t IEReadJpegQuantTables(TStream* Stream, std::vector<int32_t>& Qualities) {
  Qualities.clear();
  if (Stream == nullptr) return 0;
  uint8_t b = 0;
  while (ReadByte(Stream, b)) {
    if (b != 0xFF) continue;
    uint8_t code = 0;
    if (!ReadByte(Stream, code)) break;
    if (code <= 0xBF || (code >= 0xD0 && code <= 0xD8) || code == 0xFF) continue;
    if (code == 0xD9) break;
    uint16_t length = 0;
    if (!ReadWord(Stream, length)) break;
    if (code != 0xDB) {
      if (length > 2) Stream->Seek(int64_t(length) - 2, soCurrent);
      continue;
    }
    int32_t remaining = int32_t(length) - 2;
    while (remaining > 0) {
      uint8_t pq = 0;
      if (!ReadByte(Stream, pq)) return int32_t(Qualities.size());
      remaining -= 1;
      const int id = pq & 0x0F;
      const bool wide = (pq >> 4) != 0;
      uint16_t values[64];
      for (uint16_t& v : values) {
        if (wide) {
          if (!ReadWord(Stream, v)) return int32_t(Qualities.size());
          remaining -= 2;
        } else {
          uint8_t v8 = 0;
          if (!ReadByte(Stream, v8)) return int32_t(Qualities.size());
          v = v8;
          remaining -= 1;
        }
      }
      if (id == 0 || id == 1) {
        Qualities.push_back(Estimate(values, id == 0 ? kLuminance : kChrominance));
        if (int32_t(Qualities.size()) == kIEMaxQuantEstimates) return kIEMaxQuantEstimates;
      }
    }
    break;  // only the first quantisation segment counts
  }
  return int32_t(Qualities.size());
}

int32_t IEEstimateJpegStreamQuality(TStream* Stream) {
  std::vector<int32_t> q;
  const int32_t n = IEReadJpegQuantTables(Stream, q);
  int64_t sum = 0;
  for (int32_t i = 0; i < n; i++) sum += q[size_t(i)];
  if (n == 0 || sum == 0) return -1;
  return int32_t(sum / n);
}

int32_t IEEstimateJpegFileQuality(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return IEEstimateJpegStreamQuality(&stream);
}
