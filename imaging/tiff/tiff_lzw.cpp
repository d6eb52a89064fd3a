// TIFF LZW coding. The encoder is the LZW of the compress family (greedy
// longest match, a Clear when the table is full), writing codes most
// significant bit first with the one-code-early width change; the decoder
// produces one strip row per call and keeps the rest of a decoded string for
// the next row.
#include "imaging/tiff/tiff_lzw.h"

#include "imaging/codecs/gif_lzw.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kMinWidth = 9;
constexpr uint32_t kMaxWidth = 12;
// The encoder clears its table before this entry would be made.
constexpr uint32_t kEncoderTableLimit = 4094;
// The decoder's table: entries 0 to 4096. One entry more than 12-bit codes
// can name tolerates writers that clear one code late.
constexpr int kDecoderTableSize = 4097;
constexpr uint32_t kHashSize = 5003;

// The encoder's string table: open addressing with linear probing over
// twice as many slots as a table holds entries, so that a search ends
// within a slot or two, and small enough for the processor's nearest cache.
constexpr uint32_t kStringSlotBits = 13;
constexpr uint32_t kStringSlots = 1u << kStringSlotBits;

// Coded bytes gather in the encoder until this many are held, then go to the
// stream in one write. Writing a code stores eight bytes and keeps at most
// two; the slack covers the two codes a byte can write between checks.
constexpr size_t kOutFlushAt = 16384;
constexpr size_t kOutSlack = 32;

// A hash slot holds (key << 12) | code in one word: the key (byte << 12 plus
// prefix code) takes 20 bits, the code 12. All ones marks an empty slot: it
// would be code 4095 under prefix 4095, and neither code is ever made, so no
// lookup matches it.
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

// The slot of the hash table where the search for Byte after Prefix ends:
// the first slot, then steps back by the same distance, wrapping; moving
// back by kHashSize - slot is moving on by slot (by kHashSize - 1 from slot
// 0). It ends at the key (Found), at an empty slot, or past the first slot
// at one holding key 0 (a zero after code 0), which a new entry then takes.
// That last rule is the compress family's, and the codes written depend on
// it: the entry of key 0 can hide entries past it and be overwritten.
inline uint32_t ProbeSlot(const uint32_t* Table, uint32_t Byte, uint32_t Prefix, bool& Found) {
  const uint32_t key = (Byte << 12) + Prefix;
  uint32_t slot = (Byte << 4) ^ Prefix;
  uint32_t entry = Table[slot];
  Found = (entry >> 12) == key;
  if (Found || entry == kEmptySlot) return slot;
  const uint32_t d = slot == 0 ? kHashSize - 1 : slot;
  for (;;) {
    slot += d;
    if (slot >= kHashSize) slot -= kHashSize;
    entry = Table[slot];
    Found = (entry >> 12) == key;
    if (Found || uint32_t(entry + 1) <= 0x1000u) return slot;  // the key, an empty slot or key 0
  }
}

// The hash table of the compress family fills to 82% and its searches are
// long. Strings are looked up in the string table instead, as long as the
// two give the same answer: until key 0 is entered. From then on to the
// next Clear the hash table is used, rebuilt first from the entries made so
// far in their order.
inline uint32_t StringSlotOf(uint32_t Key) { return (Key * 0x9E3779B1u) >> (32 - kStringSlotBits); }

}  // namespace

// ---------------------------------------------------------------------------
// Encoder

struct TIELZWEncoder {
  TStream* Stream = nullptr;
  bool* Aborting = nullptr;
  bool Failed = false;  // a short write happened: nothing more is written

  uint32_t Width = kMinWidth;
  uint32_t WidthLimit = (1u << kMinWidth) - 1;
  uint32_t NextCode = kFirstFree;
  uint32_t Prefix = 0;

  // Bits not yet stored (fewer than 8): the top Bits bits of Accumulator,
  // the rest zero.
  uint64_t Accumulator = 0;
  uint32_t Bits = 0;
  size_t OutLength = 0;

  bool Hashing = false;  // key 0 was entered since the last Clear
  // For each code made since the last Clear, its prefix << 8 | byte.
  uint32_t Keys[4096];
  uint32_t Slots[kHashSize];
  // (prefix << 8 | byte) << 12 | code for each entry made since the last Clear.
  uint32_t Strings[kStringSlots];
  uint8_t Out[kOutFlushAt + kOutSlack];

