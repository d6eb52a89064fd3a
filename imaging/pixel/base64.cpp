// Base64 from stream to stream. Both directions read their source through a
// small buffer instead of one virtual Read per byte, and give back what they
// did not use, so the source ends exactly after the last byte consumed.
#include "imaging/pixel/base64.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotBase64 = 255;
constexpr char kMarker[] = "base64,";
constexpr int64_t kMarkerLength = 7;
// The marker of a data URI must begin within this many bytes of the start.
constexpr int64_t kMarkerSearchSpan = 60;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto& v : table) v = kNotBase64;
  for (int k = 0; k < 64; ++k) table[uint8_t(kAlphabet[k])] = uint8_t(k);
  table[uint8_t('=')] = 0;
  return table;
}
constexpr std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();

// Reads a stream through a buffer, at most Limit bytes (-1: no limit).
class BufferedReader {
 public:
  BufferedReader(TStream* Stream, int64_t Limit) : fStream(Stream), fLimit(Limit) {}

  bool Next(uint8_t& b) {
    if (fPos == fLen && !Fill()) return false;
    b = fBuf[fPos++];
    return true;
  }
  // True when the limit is used up and nothing is left in the buffer.
  bool Exhausted() const { return fPos == fLen && (fEnd || fLimit == 0); }
  // Seeks the stream back over the buffered bytes that were not consumed.
  void GiveBack() {
    if (fLen > fPos) fStream->Seek(-int64_t(fLen - fPos), soCurrent);
    fPos = fLen;
  }

 private:
  bool Fill() {
    if (fEnd) return false;
    int64_t want = int64_t(sizeof fBuf);
    if (fLimit >= 0) want = std::min(want, fLimit);
    int64_t got = want > 0 ? fStream->Read(fBuf, want) : 0;
    if (got <= 0) {
      fEnd = true;
      return false;
    }
    if (fLimit >= 0) fLimit -= got;
    fPos = 0;
    fLen = size_t(got);
    return true;
  }

  TStream* fStream;
  int64_t fLimit;
  uint8_t fBuf[4096];
  size_t fPos = 0;
  size_t fLen = 0;
  bool fEnd = false;
};

// Collects output and hands it to the stream in blocks; WriteBuffer raises
// when the stream takes less, so no failure passes unseen.
class BufferedWriter {
 public:
  explicit BufferedWriter(TStream* Stream) : fStream(Stream) {}
  void Put(uint8_t b) {
    if (fLen == sizeof fBuf) Flush();
    fBuf[fLen++] = b;
  }
  void Flush() {
    if (fLen) fStream->WriteBuffer(fBuf, int64_t(fLen));
    fLen = 0;
  }

 private:
  TStream* fStream;
  uint8_t fBuf[4096];
  size_t fLen = 0;
};

// Where decoding starts in a stream read from position 0: right after a
// "base64," marker that begins within the first bytes, else at 0.
int64_t DecodeStartOffset(TStream* Source) {
  uint8_t head[kMarkerSearchSpan + kMarkerLength - 1];
  int64_t got = Source->Read(head, int64_t(sizeof head));
  for (int64_t off = 0; off < kMarkerSearchSpan && off + kMarkerLength <= got; ++off) {
    if (std::memcmp(head + off, kMarker, size_t(kMarkerLength)) == 0) return off + kMarkerLength;
  }
  return 0;
}

}  // namespace

void Base64EncodeStream(TStream* Source, TStream* Dest, int32_t LineLength) {
  const int64_t size = Source->Size();
  const int64_t start = Source->Position();
  if (start >= size) return;
  BufferedReader in(Source, size - start);
  BufferedWriter out(Dest);
  const double groupsPerLine = LineLength / 4.0;
  bool more = true;
  while (more) {
    int64_t groups = 0;
    for (;;) {
      uint8_t b[3] = {0, 0, 0};
      int n = 0;
      while (n < 3 && in.Next(b[n])) ++n;
      if (n == 0) {
        more = false;
        break;
      }
      out.Put(uint8_t(kAlphabet[b[0] >> 2]));
      out.Put(uint8_t(kAlphabet[((b[0] & 0x03) << 4) | (b[1] >> 4)]));
      out.Put(n < 2 ? uint8_t('=') : uint8_t(kAlphabet[((b[1] & 0x0F) << 2) | (b[2] >> 6)]));
      out.Put(n < 3 ? uint8_t('=') : uint8_t(kAlphabet[b[2] & 0x3F]));
      ++groups;
      if (n < 3 || in.Exhausted()) {
        more = false;
        break;
      }
      if (double(groups) >= groupsPerLine) break;
    }
    if (groups > 0) {
      out.Put('\r');
      out.Put('\n');
    }
  }
  out.Flush();
}

void Base64DecodeStream(TStream* Source, TMemoryStream* Dest) {
  if (Source->Position() == 0) Source->Seek(DecodeStartOffset(Source), soBeginning);
  BufferedReader in(Source, -1);
  BufferedWriter out(Dest);
  for (;;) {
    uint8_t c[4];
    int k = 0;
    while (k < 4) {
      uint8_t b;
      if (!in.Next(b)) {
        // The text ended inside a group: what was collected is dropped.
        out.Flush();
        return;
      }
      if (kDecodeTable[b] != kNotBase64) c[k++] = b;
    }
    const uint32_t v = (uint32_t(kDecodeTable[c[0]]) << 18) | (uint32_t(kDecodeTable[c[1]]) << 12) |
                       (uint32_t(kDecodeTable[c[2]]) << 6) | uint32_t(kDecodeTable[c[3]]);
    const int padding = (c[2] == '=') + (c[3] == '=');
    out.Put(uint8_t(v >> 16));
    if (padding < 2) out.Put(uint8_t(v >> 8));
    if (padding < 1) out.Put(uint8_t(v));
    if (padding > 0) break;
  }
  // A padded group ends the text: leave the source right after it.
  in.GiveBack();
  out.Flush();
}
