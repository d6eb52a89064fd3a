// Hidden data in the lowest bit of each colour sample of a 24-bit image.
//
// The samples run through the rows in the container's order (row 0 first)
// and, within a row, through the pixel bytes in memory order. The block is
// an 8-byte header (four zero bytes, then the count as a little-endian
// 32-bit integer) followed by the data, each byte least significant bit
// first. The count in an image is outside input: a block is taken only
// when the count is not negative and below the number of samples, and a
// text is never longer than the image can carry.
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

int64_t SampleCount(TIEBitmap* Bitmap) { return int64_t(Bitmap->Width()) * Bitmap->Height() * 3; }

// A 0 makes an odd sample even (255 down to 254, others up), a 1 makes an
// even sample odd; a sample that already carries the bit stays.
uint8_t WithLowBit(uint8_t Sample, bool Bit) {
  if ((Sample & 1) == uint8_t(Bit)) return Sample;
  if (Bit) return uint8_t(Sample + 1);
  return Sample == 255 ? uint8_t(254) : uint8_t(Sample + 1);
}

struct THiddenHeader {
  std::array<uint8_t, 8> Bytes{};
  int32_t Count() const {
    return int32_t(uint32_t(Bytes[4]) | uint32_t(Bytes[5]) << 8 | uint32_t(Bytes[6]) << 16 | uint32_t(Bytes[7]) << 24);
  }
  bool Valid(int64_t Samples) const {
    return Bytes[0] == 0 && Bytes[1] == 0 && Bytes[2] == 0 && Bytes[3] == 0 && Count() >= 0 && Count() < Samples;
  }
};

}  // namespace

int32_t TVazuzAdProc::GetHiddenDataSpace() {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return 0;
  const int64_t space = SampleCount(fIEBitmap) / 8 - 8;
  return int32_t(std::min<int64_t>(space, std::numeric_limits<int32_t>::max()));
}

int32_t TVazuzAdProc::WriteHiddenData(const char* data, int32_t count) {
  // Only -1 (the block that reads as none) is a meaningful negative count.
  if (count < -1 || (count > 0 && !data)) return 0;
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return 0;
  if (fAutoUndo)
    SaveUndo(IEGetGlobalSettings()->GetLanguageWord(IEMsg_WriteHiddenData), ieuImage, true, kOpWriteHiddenData);
  THiddenHeader header;
  if (count == -1) header.Bytes.fill(255);
  for (int k = 0; k < 4; ++k) header.Bytes[size_t(4 + k)] = uint8_t(uint32_t(count) >> (8 * k));
  // With count -1 the last header byte stays as the image has it.
  const int64_t total = int64_t(count) + 8;
  auto byteAt = [&](int64_t k) -> uint8_t { return k < 8 ? header.Bytes[size_t(k)] : uint8_t(data[k - 8]); };

  const int32_t w = fIEBitmap->Width(), h = fIEBitmap->Height();
  int64_t sample = 0;
  const int64_t last = total * 8;
  for (int32_t y = 0; y < h && sample < last; ++y) {
    auto* row = static_cast<uint8_t*>(fIEBitmap->GetScanline(y));
    if (!row) break;
    for (int64_t i = 0; i < int64_t(w) * 3 && sample < last; ++i, ++sample)
      row[i] = WithLowBit(row[i], (byteAt(sample / 8) >> (sample % 8)) & 1);
  }
  fIEBitmap->UnmapAllRows();
  Update();
  DoFinishWork();
  return count;
}

int32_t TVazuzAdProc::WriteHiddenText(const AnsiString& text) {
  if (text.size() > size_t(std::numeric_limits<int32_t>::max())) return 0;
  return WriteHiddenData(text.data(), int32_t(text.size()));
}

int32_t TVazuzAdProc::ReadHiddenData(char* data, int32_t maxlen) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return 0;
  // Without a buffer (or with a negative length) nothing may be stored.
  if (!data || maxlen < 0) maxlen = 0;
  const int64_t samples = SampleCount(fIEBitmap);
  THiddenHeader header;
  int64_t read = 0;  // whole bytes read, header included
  uint32_t bits = 0, nbits = 0;
  auto stop = [&] { return maxlen == 0 || read >= int64_t(header.Count()) + 8 || !header.Valid(samples); };

  const int32_t w = fIEBitmap->Width(), h = fIEBitmap->Height();
  bool done = false;
  for (int32_t y = 0; y < h && !done; ++y) {
    const auto* row = static_cast<const uint8_t*>(fIEBitmap->GetScanline(y));
    if (!row) break;
    for (int64_t i = 0; i < int64_t(w) * 3; ++i) {
      bits |= uint32_t(row[i] & 1) << nbits;
      if (++nbits < 8) continue;
      const auto byte = uint8_t(bits);
      bits = nbits = 0;
      if (read < 8) {
        header.Bytes[size_t(read++)] = byte;
        continue;
      }
      if (stop()) {
        done = true;
        break;
      }
      *data++ = char(byte);
      --maxlen;
      ++read;
    }
    // Also at every row's end: a length query (maxlen 0) reads one row.
    if (!done && stop()) done = true;
  }
  fIEBitmap->UnmapAllRows();
  const int32_t result = header.Valid(samples) ? header.Count() : 0;
  DoFinishWork();
  return result;
}

AnsiString TVazuzAdProc::ReadHiddenText() {
  const int32_t n = ReadHiddenData(nullptr, 0);
  if (n <= 0) return AnsiString();
  // No longer than the samples can carry: the count came from the image.
  const int32_t room = std::clamp(GetHiddenDataSpace(), 0, n);
  AnsiString text(size_t(room), '\0');
  if (room > 0) ReadHiddenData(text.data(), room);
  return text;
}

void TVazuzAdProc::ClearHiddenText() {
  const int32_t n = GetHiddenDataSpace();
  // Fewer than 64 samples leave no room even for the header.
  if (n < 0) return;
  const std::vector<char> zeros(size_t(n), '\0');
  WriteHiddenData(zeros.data(), n);
  WriteHiddenData(nullptr, 0);
  DoFinishWork();
}