  void ClearStrings() { std::memset(Strings, 0xFF, sizeof(Strings)); }

  // The hash table as it would be had every entry from the first free code
  // to NextCode gone through it: none of them is key 0, so each took the
  // first empty slot of its search.
  void StartHashing(uint32_t NextCode) {
    std::memset(Slots, 0xFF, sizeof(Slots));
    for (uint32_t code = kFirstFree; code < NextCode; ++code) {
      const uint32_t prefix = Keys[code] >> 8, byte = Keys[code] & 0xFFu;
      bool found;
      Slots[ProbeSlot(Slots, byte, prefix, found)] = (((byte << 12) + prefix) << 12) | code;
    }
  }

  void FlushOut() {
    if (OutLength == 0) return;
    const int64_t length = int64_t(OutLength);
    OutLength = 0;
    if (Failed) return;
    if (Aborting != nullptr) {
      if (SafeStreamWrite(Stream, *Aborting, Out, length) < length) Failed = true;
    } else {
      Stream->WriteBuffer(Out, length);
    }
  }

  // Appends a code of Width bits and moves the whole bytes on to Out. The
  // accumulator is stored whole each time (Out's slack takes the bytes past
  // the whole ones, which later codes overwrite), which spares a branch.
  static inline void PutCode(uint32_t Code, uint32_t Width, uint64_t& Acc, uint32_t& Bits, uint8_t*& Dest) {
    Acc |= uint64_t(Code) << (64 - Bits - Width);
    Bits += Width;
    uint64_t v = Acc;
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(Dest, &v, 8);
    const uint32_t whole = Bits >> 3;
    Dest += whole;
    Acc <<= 8 * whole;
    Bits &= 7;
  }

  // The width after a code has been written: one bit more once the next
  // entry would no longer fit the codes after it.
  static inline void Widen(uint32_t NextCode, uint32_t& Width, uint32_t& WidthLimit) {
    if (NextCode >= WidthLimit && Width < kMaxWidth) {
      ++Width;
      WidthLimit = (1u << Width) - 1;
    }
  }

  // Writes one code outside the compressing loop, adjusting the width after
  // it as the loop does.
  void WriteCode(uint32_t Code) {
    uint8_t* dest = Out + OutLength;
    PutCode(Code, Width, Accumulator, Bits, dest);
    OutLength = size_t(dest - Out);
    Widen(NextCode, Width, WidthLimit);
    if (OutLength >= kOutFlushAt) FlushOut();
  }

  // The remaining bits, the last byte padded with zeros, then the stream.
  void Finish() {
    uint8_t* dest = Out + OutLength;
    if (Bits > 0) *dest++ = uint8_t(Accumulator >> 56);
    Accumulator = 0;
    Bits = 0;
    OutLength = size_t(dest - Out);
    FlushOut();
  }

