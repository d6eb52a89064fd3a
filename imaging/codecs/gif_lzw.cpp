// GIF LZW decoding and encoding. The decoder gathers a frame's sub-blocks
// first and then decodes without stream calls; the encoder is the hashing
// LZW of the compress-derived GIF encoders, so its output matches theirs.
#include "imaging/codecs/gif_lzw.h"

#include "imaging/pixel/byte_array.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;
// The gathered LZW bytes stay addressable by a 32-bit count.
constexpr int64_t kMaxGatheredBytes = std::numeric_limits<int32_t>::max() - 4096;

// ---------------------------------------------------------------------------
// Decoder

// Least-significant-bit-first code reader over the gathered bytes. A code
// whose bits are not all there is not read.
class TLsbCodeReader {
 public:
  TLsbCodeReader(const uint8_t* Data, int64_t Size) : fData(Data), fBits(uint64_t(Size) * 8) {}
  void Restart() { fPos = 0; }
  bool HasCode(int Width) const { return fPos + uint64_t(Width) <= fBits; }
  // True while whole unread bytes remain.
  bool HasUnreadBytes() const { return (fPos + 7) / 8 < fBits / 8; }
  bool UsedUp(int Width) const { return !HasCode(Width); }
  // Width is at most 16: the code lies within three bytes, of which only
  // those the code reaches are read.
  unsigned Read(int Width) {
    const uint64_t byte = fPos >> 3;
    const int bit = int(fPos & 7);
    const int64_t last = int64_t((fPos + uint64_t(Width) - 1) >> 3);
    uint32_t window = fData[byte];
    if (int64_t(byte) + 1 <= last) window |= uint32_t(fData[byte + 1]) << 8;
    if (int64_t(byte) + 2 <= last) window |= uint32_t(fData[byte + 2]) << 16;
    fPos += uint64_t(Width);
    return (window >> bit) & ((1u << Width) - 1u);
  }

 private:
  const uint8_t* fData;
  uint64_t fBits;
  uint64_t fPos = 0;
};

// Where decoded bytes go: plain or interlaced row order over the grid.
class TPixelSink {
 public:
  TPixelSink(uint8_t* Dest, int32_t Height, int32_t Width, bool Interlaced)
      : fDest(Dest),
        fHeight(Height),
        fWidth(Width),
        fInterlaced(Interlaced),
        fActive(Dest != nullptr && Height > 0 && Width > 0) {}

  void Put(uint8_t Value) {
    if (!fActive) return;
    if (fRow < fHeight) fDest[int64_t(fRow) * fWidth + fColumn] = Value;
    if (++fColumn < fWidth) return;
    NextRow();
  }

  // Puts Count bytes from the last of Bytes down to the first (a string
  // as the decoder stacks it), a row's part at a time.
  void PutReversed(const uint8_t* Bytes, int Count) {
    if (!fActive) return;
    while (Count > 0) {
      const int n = std::min(Count, fWidth - fColumn);
      if (fRow < fHeight) {
        uint8_t* d = fDest + int64_t(fRow) * fWidth + fColumn;
        for (int i = 0; i < n; ++i) d[i] = Bytes[Count - 1 - i];
      }
      Count -= n;
      fColumn += n;
      if (fColumn == fWidth) NextRow();
    }
  }

 private:
  void NextRow() {
    fColumn = 0;
    if (!fInterlaced) {
      // Rows past the grid are decoded and dropped; stop counting there.
      if (fRow < fHeight) ++fRow;
      return;
    }
    fRow += fStep;
    while (fRow >= fHeight) {
      if (fPass > 0) fStep >>= 1;
      ++fPass;
      fRow = fStep >> 1;
    }
  }

  uint8_t* fDest;
  int32_t fHeight;
  int32_t fWidth;
  bool fInterlaced;
  bool fActive;
  int32_t fRow = 0;
  int32_t fColumn = 0;  // counted from 0 here
  int32_t fPass = 0;
  int32_t fStep = 8;
};

// Gathers the LZW bytes: GIF sub-blocks up to the terminator, or in TIFF
// mode the rest of the stream.
void GatherLZWBytes(TStream* Stream, bool TIFFMode, TIEByteArray& Data) {
  if (TIFFMode) {
    for (;;) {
      const int64_t room = kMaxGatheredBytes - Data.Size();
      if (room <= 0) return;
      const int32_t want = int32_t(std::min<int64_t>(room, 1 << 20));
      if (Data.AppendFromStream(Stream, want) < want) return;
    }
  }
  for (;;) {
    uint8_t length = 0;
    if (Stream->Read(&length, 1) != 1 || length == 0) return;
    if (Data.Size() + int64_t(length) > kMaxGatheredBytes) return;
    if (Data.AppendFromStream(Stream, length) < length) return;
  }
}

