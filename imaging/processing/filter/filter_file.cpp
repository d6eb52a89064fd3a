#include "imaging/processing/filter/filter_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

namespace {

constexpr uint8_t kFilterHeader[3] = {1, 3, 3};
constexpr int kFilterBytes = 40;  // nine values and the divisor

int32_t GetLE32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutLE32(std::vector<uint8_t>& Out, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) Out.push_back(uint8_t(u >> (8 * i)));
}

}  // namespace

bool IEReadFilterStream(TStream& Stream, TGraphFilter& Filter) {
  uint8_t header[3];
  if (Stream.Read(header, 3) != 3 || std::memcmp(header, kFilterHeader, 3) != 0) return false;
  uint8_t body[kFilterBytes];
  // A cut-off file gives no half-read kernel.
  if (Stream.Read(body, kFilterBytes) != kFilterBytes) return false;
  TGraphFilter read;
  for (int i = 0; i < 9; ++i) read.Values[i / 3][i % 3] = GetLE32(body + 4 * i);
  read.Divisor = GetLE32(body + 36);
  Filter = read;
  return true;
}

void IELoadFilterFile(TGraphFilter& Filter, const String& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  IEReadFilterStream(file, Filter);
}

void IESaveFilterFile(const String& FileName, const TGraphFilter& Filter) {
  std::vector<uint8_t> out(kFilterHeader, kFilterHeader + 3);
  for (int i = 0; i < 9; ++i) PutLE32(out, Filter.Values[i / 3][i % 3]);
  PutLE32(out, Filter.Divisor);
  SafeSaveToFileOrRaise(FileName, out.data(), out.size());
}