  void Compress(const uint8_t* Data, int32_t Count) {
    // The loop works on locals: the output bytes it stores could otherwise
    // alias every member and force them back to memory on each store.
    const uint8_t* p = Data;
    const uint8_t* const end = Data + Count;
    uint32_t prefix = Prefix, nextCode = NextCode, width = Width, widthLimit = WidthLimit;
    uint64_t acc = Accumulator;
    uint32_t bits = Bits;
    uint8_t* dest = Out + OutLength;
    uint8_t* const flushAt = Out + kOutFlushAt;
    uint32_t* const strings = Strings;
    uint32_t* const keys = Keys;
    uint32_t* const table = Slots;
    bool hashing = Hashing;

    while (p != end) {
      const uint32_t c = *p++;
      const uint32_t key = (prefix << 8) | c;
      uint32_t slot = 0, stringSlot = 0;
      if (!hashing) [[likely]] {
        stringSlot = StringSlotOf(key);
        uint32_t entry;
        while ((entry = strings[stringSlot]) != kEmptySlot && (entry >> 12) != key)
          stringSlot = (stringSlot + 1) & (kStringSlots - 1);
        if (entry != kEmptySlot) {
          prefix = entry & 0xFFFu;
          continue;
        }
      } else {
        bool found;
        slot = ProbeSlot(table, c, prefix, found);
        if (found) {
          prefix = table[slot] & 0xFFFu;
          continue;
        }
      }
      PutCode(prefix, width, acc, bits, dest);
      Widen(nextCode, width, widthLimit);
      if (nextCode >= kEncoderTableLimit) {
        nextCode = kFirstFree;
        hashing = false;
        ClearStrings();
        PutCode(kClearCode, width, acc, bits, dest);
        width = kMinWidth;
        widthLimit = (1u << kMinWidth) - 1;
      } else {
        if (key == 0 && !hashing) {
          hashing = true;
          StartHashing(nextCode);
          bool found;
          slot = ProbeSlot(table, 0, 0, found);
        }
        if (hashing)
          table[slot] = (((c << 12) + prefix) << 12) | nextCode;
        else
          strings[stringSlot] = (key << 12) | nextCode;
        keys[nextCode] = key;
        ++nextCode;
      }
      prefix = c;
      if (dest >= flushAt) {
        Accumulator = acc, Bits = bits, OutLength = size_t(dest - Out);
        Prefix = prefix, NextCode = nextCode, Width = width, WidthLimit = widthLimit, Hashing = hashing;
        FlushOut();
        dest = Out + OutLength;
      }
    }
    Accumulator = acc, Bits = bits, OutLength = size_t(dest - Out);
    Prefix = prefix, NextCode = nextCode, Width = width, WidthLimit = widthLimit, Hashing = hashing;
  }
};

void TIELZWEncoderDeleter::operator()(TIELZWEncoder* Encoder) const { delete Encoder; }

void EncodeLZWData(const uint8_t* Data, int32_t Count, TStream* Stream, TIELZWEncoderState& State, bool* Aborting) {
  const bool hasData = Data != nullptr && Count > 0;
  if (!State) {
    if (!hasData) return;
    State.reset(new TIELZWEncoder);
    State->Stream = Stream;
    State->Aborting = Aborting;
    State->ClearStrings();
    State->WriteCode(kClearCode);
    State->Prefix = Data[0];
    State->Compress(Data + 1, Count - 1);
    return;
  }
  if (hasData) {
    State->Compress(Data, Count);
    return;
  }
  State->WriteCode(State->Prefix);
  State->WriteCode(kEndCode);
  State->Finish();
  State.reset();
}

// ---------------------------------------------------------------------------
// Decoder

namespace {

// A string of the table is one word: its first seven bytes (the first in
// the low bits, zeros past its end) and in the top byte its length, or
// kLongString for strings longer than seven bytes. The whole table of words
// is 32 KiB, which the processor's first-level cache holds: photographs
// make strings of one to three bytes, and the word is all they need.
// Short strings are stored whole from their word. Long ones keep their
// details apart (TLZWLong): they are copied from where they were last
// written to the output (Position, counted from the strip's first decoded
// byte), or rebuilt from the chain of prefixes once that has gone.
constexpr uint32_t kInlineBytes = 7;
constexpr uint32_t kLengthShift = 56;
constexpr uint64_t kLongString = 0xFF;
constexpr uint64_t kOneMore = uint64_t(1) << kLengthShift;

inline uint32_t WordLength(uint64_t Word) { return uint32_t(Word >> kLengthShift); }

struct TLZWLong {
  int64_t Position;
  uint16_t Prefix;  // the entry of the string without its last byte
  uint16_t Length;
  uint8_t Suffix;   // its last byte
};

// Stores the N (1 to 8) bytes of V, first byte lowest, at Dest, and no byte
// after them.
inline void StoreInline(uint8_t* Dest, uint64_t V, uint32_t N) {
  if constexpr (std::endian::native == std::endian::little) {
    if (N >= 4) {
      const uint32_t a = uint32_t(V), b = uint32_t(V >> (8 * (N - 4)));
      std::memcpy(Dest, &a, 4);
      std::memcpy(Dest + N - 4, &b, 4);
    } else if (N >= 2) {
      const uint16_t a = uint16_t(V), b = uint16_t(V >> (8 * (N - 2)));
      std::memcpy(Dest, &a, 2);
      std::memcpy(Dest + N - 2, &b, 2);
    } else {
      Dest[0] = uint8_t(V);
    }
  } else {
    for (uint32_t i = 0; i < N; ++i) Dest[i] = uint8_t(V >> (8 * i));
  }
}

// On little-endian machines a string of up to eight bytes is stored as its
// whole Inline word.
constexpr bool kWordStores = std::endian::native == std::endian::little;

inline void StoreWord(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Decoded bytes kept before the row being filled, so that strings written
// shortly before can still be copied rather than rebuilt from the table.
constexpr int64_t kMaxHistory = 8192;
// Room past the longest string for a word stored and a word read there.
constexpr size_t kWordSlack = 16;

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

}  // namespace

struct TIELZWDecoder {
  const uint8_t* Data = nullptr;
  int64_t DataSize = 0;
  uint64_t TotalBits = 0;
  uint64_t BitPos = 0;
  int32_t Rows = 0;
  int32_t RowBytes = 0;
  // Strips of fill order 2, their bits turned round once at creation so
  // that reading codes has one bit order only. Data then points here.
  std::vector<uint8_t> Reversed;

