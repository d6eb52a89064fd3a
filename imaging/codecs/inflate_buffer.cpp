// Inflate of one in-memory zlib block into a buffer that grows as zlib fills
// it. Damage in the data ends decompression quietly with what was inflated
// so far; only zlib's own misuse and version errors raise.
#include "imaging/codecs/inflate_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace {

[[noreturn]] void RaiseInflateError() { throw EZDecompressionError("Error"); }

// Ends the zlib stream once, whatever path leaves the routine.
class TInflateSession {
 public:
  explicit TInflateSession(z_stream& Stream) : fStream(Stream) {}
  ~TInflateSession() {
    if (fOpen) inflateEnd(&fStream);
  }
  TInflateSession(const TInflateSession&) = delete;
  TInflateSession& operator=(const TInflateSession&) = delete;

  void Open() {
    if (inflateInit(&fStream) < 0) RaiseInflateError();
    fOpen = true;
  }
  void Close() {
    fOpen = false;
    if (inflateEnd(&fStream) < 0) RaiseInflateError();
  }

 private:
  z_stream& fStream;
  bool fOpen = false;
};

}  // namespace

void IEInflateBuffer(const void* InBuf, int32_t InSize, std::vector<uint8_t>& OutBuf, int32_t& OutSize,
                     int32_t OutEstimate) {
  OutBuf.clear();
  OutSize = 0;
  if (InBuf == nullptr || InSize < 0) InSize = 0;

  // The growth step: the input size rounded up to a multiple of 256.
  const int64_t Delta = (int64_t(InSize) + 255) & ~int64_t(255);
  int64_t first = OutEstimate > 0 ? OutEstimate : Delta;
  if (first <= 0) first = 256;  // an empty input still gets room to report its end

  z_stream zs{};
  TInflateSession session(zs);
  try {
    OutBuf.resize(size_t(first));
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(InBuf));
    zs.avail_in = uInt(InSize);
    zs.next_out = OutBuf.data();
    zs.avail_out = uInt(OutBuf.size());
    session.Open();

    for (;;) {
      const int rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END || rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_BUF_ERROR)
        break;
      if (rc < 0) RaiseInflateError();
      // Z_OK: the output is full, or the input is used up without an end.
      if (zs.avail_out != 0) break;
      const int64_t held = int64_t(zs.total_out);
      if (held >= kIEInflateMaxOutput) break;
      const int64_t grow = std::min<int64_t>(Delta > 0 ? Delta : 256, kIEInflateMaxOutput - held);
      // resize() grows the capacity geometrically, so a highly compressed
      // input is not copied once per step.
      OutBuf.resize(size_t(held + grow));
      zs.next_out = OutBuf.data() + held;
      zs.avail_out = uInt(grow);
    }
    session.Close();
  } catch (...) {
    OutBuf.clear();
    OutBuf.shrink_to_fit();
    OutSize = 0;
    throw;
  }
  const int64_t total = std::min<int64_t>(int64_t(zs.total_out), kIEInflateMaxOutput);
  OutBuf.resize(size_t(total));
  OutBuf.shrink_to_fit();
  OutSize = int32_t(total);
}
