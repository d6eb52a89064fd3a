// PackBits segments of run-length DICOM frames.
#include "imaging/dicom/dicom_rle.h"

#include <algorithm>
#include <cstring>

size_t IEDecodeDicomRLESegment(std::span<const uint8_t> Data, std::span<uint8_t> Buffer, size_t& Produced) {
  size_t in = 0, out = 0;
  while (in < Data.size() && out < Buffer.size()) {
    const int8_t n = int8_t(Data[in++]);
    if (n >= 0) {
      // A literal of n + 1 bytes; a literal cut by the end of the data
      // gives what there is.
      const size_t count = std::min({size_t(n) + 1, Data.size() - in, Buffer.size() - out});
      std::memcpy(Buffer.data() + out, Data.data() + in, count);
      in += std::min(size_t(n) + 1, Data.size() - in);
      out += count;
    } else if (n != -128) {
      if (in >= Data.size()) break;
      const uint8_t v = Data[in++];
      const size_t count = std::min(size_t(1 - int(n)), Buffer.size() - out);
      std::memset(Buffer.data() + out, v, count);
      out += count;
    }
  }
  Produced = out;
  return in;
}

void IEPackBitsEncodeRow(std::vector<uint8_t>& Out, const uint8_t* Data, size_t Count) {
  size_t i = 0;
  while (i < Count) {
    // A repeat run of at least three equal bytes.
    size_t run = 1;
    while (i + run < Count && run < 128 && Data[i + run] == Data[i]) ++run;
    if (run >= 3) {
      Out.push_back(uint8_t(int8_t(1 - int(run))));
      Out.push_back(Data[i]);
      i += run;
      continue;
    }
    // A literal up to the next run of three equal bytes, at most 128 long.
    size_t lit = 0;
    while (i + lit < Count && lit < 128) {
      if (i + lit + 2 < Count && Data[i + lit] == Data[i + lit + 1] && Data[i + lit] == Data[i + lit + 2]) break;
      ++lit;
    }
    Out.push_back(uint8_t(lit - 1));
    Out.insert(Out.end(), Data + i, Data + i + lit);
    i += lit;
  }
}