  // Old least-significant-bit-first strips, decoded whole at creation.
  bool OldStyle = false;
  std::vector<uint8_t> Whole;
  int32_t NextRow = 0;

  uint32_t Width = kMinWidth;
  uint32_t NextFree = kFirstFree;
  int32_t Previous = -1;
  uint32_t PreviousLength = 0;  // written last, it ends at Held
  bool Finished = false;        // End-of-Information or the end of the strip was reached
  std::unique_ptr<uint64_t[]> Words;
  std::unique_ptr<TLZWLong[]> Longs;

  // History bytes, then the row being filled (Row) with room for the
  // longest string past its end. Row[i] is output position Base + i; output
  // from ValidFrom on is still in the buffer.
  std::vector<uint8_t> Buffer;
  std::vector<uint8_t> Tail;  // FillRow's copy of the row as it was
  int64_t History = 0;
  uint8_t* Row = nullptr;
  int64_t Held = 0;
  int64_t Base = 0;
  int64_t ValidFrom = 0;

  // Drops the row delivered last; the bytes decoded beyond it move to the
  // front, with the History bytes before them (History is at most a row, so
  // they were all decoded since ValidFrom). Only the history and the bytes
  // moved change: the rest of the row keeps what it held.
  void NextRowStarts() {
    if (Held >= RowBytes) {
      std::memmove(Row - History, Row + RowBytes - History, size_t(History + Held - RowBytes));
      Base += RowBytes;
      Held -= RowBytes;
      ValidFrom = Base - History;
    } else {
      Base += Held;
      Held = 0;
      ValidFrom = Base;
    }
  }

  // Decodes codes until a row is held; false when the strip is corrupt.
  bool FillRow();
};

namespace {

#define IE_LZW_INLINE [[gnu::always_inline]] inline

// The code reader: each code is read from its own bit position, so that no
// state but that position passes from one code to the next and the reads of
// later codes need not wait for the strings of earlier ones. Up to SafeBits
// a code's eight bytes lie inside the strip and its bits before its end;
// past it each code is checked and read byte by byte.
class TLZWCodeReader {
 public:
  TLZWCodeReader(const uint8_t* Data, int64_t DataSize, uint64_t BitPos)
      : data(Data), dataSize(uint64_t(DataSize)), totalBits(uint64_t(DataSize) * 8),
        safeBits(DataSize >= 8 ? uint64_t(DataSize - 8) * 8 : 0), bitPos(BitPos) {}

  // One code of Width bits; false when its bits are not all inside the strip.
  IE_LZW_INLINE bool Read(uint32_t Width, uint32_t& Code) {
    uint64_t w;
    if (bitPos < safeBits) [[likely]] {
      w = LoadBigEndian64(data + (bitPos >> 3));
    } else {
      if (bitPos + Width > totalBits) return false;
      w = Tail(data, dataSize, bitPos >> 3);
    }
    Code = uint32_t((w << (bitPos & 7)) >> (64 - Width));
    bitPos += Width;
    return true;
  }

  uint64_t Position() const { return bitPos; }