enum class TDecodeResult { Done, Failed };

TDecodeResult DecodeGathered(const uint8_t* Bytes, int64_t Size, int MinCodeSize, TPixelSink& Sink) {
  std::array<uint16_t, kMaxCodes> prefix{};
  std::array<uint8_t, kMaxCodes> suffix{};
  std::array<uint8_t, kMaxCodes> stack{};
  int sp = 0;

  const int clear = 1 << MinCodeSize;
  const int endCode = clear + 1;
  int codeSize = MinCodeSize + 1;
  int nextFree = clear + 2;
  int limit = 1 << codeSize;
  int previous = 0;

  TLsbCodeReader reader(Bytes, Size);
  if (Size <= 0 || !reader.HasCode(codeSize)) return TDecodeResult::Done;

  // Pushes the string of a defined code, last byte at the bottom; false when
  // the chain does not end in a literal within the stack.
  auto pushString = [&](int code) -> bool {
    while (code >= clear) {
      if (code == clear || code == endCode || sp >= kMaxCodes) return false;
      stack[size_t(sp++)] = suffix[size_t(code)];
      code = prefix[size_t(code)];
    }
    if (sp >= kMaxCodes) return false;
    stack[size_t(sp++)] = uint8_t(code);
    return true;
  };
  auto firstByteOf = [&](int code) -> int {
    for (int guard = 0; code >= clear && guard < kMaxCodes; ++guard) {
      if (code == clear || code == endCode) return -1;
      code = prefix[size_t(code)];
    }
    return code >= clear ? -1 : (code & 0xFF);
  };
  auto widen = [&] {
    if (nextFree >= limit && codeSize < kMaxCodeSize) {
      limit <<= 1;
      ++codeSize;
    }
  };

  int code = int(reader.Read(codeSize));
  if (code != clear) {
    // Data that starts without a clear code decodes as if it had one.
    reader.Restart();
    code = clear;
  }

  while (code != endCode) {
    if (code == clear) {
      codeSize = MinCodeSize + 1;
      nextFree = clear + 2;
      limit = 1 << codeSize;
      do {
        if (!reader.HasCode(codeSize)) return TDecodeResult::Done;
        code = int(reader.Read(codeSize));
      } while (code == clear);
      if (code == endCode) return reader.HasUnreadBytes() ? TDecodeResult::Failed : TDecodeResult::Done;
      if (code >= nextFree) code = 0;
      previous = code;
      stack[size_t(sp++)] = uint8_t(code);
    } else if (code < nextFree) {
      if (!pushString(code)) return TDecodeResult::Failed;
      // A full table takes no new entries (the encoder deferred its clear
      // code), but the code still becomes the previous one.
      if (nextFree < kMaxCodes) {
        prefix[size_t(nextFree)] = uint16_t(previous);
        suffix[size_t(nextFree)] = stack[size_t(sp - 1)];
        ++nextFree;
        widen();
      }
      previous = code;
    } else if (code == nextFree) {
      const int first = firstByteOf(previous);
      if (first < 0 || nextFree >= kMaxCodes) return TDecodeResult::Failed;
      prefix[size_t(nextFree)] = uint16_t(previous);
      suffix[size_t(nextFree)] = uint8_t(first);
      ++nextFree;
      widen();
      if (!pushString(code)) return TDecodeResult::Failed;
      previous = code;
    } else {
      return TDecodeResult::Failed;
    }
    Sink.PutReversed(stack.data(), sp);
    sp = 0;
    if (reader.UsedUp(codeSize)) return TDecodeResult::Done;
    code = int(reader.Read(codeSize));
  }
  return TDecodeResult::Done;
}

// ---------------------------------------------------------------------------
// Encoder

constexpr int kHashSize = 5003;
constexpr int kBlockSize = 254;

class TGifLzwEncoder {
 public:
  TGifLzwEncoder(TStream* Stream, int InitialSize) : fStream(Stream), fInitialSize(InitialSize) {
    fClear = 1 << InitialSize;
    fEnd = fClear + 1;
    fNextFree = fClear + 2;
    fCodeSize = InitialSize + 1;
    fLargest = (1 << fCodeSize) - 1;
    ClearHash();
  }

  void Start() { Output(fClear); }

  void Add(int c, bool First) {
    if (First) {
      fCurrent = c;
      return;
    }
    const int32_t key = (int32_t(c) << 12) + fCurrent;
    int slot = (c << 4) ^ fCurrent;
    if (fKeys[size_t(slot)] == key) {
      fCurrent = fCodes[size_t(slot)];
      return;
    }
    if (fKeys[size_t(slot)] >= 0) {
      const int displacement = slot == 0 ? 1 : kHashSize - slot;
      do {
        slot -= displacement;
        if (slot < 0) slot += kHashSize;
        if (fKeys[size_t(slot)] == key) {
          fCurrent = fCodes[size_t(slot)];
          return;
        }
      } while (fKeys[size_t(slot)] > 0);
    }
    Output(fCurrent);
    fCurrent = c;
    if (fNextFree < kMaxCodes) {
      fCodes[size_t(slot)] = uint16_t(fNextFree++);
      fKeys[size_t(slot)] = key;
    } else {
      ClearHash();
      fNextFree = fClear + 2;
      fClearFlag = true;
      Output(fClear);
    }
  }

