// GIF LZW decoding and encoding. The decoder gathers a frame's sub-blocks
// first and then decodes without stream calls, copying each code's string
// in one go from where it was first written; the encoder is the hashing
// LZW of the compress-derived GIF encoders, so its output matches theirs.
#include "imaging/codecs/gif_lzw.h"

#include "imaging/codecs/stream_memory.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;
// The largest minimum code size whose first codes still fit the 12-bit
// limit: with 11 the codes start at 12 bits and the table fills from 2050
// without widening (encoders that write it, and readers such as
// ImageMagick's, exist); 12 would need 13-bit codes.
constexpr int kMaxMinCodeSize = kMaxCodeSize - 1;
// The gathered LZW bytes stay addressable by a 32-bit count.
constexpr int64_t kMaxGatheredBytes = std::numeric_limits<int32_t>::max() - 4096;
// Zero bytes after the gathered data, so that a code is read with one
// 8-byte load wherever it starts.
constexpr size_t kReadPadding = 8;
// The largest working buffer a thread keeps between two decodes.
constexpr size_t kKeptScratchBytes = size_t(4) << 20;

// ---------------------------------------------------------------------------
// Decoder

// Least-significant-bit-first code reader over the gathered bytes (followed
// by kReadPadding zero bytes). A code whose bits are not all there is not
// read.
class TLsbCodeReader {
 public:
  TLsbCodeReader(const uint8_t* Data, int64_t Size) : fData(Data), fBits(uint64_t(Size) * 8) {}
  void Restart() { fPos = 0; }
  bool HasCode(int Width) const { return fPos + uint64_t(Width) <= fBits; }
  // True while whole unread bytes remain.
  bool HasUnreadBytes() const { return (fPos + 7) / 8 < fBits / 8; }
  // Width is at most 16: with the bit offset the code lies in the 8 bytes
  // at its first byte.
  unsigned Read(int Width) {
    uint64_t window;
    std::memcpy(&window, fData + (fPos >> 3), sizeof window);
    if constexpr (std::endian::native == std::endian::big) window = __builtin_bswap64(window);
    const unsigned code = unsigned(window >> (fPos & 7)) & ((1u << Width) - 1u);
    fPos += uint64_t(Width);
    return code;
  }

 private:
  const uint8_t* fData;
  uint64_t fBits;
  uint64_t fPos = 0;
};

// Interlaced output past the first Width x Height bytes: the rows start
// again at the top (rows 0, 1, 2.. after the fourth pass).
class TInterlacedSink {
 public:
  TInterlacedSink(uint8_t* Dest, int32_t Height, int32_t Width) : fDest(Dest), fHeight(Height), fWidth(Width) {}

  // The state after Rows whole rows.
  void SkipRows(int64_t Rows) {
    for (int64_t i = 0; i < Rows; ++i) NextRow();
  }
  // Puts Count bytes in their order, a row's part at a time.
  void Put(const uint8_t* Bytes, int Count) {
    while (Count > 0) {
      const int n = std::min(Count, fWidth - fColumn);
      if (fRow < fHeight) std::memcpy(fDest + int64_t(fRow) * fWidth + fColumn, Bytes, size_t(n));
      Bytes += n;
      Count -= n;
      fColumn += n;
      if (fColumn == fWidth) NextRow();
    }
  }