 private:
  // The bytes from At to the strip's end, at most eight, the first highest.
  // Static and given its values: a call that took the reader's address
  // would keep the whole row fill, which holds the reader, in memory, and
  // every byte the loop stores would make it reload its state.
  [[gnu::noinline]] static uint64_t Tail(const uint8_t* Data, uint64_t DataSize, uint64_t At) {
    uint64_t w = 0;
    for (uint64_t i = 0; i < 8 && At + i < DataSize; ++i) w |= uint64_t(Data[At + i]) << (56 - 8 * i);
    return w;
  }

  const uint8_t* const data;
  const uint64_t dataSize, totalBits, safeBits;
  uint64_t bitPos;
};

// One FillRow call. Its state is copied out of the decoder into members of
// this object, which lives on the stack and whose steps are all inlined, so
// that the compiler keeps them in registers: as members of the decoder, the
// loop's byte stores could alias every one of them and force them back to
// memory on each store. The steps: codes (TLZWCodeReader), strings written
// out, table entries, the rare control codes and the row's tail.
class TLZWRowFill {
 public:
  explicit TLZWRowFill(TIELZWDecoder& D)
      : codes(D.Data, D.DataSize, D.BitPos), row(D.Row), words(D.Words.get()), longs(D.Longs.get()),
        tail(D.Tail.data()), base(D.Base), validFrom(D.ValidFrom), rowBytes(D.RowBytes), width(D.Width),
        nextFree(D.NextFree), previous(D.Previous), held(D.Held), widenAt(WidenAtOf(D.Width)), finished(D.Finished),
        heldAtStart(D.Held), prevLength(D.PreviousLength) {}

  // Codes until the row is held or the data end; false when corrupt.
  IE_LZW_INLINE bool Run() {
    KeepTail();
    if (!finished && held < rowBytes && previous < 0) First();
    if (!finished && previous >= 0) {
      // Previous's word, kept at hand: every new entry extends it.
      prevWord = words[previous];
      Codes();
    }
    RestoreTail();
    return !corrupt;
  }

  void Store(TIELZWDecoder& D) const {
    D.BitPos = codes.Position(), D.Width = width, D.NextFree = nextFree, D.Previous = previous;
    D.PreviousLength = prevLength, D.Held = held, D.Finished = finished;
  }

 private:
  // The next free entry at which codes take one bit more.
  static uint32_t WidenAtOf(uint32_t w) { return w < kMaxWidth ? (1u << w) - 1 : UINT32_MAX; }

  // The loop of every code after the first: Clear and End-of-Information
  // are rare, and one test keeps them off the path of the strings.
  IE_LZW_INLINE void Codes() {
    while (held < rowBytes) {
      uint32_t code = 0;
      if (!codes.Read(width, code)) {
        finished = true;
        return;
      }
      if (code - kClearCode < 2u) [[unlikely]] {
        if (!Control(code)) return;
        continue;
      }
      if (!String(code)) {
        corrupt = true;
        return;
      }
    }
  }

  // The first code of the strip. Without a Clear before it, it can only be
  // a literal.
  IE_LZW_INLINE void First() {
    uint32_t code = 0;
    if (!codes.Read(width, code)) {
      finished = true;
      return;
    }
    if (code - kClearCode < 2u) {
      Control(code);
      return;
    }
    if (code > 0xFFu) {
      corrupt = true;
      return;
    }
    Literal(code);
  }

  // The rest of the row as it was before this call: a short string is
  // stored as a whole word (no branch on its length), which writes up to
  // seven bytes past it; the strings after it write them again, and should
  // the data end first, the word past the end is put back from this copy,
  // so that the rest of the row keeps what it held. One copy a row costs
  // less than carrying those bytes along string by string.
  IE_LZW_INLINE void KeepTail() {
    if (kWordStores && heldAtStart < rowBytes) std::memcpy(tail, row + heldAtStart, size_t(rowBytes - heldAtStart) + 8);
  }
  IE_LZW_INLINE void RestoreTail() {
    if (kWordStores && held < rowBytes) std::memcpy(row + held, tail + (held - heldAtStart), 8);
  }

