#include "imaging/container/zlib_stream.h"

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/streams.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {
constexpr int64_t kZlibChunk = 65536;
}

void IEZlibDeflate(const uint8_t* Data, int64_t Size, TStream* Dest, const TIEZlibMessages& Messages) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EIEException(Messages.CompressorStart);
  std::vector<uint8_t> out(static_cast<size_t>(kZlibChunk));
  int rc = Z_OK;
  int64_t left = std::max<int64_t>(0, Size);
  const uint8_t* next = Data;
  try {
    do {
      // zlib counts input in 32 bits: feed it in chunks.
      if (z.avail_in == 0 && left > 0) {
        const int64_t chunk = std::min<int64_t>(left, 1 << 30);
        z.next_in = const_cast<uint8_t*>(next);
        z.avail_in = uInt(chunk);
        next += chunk;
        left -= chunk;
      }
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      rc = deflate(&z, left > 0 ? Z_NO_FLUSH : Z_FINISH);
      if (rc == Z_STREAM_ERROR) break;
      Dest->WriteBuffer(out.data(), int64_t(out.size() - z.avail_out));
    } while (rc != Z_STREAM_END);
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw EIEException(Messages.CompressFailed);
}

void IEZlibInflate(TStream* Source, TMemoryStream& Dest, uint64_t Limit, const TIEZlibMessages& Messages,
                   bool RawDeflate) {
  z_stream z{};
  if (inflateInit2(&z, RawDeflate ? -15 : 15) != Z_OK) throw EIEException(Messages.DecompressorStart);
  std::vector<uint8_t> in(static_cast<size_t>(kZlibChunk)), out(static_cast<size_t>(kZlibChunk));
  int rc = Z_OK;
  uint64_t total = 0;
  const char* why = nullptr;
  try {
    while (rc != Z_STREAM_END && !why) {
      const int64_t got = Source->Read(in.data(), kZlibChunk);
      if (got <= 0) {
        why = Messages.EndsEarly;
        break;
      }
      z.next_in = in.data();
      z.avail_in = uInt(got);
      while (z.avail_in > 0 && rc != Z_STREAM_END) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
          why = Messages.Damaged;
          break;
        }
        const uint64_t n = out.size() - z.avail_out;
        total += n;
        if (total > Limit) {
          why = Messages.TooLarge;
          break;
        }
        Dest.WriteBuffer(out.data(), int64_t(n));
        if (rc == Z_BUF_ERROR && n == 0) break;
      }
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
  if (why) throw EIEException(why);
  Dest.SetPosition(0);
}