 private:
  void NextRow() {
    fColumn = 0;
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
  int32_t fRow = 0;
  int32_t fColumn = 0;
  int32_t fPass = 0;
  int32_t fStep = 8;
};

// Copies N bytes (N >= 1) from Src to Dst, which starts at or after the end
// of Src's N bytes, a word at a time; writes nothing outside Dst's N bytes.
inline void CopyString(uint8_t* Dst, const uint8_t* Src, size_t N) {
  if (N >= 8) {
    auto copy8 = [](uint8_t* d, const uint8_t* s) {
      uint64_t v;
      std::memcpy(&v, s, 8);
      std::memcpy(d, &v, 8);
    };
    size_t i = 0;
    for (; i + 8 < N; i += 8) copy8(Dst + i, Src + i);
    copy8(Dst + N - 8, Src + N - 8);
  } else if (N >= 4) {
    uint32_t a, b;
    std::memcpy(&a, Src, 4);
    std::memcpy(&b, Src + N - 4, 4);
    std::memcpy(Dst, &a, 4);
    std::memcpy(Dst + N - 4, &b, 4);
  } else {
    const uint8_t a = Src[0], b = Src[N / 2], c = Src[N - 1];
    Dst[0] = a;
    Dst[N / 2] = b;
    Dst[N - 1] = c;
  }
}

// The first Produced bytes of a run in data order, Width a row, into their
// interlaced rows of Dest; a last partial row only as far as it goes.
void ScatterInterlaced(const uint8_t* Run, int64_t Produced, uint8_t* Dest, int32_t Height, int32_t Width) {
  static constexpr int32_t kStart[4] = {0, 4, 2, 1};
  static constexpr int32_t kStep[4] = {8, 8, 4, 2};
  int64_t at = 0;
  for (int pass = 0; pass < 4; ++pass)
    for (int32_t row = kStart[pass]; row < Height; row += kStep[pass], at += Width) {
      if (at >= Produced) return;
      std::memcpy(Dest + int64_t(row) * Width, Run + at, size_t(std::min<int64_t>(Width, Produced - at)));
    }
}

enum class TDecodeResult { Done, Failed };

// Every code's string also as one word: its first seven bytes (the first
// in the low bits, zeros past its end) and in the top byte its length, or
// kLongWord past seven bytes; 0 for the clear and end codes. The words of a
// full table take 32 KiB, which the first-level cache holds: the short
// strings of photographs are written from their word, with no look at the
// larger entries nor a read of the output written just before.
constexpr uint32_t kWordBytes = 7;
constexpr uint64_t kWordOneMore = uint64_t(1) << 56;
constexpr uint64_t kLongWord = uint64_t(0xFF) << 56;

inline uint32_t WordLength(uint64_t Word) { return uint32_t(Word >> 56); }

// Stores a short string's word: all eight bytes where the byte order lets
// them fall in place (the room after the output takes the ones past it).
inline void StoreWord(uint8_t* Dst, uint64_t Word, uint32_t Length) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(Dst, &Word, 8);
  } else {
    for (uint32_t i = 0; i < Length; ++i) Dst[i] = uint8_t(Word >> (8 * i));
  }
}

// Room after the run and after the literals, so that a string of up to 8
// bytes is copied with one 8-byte load and store.
constexpr size_t kCopySlack = 8;

// The decoder. Every code's string is kept as its prefix code and last
// byte, and, while the output is one straight run, also as where it was
// first written and its length, so that it is copied from there in one go;
// a literal's string is its byte in a table of its own. The run is a
// buffer of the decoder's (with room for whole-word copies past its end),
// put into Dest at the end: in plain row order as far as the data went,
// interlaced into its rows. Output past the run is dropped (plain order)
// or, interlaced, starts again at the top of the grid, walking the prefix
// chains.
class TLzwDecoder {
 public:
  // Run: room for Height x Width + kCopySlack bytes (used when Dest is).
  TLzwDecoder(int MinCodeSize, uint8_t* Dest, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Run)
      : fDest(Dest),
        fHeight(Height),
        fWidth(Width),
        fInterlaced(Interlaced),
        fClear(1 << MinCodeSize),
        fMinCodeSize(MinCodeSize) {
    if (Dest != nullptr && Height > 0 && Width > 0) {
      fRunSize = int64_t(Height) * Width;
      fRun = Run;
    }
    for (int c = 0; c < fClear; ++c) {
      fLiterals[size_t(c)] = uint8_t(c);
      fEntries[size_t(c)] = TEntry{&fLiterals[size_t(c)], 1, 0, uint8_t(c), uint8_t(c)};
      fWords[size_t(c)] = uint64_t(uint8_t(c)) | kWordOneMore;
    }
    // The clear and end codes have no string: length 0 marks them.
    fEntries[size_t(fClear)] = fEntries[size_t(fClear) + 1] = TEntry{fLiterals.data(), 0, 0, 0, 0};
    fWords[size_t(fClear)] = fWords[size_t(fClear) + 1] = 0;
  }