  // Writes Code's string (its word read by the caller) at the end of the
  // row; returns its length.
  IE_LZW_INLINE uint32_t Output(uint32_t code, uint64_t word) {
    uint8_t* const dest = row + held;
    const uint32_t length = WordLength(word);
    if (length <= kInlineBytes) [[likely]] {
      if constexpr (kWordStores)
        StoreWord(dest, word);
      else
        StoreInline(dest, word, length);
      held += length;
      return length;
    }
    return OutputLong(code, dest);
  }

  // A string longer than a word: copied from its last place while that is
  // still in the buffer, else rebuilt backwards from its chain of entries.
  IE_LZW_INLINE uint32_t OutputLong(uint32_t code, uint8_t* dest) {
    TLZWLong& l = longs[code];
    const uint32_t length = l.Length;
    if (l.Position >= validFrom) {
      const uint8_t* const src = row + (l.Position - base);
      if (src + length <= dest) {
        std::memcpy(dest, src, length);
      } else {
        // A string that ends with its own first byte overlaps its copy by
        // that byte; copied forwards it comes out right.
        for (uint32_t i = 0; i < length; ++i) dest[i] = src[i];
      }
    } else {
      uint8_t* p = dest + length;
      uint32_t c = code;
      while (WordLength(words[c]) == kLongString) {
        *--p = longs[c].Suffix;
        c = longs[c].Prefix;
      }
      StoreInline(dest, words[c], WordLength(words[c]));
    }
    l.Position = base + held;
    held += length;
    return length;
  }

  // A literal's string, output and taken as Previous.
  IE_LZW_INLINE void Literal(uint32_t code) {
    const uint64_t word = code | kOneMore;
    prevLength = Output(code, word);
    previous = int32_t(code);
    prevWord = word;
  }

  // Appends Previous's string plus Byte. False on overflow. Previous's
  // string was written last before the string being written now, which
  // started at row offset StringAt.
  IE_LZW_INLINE bool AddEntry(uint8_t byte, int64_t stringAt) {
    if (nextFree >= uint32_t(kDecoderTableSize)) [[unlikely]]
      return false;
    if (prevLength < kInlineBytes) [[likely]] {
      // The byte goes where the word has a zero, the length counts one up.
      words[nextFree] = prevWord + (uint64_t(byte) << (8 * prevLength)) + kOneMore;
    } else {
      words[nextFree] = prevWord | kLongString << kLengthShift;
      TLZWLong& l = longs[nextFree];
      l.Position = base + stringAt - prevLength;
      l.Prefix = uint16_t(previous);
      l.Length = uint16_t(prevLength + 1);
      l.Suffix = byte;
    }
    if (++nextFree >= widenAt) [[unlikely]]
      widenAt = WidenAtOf(++width);
    return true;
  }

  // A code after Previous: a string of the table, or the one it is about to
  // define (Previous's string plus its own first byte). False when it
  // refers to a string not defined yet or the table is full.
  IE_LZW_INLINE bool String(uint32_t code) {
    const int64_t stringAt = held;
    uint64_t word;
    uint32_t length;
    if (code < nextFree) [[likely]] {
      word = words[code];
      length = Output(code, word);
      if (!AddEntry(uint8_t(word), stringAt)) return false;
    } else if (code == nextFree) {
      if (!AddEntry(uint8_t(prevWord), stringAt)) return false;
      word = words[code];
      length = Output(code, word);
    } else {
      return false;
    }
    previous = int32_t(code);
    prevWord = word;
    prevLength = length;
    return true;
  }

  // Clear (and the literal after it) or End-of-Information. False when the
  // codes end here (finished or corrupt set).
  IE_LZW_INLINE bool Control(uint32_t code) {
    while (code == kClearCode) {
      nextFree = kFirstFree;
      width = kMinWidth;
      widenAt = WidenAtOf(width);
      if (!codes.Read(width, code)) {
        finished = true;
        return false;
      }
    }
    if (code == kEndCode) {
      finished = true;
      return false;
    }
    if (code > 0xFFu) {
      corrupt = true;
      return false;
    }
    Literal(code);
    return true;
  }