  void Finish(bool AnyPixel) {
    if (AnyPixel) Output(fCurrent);
    Output(fEnd);
  }

 private:
  void ClearHash() { fKeys.fill(-1); }

  void Output(int code) {
    fAccumulator &= (fBits > 0) ? ((uint32_t(1) << fBits) - 1u) : 0u;
    fAccumulator |= uint32_t(code) << fBits;
    fBits += fCodeSize;
    while (fBits >= 8) {
      EmitByte(uint8_t(fAccumulator & 0xFF));
      fAccumulator >>= 8;
      fBits -= 8;
    }
    if (fNextFree > fLargest || fClearFlag) {
      if (fClearFlag) {
        fCodeSize = fInitialSize + 1;
        fLargest = (1 << fCodeSize) - 1;
        fClearFlag = false;
      } else {
        ++fCodeSize;
        fLargest = fCodeSize == kMaxCodeSize ? kMaxCodes : (1 << fCodeSize) - 1;
      }
    }
    if (code == fEnd) {
      if (fBits > 0) EmitByte(uint8_t(fAccumulator & 0xFF));
      fBits = 0;
      FlushBlock();
    }
  }

  void EmitByte(uint8_t b) {
    fBlock[size_t(fBlockLength++)] = b;
    if (fBlockLength >= kBlockSize) FlushBlock();
  }

  void FlushBlock() {
    if (fBlockLength == 0) return;
    const uint8_t length = uint8_t(fBlockLength);
    fStream->WriteBuffer(&length, 1);
    fStream->WriteBuffer(fBlock.data(), fBlockLength);
    fBlockLength = 0;
  }

  TStream* fStream;
  int fInitialSize;
  int fClear = 0;
  int fEnd = 0;
  int fNextFree = 0;
  int fCodeSize = 0;
  int fLargest = 0;
  bool fClearFlag = false;
  int fCurrent = 0;
  uint32_t fAccumulator = 0;
  int fBits = 0;
  std::array<int32_t, kHashSize> fKeys{};
  std::array<uint16_t, kHashSize> fCodes{};
  std::array<uint8_t, kBlockSize> fBlock{};
  int fBlockLength = 0;
};

}  // namespace

void DecodeLZWData(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Dest, bool TIFFMode) {
  if (Stream == nullptr) return;
  const int64_t start = Stream->Position();
  auto putBack = [&] { Stream->Seek(start, soBeginning); };

  int minCodeSize = 8;
  if (!TIFFMode) {
    uint8_t b = 0;
    if (Stream->Read(&b, 1) != 1) {
      putBack();
      return;
    }
    minCodeSize = b;
  }
  if (minCodeSize < 2 || minCodeSize > 9) {
    putBack();
    return;
  }

  TIEByteArray data(4096);
  GatherLZWBytes(Stream, TIFFMode, data);
  TPixelSink sink(Dest, Height, Width, Interlaced);
  if (DecodeGathered(data.Data(), data.Size(), minCodeSize, sink) == TDecodeResult::Failed) putBack();
}

void EncodeGIFLZWData(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Pixels,
                      int32_t BitsPerPixel) {
  const int initial = std::clamp<int32_t>(BitsPerPixel, 2, 8);
  const uint8_t sizeByte = uint8_t(initial);
  Stream->WriteBuffer(&sizeByte, 1);

  const unsigned mask = (1u << initial) - 1u;
  auto encoder = std::make_unique<TGifLzwEncoder>(Stream, initial);
  encoder->Start();
  bool first = true;
  if (Pixels != nullptr && Height > 0 && Width > 0) {
    auto encodeRow = [&](int32_t row) {
      const uint8_t* p = Pixels + int64_t(row) * Width;
      for (int32_t x = 0; x < Width; ++x) {
        encoder->Add(int(p[x] & mask), first);
        first = false;
      }
    };
    if (Interlaced) {
      static constexpr int32_t kStart[4] = {0, 4, 2, 1};
      static constexpr int32_t kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int32_t row = kStart[pass]; row < Height; row += kStep[pass]) encodeRow(row);
    } else {
      for (int32_t row = 0; row < Height; ++row) encodeRow(row);
    }
  }
  encoder->Finish(!first);
  const uint8_t terminator = 0;
  Stream->WriteBuffer(&terminator, 1);
}