  TDecodeResult Decode(const uint8_t* Bytes, int64_t Size) {
    const TDecodeResult r = Codes(Bytes, Size);
    if (fRun && !fSink) {
      if (fInterlaced) {
        // Interlaced output still in its run goes into its rows.
        ScatterInterlaced(fRun, fPos, fDest, fHeight, fWidth);
      } else {
        std::memcpy(fDest, fRun, size_t(std::min(fPos, fRunSize)));
      }
    }
    return r;
  }

  // The pixels of the grid the codes filled, once they are done.
  int64_t Filled() const { return std::min(fPos, fRunSize); }

 private:
  // One code's string: where it is (in the run, or a literal's own byte),
  // its length, prefix code, first and last byte.
  struct TEntry {
    const uint8_t* Src;
    uint16_t Length;
    uint16_t Prefix;
    uint8_t First;
    uint8_t Suffix;
  };

  // Copies a string of N bytes (N >= 1) from Src to Dst, Dst at or after
  // the end of Src's N bytes, both with kCopySlack bytes of room after
  // them: most strings of photographs are 2 to 6 bytes, one word.
  static inline void CopyRun(uint8_t* Dst, const uint8_t* Src, size_t N) {
    uint64_t v;
    std::memcpy(&v, Src, 8);
    std::memcpy(Dst, &v, 8);
    if (N > 8) [[unlikely]]
      CopyString(Dst + 8, Src + 8, N - 8);
  }