  TLZWCodeReader codes;
  uint8_t* const row;
  uint64_t* const words;
  TLZWLong* const longs;
  uint8_t* const tail;
  const int64_t base, validFrom, rowBytes;
  uint32_t width, nextFree;
  int32_t previous;
  int64_t held;
  uint32_t widenAt;
  bool finished, corrupt = false;
  const int64_t heldAtStart;
  uint32_t prevLength;  // Previous's length
  uint64_t prevWord = 0;
};

#undef IE_LZW_INLINE

}  // namespace

bool TIELZWDecoder::FillRow() {
  TLZWRowFill fill(*this);
  const bool ok = fill.Run();
  fill.Store(*this);
  return ok;
}

void TIELZWDecoderDeleter::operator()(TIELZWDecoder* Decoder) const { delete Decoder; }

namespace {

bool CreateDecoder(TIELZWDecoderState& State, const uint8_t* Data, int64_t DataSize, int32_t Rows, int32_t RowBytes,
                   int32_t FillOrder) {
  if (DataSize < 0 || Rows < 0 || RowBytes < 0) return false;
  auto d = std::unique_ptr<TIELZWDecoder, TIELZWDecoderDeleter>(new TIELZWDecoder);
  d->Data = Data;
  d->DataSize = DataSize;
  d->TotalBits = uint64_t(DataSize) * 8;
  d->Rows = Rows;
  d->RowBytes = RowBytes;
  try {
    if (DataSize >= 2 && Data[0] == 0 && (Data[1] & 1) != 0) {
      d->OldStyle = true;
      // Only the rows the data can fill are held: n codes of at least 9 bits
      // stand for at most n(n+1)/2 bytes, and for at most 4096 bytes each.
      const uint64_t codes = uint64_t(DataSize) * 8 / 9 + 1;
      const uint64_t most = std::min(codes * 4096, codes < (1u << 31) ? codes * (codes + 1) / 2 : codes * 4096);
      const int64_t rowsHeld =
          RowBytes == 0 ? Rows : int64_t(std::min<uint64_t>(uint64_t(Rows), most / uint64_t(RowBytes) + 1));
      d->Rows = int32_t(rowsHeld);
      d->Whole.assign(size_t(rowsHeld * RowBytes) + size_t(RowBytes), 0);
      TIEMemStream strip(Data, DataSize);
      DecodeLZWData(&strip, d->Rows, RowBytes, false, d->Whole.data(), true);
      if (strip.Position() == 0) return false;  // the decoder put the stream back: corrupt
    } else {
      if (FillOrder == 2) {
        d->Reversed.assign(Data, Data + DataSize);
        for (uint8_t& b : d->Reversed) ReverseByteBits(b);
        d->Data = d->Reversed.data();
      }
      // Entries past the literals are written before they are read.
      d->Words.reset(new uint64_t[kDecoderTableSize]);
      d->Longs.reset(new TLZWLong[kDecoderTableSize]);
      for (uint32_t i = 0; i < 256; ++i) d->Words[i] = i | kOneMore;
      // History, a row and the longest string a code can stand for, and the
      // words stored and read past the last string.
      d->History = std::min<int64_t>(RowBytes, kMaxHistory);
      d->Buffer.assign(size_t(d->History) + size_t(RowBytes) + kDecoderTableSize + 1 + kWordSlack, 0);
      d->Row = d->Buffer.data() + d->History;
      d->Tail.assign(size_t(RowBytes) + 8, 0);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  State = std::move(d);
  return true;
}

}  // namespace

const uint8_t* DecodeTIFFLZW(const uint8_t* Data, int64_t DataSize, int32_t Rows, int32_t RowBytes,
                             TIELZWDecoderState& State, int32_t FillOrder) {
  if (Data == nullptr) {
    State.reset();
    return nullptr;
  }
  if (!State && !CreateDecoder(State, Data, DataSize, Rows, RowBytes, FillOrder)) return nullptr;
  TIELZWDecoder& d = *State;

  if (d.OldStyle) {
    // Calls past the rows held get the zero row kept after them.
    const int32_t row = std::min(d.NextRow, d.Rows);
    if (d.NextRow < d.Rows) ++d.NextRow;
    return d.Whole.data() + int64_t(row) * d.RowBytes;
  }

  d.NextRowStarts();
  if (!d.FillRow()) return nullptr;
  return d.Row;
}