  // The code loop. Its state lives in locals: the output is written through
  // byte pointers, which could alias anything the loop kept in members.
  TDecodeResult Codes(const uint8_t* Bytes, int64_t Size) {
    const int clear = fClear, endCode = fClear + 1;
    TLsbCodeReader reader(Bytes, Size);
    int codeSize = fMinCodeSize + 1;
    if (Size <= 0 || !reader.HasCode(codeSize)) return TDecodeResult::Done;
    int nextFree = clear + 2;
    int limit = 1 << codeSize;
    int previous = 0;
    uint8_t* const run = fRun;
    const int64_t runSize = fRunSize;
    int64_t pos = 0;         // bytes written to the run
    int64_t previousAt = 0;  // where the previous code's string went
    TEntry* const table = fEntries.data();
    uint64_t* const words = fWords.data();
    TDecodeResult result = TDecodeResult::Done;

    // Entry nextFree: the string of previous, written at PrefixAt, and Last.
    // Last is a full word: a byte kept on the stack and read back wider
    // (as the compiler may do when it builds the entry) waits for the store.
    // Previous's word gives the new one (Last where it has a zero, the
    // length one up) and, unless it is long, the length.
    auto define = [&](unsigned Last, int64_t PrefixAt) {
      const uint64_t pw = words[size_t(previous)];
      const uint32_t pl = WordLength(pw);
      uint32_t length;
      if (pl < kWordBytes) [[likely]] {
        words[size_t(nextFree)] = pw + (uint64_t(uint8_t(Last)) << (8 * pl)) + kWordOneMore;
        length = pl + 1;
      } else {
        words[size_t(nextFree)] = pw | kLongWord;
        length = (pl == kWordBytes ? kWordBytes : table[size_t(previous)].Length) + 1u;
      }
      table[size_t(nextFree)] =
          TEntry{run + PrefixAt, uint16_t(length), uint16_t(previous), uint8_t(pw), uint8_t(Last)};
      ++nextFree;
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
    for (;;) {
      if (code < nextFree) {
        const uint64_t word = words[size_t(code)];
        const uint32_t wordLength = WordLength(word);
        if (wordLength == 0) [[unlikely]] {
          if (code == endCode) break;
          // The clear code.
          codeSize = fMinCodeSize + 1;
          nextFree = clear + 2;
          limit = 1 << codeSize;
          bool more = true;
          do {
            more = reader.HasCode(codeSize);
            if (more) code = int(reader.Read(codeSize));
          } while (more && code == clear);
          if (!more) break;
          if (code == endCode) {
            if (reader.HasUnreadBytes()) result = TDecodeResult::Failed;
            break;
          }
          // The first code after a clear code is a literal (anything above
          // is taken as 0) and defines nothing.
          if (code >= nextFree) code = 0;
          previousAt = pos;
          if (pos < runSize) {
            run[pos++] = uint8_t(code);
          } else {
            const uint8_t b = uint8_t(code);
            pos = Beyond(&b, 1, pos);
          }
        } else {
          // A literal or a string the table holds. A full table takes no
          // new entries (the encoder deferred its clear code), but the code
          // still becomes the previous one.
          // The new entry first, while its bytes are at hand.
          if (nextFree < kMaxCodes) define(unsigned(uint8_t(word)), previousAt);
          previousAt = pos;
          if (wordLength <= kWordBytes && pos + wordLength <= runSize) [[likely]] {
            StoreWord(run + pos, word, wordLength);
            pos += wordLength;
          } else {
            // The fields one by one, before the copy (whose byte stores
            // could alias the table): a copy of the whole entry on the
            // stack would be read back in parts, which waits for the store.
            const TEntry& e = table[size_t(code)];
            const int64_t n = e.Length;
            const uint8_t* const src = e.Src;
            if (pos + n <= runSize) {
              CopyRun(run + pos, src, size_t(n));
              pos += n;
            } else if (pos < runSize || fInterlaced) {
              pos = ChainBeyond(code, int(n), pos);
            }
          }
        }
      } else if (code == nextFree) {
        // The previous code's string and its own first byte: the copy
        // overlaps by that byte.
        const int64_t prefixAt = previousAt;
        previousAt = pos;
        define(unsigned(uint8_t(words[size_t(previous)])), prefixAt);
        const uint64_t word = words[size_t(code)];
        const TEntry& e = table[size_t(code)];
        const int64_t n = e.Length;
        if (WordLength(word) <= kWordBytes && pos + n <= runSize) {
          StoreWord(run + pos, word, uint32_t(n));
          pos += n;
        } else if (pos + n <= runSize) {
          CopyRun(run + pos, run + prefixAt, size_t(n - 1));
          run[pos + n - 1] = e.First;
          pos += n;
        } else if (pos < runSize || fInterlaced) {
          pos = ChainBeyond(code, int(n), pos);
        }
      } else {
        result = TDecodeResult::Failed;
        break;
      }
      previous = code;
      if (!reader.HasCode(codeSize)) break;
      code = int(reader.Read(codeSize));
    }
    fPos = pos;
    return result;
  }

  // A string that does not fit the run, from its prefix chain.
  [[gnu::noinline]] int64_t ChainBeyond(int Code, int Length, int64_t Pos) {
    uint8_t bytes[kMaxCodes];
    int i = Length;
    int k = Code;
    while (k >= fClear && i > 1) {
      bytes[--i] = fEntries[size_t(k)].Suffix;
      k = fEntries[size_t(k)].Prefix;
    }
    bytes[0] = uint8_t(k);
    return Beyond(bytes, Length, Pos);
  }

  // Bytes that do not all fit the run: the part that does ends it, the rest
  // is dropped or, interlaced, starts again at the top of the grid (after
  // the run has gone into its rows). Returns the new run position.
  [[gnu::noinline]] int64_t Beyond(const uint8_t* Bytes, int Count, int64_t Pos) {
    if (Pos < fRunSize) {
      const int n = int(std::min<int64_t>(Count, fRunSize - Pos));
      std::memcpy(fRun + Pos, Bytes, size_t(n));
      Pos += n;
      Bytes += n;
      Count -= n;
    }
    if (Count == 0 || !fInterlaced || !fRun) return Pos;
    if (!fSink) {
      ScatterInterlaced(fRun, Pos, fDest, fHeight, fWidth);
      fSink = std::make_unique<TInterlacedSink>(fDest, fHeight, fWidth);
      fSink->SkipRows(fHeight);
    }
    fSink->Put(Bytes, Count);
    return Pos;
  }

  uint8_t* fDest;
  int32_t fHeight;
  int32_t fWidth;
  bool fInterlaced;
  int fClear;
  int fMinCodeSize;
  uint8_t* fRun = nullptr;
  int64_t fRunSize = 0;
  int64_t fPos = 0;  // bytes written to the run, once the codes are done
  std::unique_ptr<TInterlacedSink> fSink;
  // The tables need no clearing: only entries defined since the last clear
  // code are read.
  std::array<TEntry, kMaxCodes> fEntries;
  std::array<uint64_t, kMaxCodes> fWords;
  std::array<uint8_t, kMaxCodes / 2 + kCopySlack> fLiterals{};
};

// Gathers the LZW bytes: GIF sub-blocks up to the terminator, or in TIFF
// mode the rest of the stream. Data gets kReadPadding zero bytes after
// them; Size is the count without them.
void GatherLZWBytes(TStream* Stream, bool TIFFMode, std::vector<uint8_t>& Data, int64_t& Size) {
  Size = 0;
  auto append = [&](int64_t Count) -> uint8_t* {
    if (Data.size() < size_t(Size + Count)) Data.resize(std::max(size_t(Size + Count), Data.size() * 2));
    return Data.data() + Size;
  };
  if (TIFFMode) {
    for (;;) {
      const int64_t room = kMaxGatheredBytes - Size;
      if (room <= 0) break;
      const int64_t want = std::min<int64_t>(room, 1 << 20);
      const int64_t got = std::max<int64_t>(Stream->Read(append(want), want), 0);
      Size += got;
      if (got < want) break;
    }
  } else if (int64_t memSize = 0; const uint8_t* mem = StreamMemory(Stream, memSize)) {
    // In memory: the sub-blocks are walked there, and the stream is put
    // where the reads would have left it.
    int64_t pos = std::min(Stream->Position(), memSize);
    while (pos < memSize) {
      const int length = mem[pos++];
      if (length == 0 || Size + length > kMaxGatheredBytes) break;
      const int64_t n = std::min<int64_t>(length, memSize - pos);
      std::memcpy(append(n), mem + pos, size_t(n));
      Size += n;
      pos += n;
      if (n < length) break;
    }
    Stream->SetPosition(pos);
  } else {
    for (;;) {
      uint8_t length = 0;
      if (Stream->Read(&length, 1) != 1 || length == 0) break;
      if (Size + int64_t(length) > kMaxGatheredBytes) break;
      const int64_t got = std::max<int64_t>(Stream->Read(append(length), length), 0);
      Size += got;
      if (got < length) break;
    }
  }
  Data.resize(size_t(Size) + kReadPadding);
  std::fill(Data.begin() + Size, Data.end(), 0);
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

void DecodeLZWData(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Dest, bool TIFFMode,
                   int64_t* Decoded) {
  if (Decoded) *Decoded = 0;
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
  if (minCodeSize < 2 || minCodeSize > kMaxMinCodeSize) {
    putBack();
    return;
  }

  // The gathered bytes and the run stay with the thread for the next frame
  // of an animation (up to kKeptScratchBytes each): a fresh allocation of
  // a frame's size costs its pages again every time.
  thread_local std::vector<uint8_t> data, run;
  struct TRelease {
    ~TRelease() {
      for (std::vector<uint8_t>* v : {&data, &run})
        if (v->capacity() > kKeptScratchBytes) std::vector<uint8_t>().swap(*v);
    }
  } release;
  int64_t size = 0;
  GatherLZWBytes(Stream, TIFFMode, data, size);
  const bool grid = Dest != nullptr && Height > 0 && Width > 0;
  if (grid) {
    try {
      run.resize(size_t(int64_t(Height) * Width) + kCopySlack);
    } catch (const std::bad_alloc&) {
      // No room to decode: a failure like damaged data.
      putBack();
      return;
    }
  }
  // The tables are large for the stack; their contents need no clearing.
  std::unique_ptr<TLzwDecoder> decoder(
      new TLzwDecoder(minCodeSize, Dest, Height, Width, Interlaced, grid ? run.data() : nullptr));
  if (decoder->Decode(data.data(), size) == TDecodeResult::Failed) putBack();
  if (Decoded) *Decoded = decoder->Filled();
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
